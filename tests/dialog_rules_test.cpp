/*
 * Table-driven tests for the dialog rules: how an ancestor's subfolder choice changes when a
 * descendant goes on or off, whether an entry lies below a given name, and which folder the
 * open-file dialog starts in. Each row carries a readable name or its own inputs, and gtest prints
 * these after a failing expectation. The failing row can then be found in the table without
 * stepping through the loop.
 */
#include "app/core/PickerRules.h"
#include "app/core/SpecRules.h"
#include "support/QtPrinting.h"

#include <gtest/gtest.h>

namespace {

// AncestorChoiceAfter(choice, on, off, allChildrenOn, allChildrenOff)
struct TAncestorCase {
    // Printed after a failing expectation so the reader knows which row broke.
    const char* Name;
    int Choice;
    // On and Off say whether a folder went on or off; AllOn and AllOff say whether every child is
    // now on or off, in the argument order given above.
    bool On, Off, AllOn, AllOff;
    int Expected;
};

// Worked rows: scAll with a folder going off and AllOff false gives scSome, and with AllOff true
// gives scNone. The scNoSubs row has every flag set and still comes back as scNoSubs.
const TAncestorCase AncestorCases[] = {
    {"all stays all when a folder goes on", scAll, true, false, false, false, scAll},
    {"all becomes some when a folder goes off", scAll, false, true, false, false, scSome},
    {"all becomes none when every child is off", scAll, false, true, false, true, scNone},
    {"listed becomes some when a folder goes off", scListed, false, true, true, false, scSome},
    {"listed becomes none when every child is off", scListed, false, true, false, true, scNone},
    {"listed stays listed when a folder goes on", scListed, true, false, false, false, scListed},
    {"none stays none when a folder goes off", scNone, false, true, true, true, scNone},
    {"none becomes listed when every child is on", scNone, true, false, true, false, scListed},
    {"none becomes some when one child is on", scNone, true, false, false, false, scSome},
    {"some becomes none when the last child goes off", scSome, false, true, false, true, scNone},
    {"some becomes listed when the last child goes on", scSome, true, false, true, false, scListed},
    {"some stays some while children differ", scSome, true, false, false, false, scSome},
    {"some stays some when a child goes off but others are on", scSome, false, true, true, false,
        scSome},
    {"no-subfolders never changes", scNoSubs, false, true, true, true, scNoSubs},
};

TEST(PickerRules, AncestorChoiceTable)
{
    // EXPECT_EQ rather than ASSERT_EQ, so every row runs and every failing row is reported.
    for (const TAncestorCase& c : AncestorCases)
        EXPECT_EQ(AncestorChoiceAfter(c.Choice, c.On, c.Off, c.AllOn, c.AllOff), c.Expected)
            << c.Name;
}

TEST(PickerRules, PlacingAnEntryNeedsWholeNamesInTheSameCase)
{
    // A match returns what follows the name and its backslash, so "C:\Temp\" below "C:" leaves
    // "Temp\".
    EXPECT_EQ(RemainderBelow(QStringLiteral("C:\\Temp\\"), QStringLiteral("C:")),
        QStringLiteral("Temp\\"));
    // An exact match, with or without a trailing backslash, gives a present but empty remainder,
    // unlike the no-match result that EXPECT_FALSE treats as false.
    EXPECT_EQ(RemainderBelow(QStringLiteral("Temp\\"), QStringLiteral("Temp")), QString());
    EXPECT_EQ(RemainderBelow(QStringLiteral("Temp"), QStringLiteral("Temp")), QString());
    // Only the case differs, and that is enough for no match.
    EXPECT_FALSE(RemainderBelow(QStringLiteral("temp"), QStringLiteral("Temp")));
    // Temp2 must not land on Temp.
    EXPECT_FALSE(RemainderBelow(QStringLiteral("Temp2"), QStringLiteral("Temp")));
    // The name must end at a backslash or at the end of the entry; "Temp2\x" shares the prefix
    // "Temp" but does not lie below it.
    EXPECT_FALSE(RemainderBelow(QStringLiteral("Temp2\\x"), QStringLiteral("Temp")));
}

TEST(SpecRules, InitialFolderOfTheOpenFileDialog)
{
    // Stored is the saved setting, and Program is the folder used when that setting is empty.
    struct TCase {
        const char* Stored;
        const char* Program;
        const char* Expected;
    };
    // An empty setting returns Program unchanged, even when Program is empty. A non-empty setting
    // loses its trailing backslash, except at a drive root, and a bare drive "D:" gains one to
    // become "D:\".
    const TCase cases[] = {
        {"", "C:\\usr\\bin", "C:\\usr\\bin"},
        {"", "C:\\", "C:\\"},
        {"", "", ""},
        {"D:\\Docs\\", "C:\\usr\\bin", "D:\\Docs"},
        {"D:\\Docs", "C:\\usr\\bin", "D:\\Docs"},
        {"D:", "C:\\usr\\bin", "D:\\"},
        {"D:\\", "C:\\usr\\bin", "D:\\"},
    };
    // These rows have no name, so both inputs are printed after a failure.
    for (const TCase& c : cases)
        EXPECT_EQ(
            InitialDirFromSetting(QString::fromLatin1(c.Stored), QString::fromLatin1(c.Program)),
            QString::fromLatin1(c.Expected))
            << c.Stored << " / " << c.Program;
}

} // namespace
