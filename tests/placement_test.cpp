/*
 * Tests restoring and storing a window's placement. RestoredPlacement combines a work area, a
 * design rectangle, the current placement and the values read from a settings section.
 * WritePlacement and ReadPlacement move those values through an INI file. The rectangle cases
 * cover centring when nothing is saved, keeping a saved rectangle on screen by moving it and then
 * cutting it at the work area's origin, and using only the saved position when size is not
 * restored. The INI test checks the written key order against the exact file text.
 */
#include "common/IniFile.h"
#include "common/Placement.h"
#include "support/ProfileLayout.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A 1920 by 1040 work area at the origin and a 400 by 300 design size, shared by most cases.
const TRect32 workArea {0, 0, 1920, 1040};
const TRect32 design {0, 0, 400, 300};

// A normal placement with minimised and maximised positions of -1, -1 and the design rectangle. It
// is passed as the current placement, so fields that are not saved fall back to it.
TWindowPlacement NeverMinimisedOrMaximised()
{
    TWindowPlacement placement;
    placement.ShowCmd = SW_SHOWNORMAL;
    placement.MinPosition = {-1, -1};
    placement.MaxPosition = {-1, -1};
    placement.NormalPosition = design;
    return placement;
}

// Saved values for the four edges only; the other TSavedPlacement fields stay unset.
TSavedPlacement SavedRect(qint32 left, qint32 top, qint32 right, qint32 bottom)
{
    TSavedPlacement saved;
    saved.Left = left;
    saved.Top = top;
    saved.Right = right;
    saved.Bottom = bottom;
    return saved;
}

TEST(RestoredPlacementTest, NormalRectangle)
{
    struct Case {
        const char* name;
        TRect32 work;
        TRect32 design;
        TSavedPlacement saved;
        bool withSize;
        TRect32 expected;
    };
    // Only Left is set, which shows that each edge is taken on its own.
    TSavedPlacement onlyLeft;
    onlyLeft.Left = 100;
    // Centring gives (1920 - 400) / 2 = 760 and (1040 - 300) / 2 = 370, so the rectangle is 760,
    // 370, 1160, 670. For a design 1921 wide, the offset (1920 - 1921) / 2 truncates to 0. In the
    // extreme case, 2147483600 to 2147483647 is 47 wide, and moving it to end at 1920 gives a left
    // edge of 1873.
    const Case cases[] = {
        {"nothing saved: centred at design size", workArea, design, {}, true,
            {760, 370, 1160, 670}},
        {"nothing saved, position only", workArea, design, {}, false, {760, 370, 1160, 670}},
        {"centring uses the work area's origin", {100, 50, 1100, 850}, design, {}, true,
            {400, 300, 800, 600}},
        {"wider than the work area: truncated toward zero", {0, 0, 1920, 1040}, {0, 0, 1921, 301},
            {}, false, {0, 369, 1921, 670}},
        {"only Left saved: the other edges stay where centring put them", workArea, design,
            onlyLeft, true, {100, 370, 1160, 670}},
        {"saved inside the work area", workArea, design, SavedRect(10, 20, 610, 520), true,
            {10, 20, 610, 520}},
        {"100 px past the right edge moves left", workArea, design, SavedRect(1620, 100, 2020, 400),
            true, {1520, 100, 1920, 400}},
        {"past the bottom moves up", workArea, design, SavedRect(10, 900, 410, 1100), true,
            {10, 840, 410, 1040}},
        {"negative left: left edge to 0, right kept", workArea, design,
            SavedRect(-50, 10, 350, 310), true, {0, 10, 350, 310}},
        {"negative top: top edge to 0, bottom kept", workArea, design, SavedRect(10, -40, 410, 260),
            true, {10, 0, 410, 260}},
        {"larger than the work area: moved, then cut at 0", workArea, design,
            SavedRect(100, 0, 2120, 300), true, {0, 0, 1920, 300}},
        {"position only: never moved, design size kept", workArea, design,
            SavedRect(1800, -20, 9000, 9000), false, {1800, -20, 2200, 280}},
        {"saved rectangle of no size: design size", workArea, design, SavedRect(10, 20, 10, 5),
            true, {10, 20, 410, 320}},
        {"wholly left of the screen: still has a size", workArea, design,
            SavedRect(-900, 10, -500, 310), true, {0, 10, 400, 310}},
        {"extreme values do not overflow", workArea, design,
            SavedRect(2147483600, 10, 2147483647, 310), true, {1873, 10, 1920, 310}},
    };
    for (const Case& c : cases) {
        const TWindowPlacement result
            = RestoredPlacement(c.work, c.design, NeverMinimisedOrMaximised(), c.saved, c.withSize);
        EXPECT_EQ(result.NormalPosition, c.expected)
            << c.name << ": got " << result.NormalPosition.Left << "," << result.NormalPosition.Top
            << "," << result.NormalPosition.Right << "," << result.NormalPosition.Bottom;
    }
}

// Minimised and maximised positions and flags come from the saved section when present, and
// otherwise from the current placement. ShowCmd is SW_HIDE in both results, and Length is 44.
TEST(RestoredPlacementTest, OtherFieldsFromSectionOrCurrentAndHidden)
{
    const TWindowPlacement current = NeverMinimisedOrMaximised();
    const TWindowPlacement kept = RestoredPlacement(workArea, design, current, {}, true);
    EXPECT_EQ(kept.MinPosition, (TPoint32 {-1, -1}));
    EXPECT_EQ(kept.MaxPosition, (TPoint32 {-1, -1}));
    EXPECT_EQ(kept.Flags, 0u);
    EXPECT_EQ(kept.ShowCmd, SW_HIDE);
    EXPECT_EQ(kept.Length, 44u);

    TSavedPlacement saved;
    saved.MinX = 3;
    saved.MinY = 4;
    saved.MaxX = -8;
    saved.MaxY = -9;
    saved.Flags = 2;
    const TWindowPlacement read = RestoredPlacement(workArea, design, current, saved, false);
    EXPECT_EQ(read.MinPosition, (TPoint32 {3, 4}));
    EXPECT_EQ(read.MaxPosition, (TPoint32 {-8, -9}));
    EXPECT_EQ(read.Flags, 2u);
    EXPECT_EQ(read.ShowCmd, SW_HIDE);
}

// Writes one section with size and one with position only to a temporary INI file, then compares
// the whole file. Section names are the form name plus " Settings". Right and Bottom are left out
// when size is not saved, and the flags key is written in lower case. Reading finds a section in
// any letter case and leaves missing keys and missing sections unset.
TEST(PlacementKeysTest, WrittenInTableOrderAndReadBack)
{
    QTemporaryDir folder;
    TIniFile ini(folder.filePath(QStringLiteral("Tidax.ini")));
    TWindowPlacement placement = NeverMinimisedOrMaximised();
    placement.NormalPosition = {-5, 20, 605, 420};

    WritePlacement(ini, QStringLiteral("TypeWiz"), placement, true);
    WritePlacement(ini, QStringLiteral("FoundForm"), placement, false);
    ExpectProfileLayout(ini.FileName(),
        "[TypeWiz "
        "Settings]\nLeft=-5\nTop=20\nRight=605\nBottom=420\nMinX=-1\nMinY=-1\nMaxX=-1\nMaxY=-1\n"
        "ShowCmd=1\nflags=0\n\n"
        "[FoundForm "
        "Settings]\nLeft=-5\nTop=20\nMinX=-1\nMinY=-1\nMaxX=-1\nMaxY=-1\nShowCmd=1\nflags=0\n");

    const TSavedPlacement wizard = ReadPlacement(ini, QStringLiteral("typewiz"));
    EXPECT_EQ(wizard.Left, -5);
    EXPECT_EQ(wizard.Right, 605);
    EXPECT_EQ(wizard.MaxY, -1);
    EXPECT_EQ(wizard.Flags, 0);
    const TSavedPlacement found = ReadPlacement(ini, QStringLiteral("FoundForm"));
    EXPECT_FALSE(found.Right.has_value());
    EXPECT_FALSE(ReadPlacement(ini, QStringLiteral("LegendForm")).Left.has_value());

    // Hexadecimal is read; a value that is not an integer counts as missing.
    ini.WriteString(
        QStringLiteral("PropForm Settings"), QStringLiteral("Left"), QStringLiteral("$20"));
    ini.WriteString(
        QStringLiteral("PropForm Settings"), QStringLiteral("Top"), QStringLiteral("ten"));
    const TSavedPlacement edited = ReadPlacement(ini, QStringLiteral("PropForm"));
    EXPECT_EQ(edited.Left, 32);
    EXPECT_FALSE(edited.Top.has_value());
}

} // namespace
