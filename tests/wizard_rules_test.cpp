/*
 * Tests the wizard's page rules and count texts as plain functions, with no window involved.
 * RestrictionsOK is checked by spoiling a complete Deletes page one way at a time, and every other
 * page must always pass. The size-text helpers, the button states per page, the folder row texts,
 * the count labels built from a report and the count list file name are each checked against
 * tables of inputs and results. Each table case carries a name that is printed when its
 * expectation fails.
 */
#include "app/core/WizardCount.h"
#include "app/core/WizardRules.h"
#include "common/allfuncs.h"
#include "support/QtPrinting.h"

#include <gtest/gtest.h>

namespace {

// A Deletes page with both restrictions filled in so that the check passes; each case spoils it
// in one way.
TRestrictionState Complete()
{
    TRestrictionState s;
    s.DateChecked = true;
    s.DateSelected = true;
    s.DateType = 3;
    s.Date1 = QDate(2012, 1, 1);
    s.Date2 = QDate(2012, 2, 1);
    // Age1 and Age2 at -1 count as no period chosen; the age cases show that a lone Age2 with Age1
    // at -1 fails.
    s.Age1 = -1;
    s.Age2 = -1;
    s.SizeChecked = true;
    // Size1 and Size2 differ, so the two-bound size check passes until a case clears or equalises
    // them.
    s.SizeType = 4;
    s.SizeUnit = 1;
    s.Size1 = QStringLiteral("10");
    s.Size2 = QStringLiteral("20");
    return s;
}

// Each case has a name, a change applied to a fresh copy of Complete(), and the result expected on
// the Deletes page.
struct TRestrictionCase {
    const char* Name;
    std::function<void(TRestrictionState&)> Change;
    bool Ok;
};

TEST(WizardRules, RestrictionsOKTestByTest)
{
    // The size cases set the bound limit at 2147483647, the largest qint32. Equal texts fail, but
    // "10" and "010" pass, so the two-bound check compares the texts, not their values.
    const TRestrictionCase cases[] = {
        {"complete", [](TRestrictionState&) {}, true},
        {"nothing ticked leaves the other controls unread",
            [](TRestrictionState& s) {
                // Resetting to the default state leaves nothing ticked. The bad DateType and Size1
                // then still pass, which shows that unticked parts are not read.
                s = TRestrictionState();
                s.DateType = -1;
                s.Size1 = QStringLiteral("x");
            },
            true},
        {"date without comparison", [](TRestrictionState& s) { s.DateType = -1; }, false},
        {"date between on one day", [](TRestrictionState& s) { s.Date2 = s.Date1; }, false},
        {"date not between on one day",
            [](TRestrictionState& s) {
                // With DateType 3 or 4, equal dates fail, while DateType 0 accepts them, so only
                // some date comparisons need two different days.
                s.DateType = 4;
                s.Date2 = s.Date1;
            },
            false},
        {"date exactly on one day",
            [](TRestrictionState& s) {
                s.DateType = 0;
                s.Date2 = s.Date1;
            },
            true},
        {"neither date nor age chosen",
            [](TRestrictionState& s) {
                s.DateSelected = false;
                s.AgeSelected = false;
                // Both periods are valid, but with neither date nor age selected the page still
                // fails.
                s.Age1 = 1;
                s.Age2 = 2;
            },
            false},
        {"age without first period",
            [](TRestrictionState& s) {
                s.DateSelected = false;
                s.AgeSelected = true;
                s.Age2 = 2;
            },
            false},
        {"age between without second period",
            [](TRestrictionState& s) {
                s.DateSelected = false;
                s.AgeSelected = true;
                s.Age1 = 1;
            },
            false},
        {"age between on one period",
            [](TRestrictionState& s) {
                s.DateSelected = false;
                s.AgeSelected = true;
                s.Age1 = 2;
                s.Age2 = 2;
            },
            false},
        {"age older than needs no second period",
            [](TRestrictionState& s) {
                s.DateSelected = false;
                s.AgeSelected = true;
                // With age selected and DateType 1, one period is enough, so DateType also chooses
                // the age comparison.
                s.DateType = 1;
                s.Age1 = 2;
            },
            true},
        {"age between two periods",
            [](TRestrictionState& s) {
                s.DateSelected = false;
                s.AgeSelected = true;
                s.Age1 = 0;
                s.Age2 = 6;
            },
            true},
        {"size without comparison", [](TRestrictionState& s) { s.SizeType = -1; }, false},
        {"size without unit", [](TRestrictionState& s) { s.SizeUnit = -1; }, false},
        {"size first bound empty", [](TRestrictionState& s) { s.Size1.clear(); }, false},
        {"size first bound too large",
            [](TRestrictionState& s) { s.Size1 = QStringLiteral("2147483648"); }, false},
        {"size largest bound", [](TRestrictionState& s) { s.Size1 = QStringLiteral("2147483647"); },
            true},
        {"size between without second bound", [](TRestrictionState& s) { s.Size2.clear(); }, false},
        {"size between equal texts", [](TRestrictionState& s) { s.Size2 = s.Size1; }, false},
        {"size between equal values written differently",
            [](TRestrictionState& s) { s.Size2 = QStringLiteral("010"); }, true},
        {"size less than ignores the second bound",
            [](TRestrictionState& s) {
                // With SizeType 1 only the first bound is read, so an empty second bound passes.
                s.SizeType = 1;
                s.Size2.clear();
            },
            true},
    };
    for (const TRestrictionCase& c : cases) {
        // Every case starts from a fresh complete state, so changes never carry over from one case
        // to the next.
        TRestrictionState s = Complete();
        c.Change(s);
        EXPECT_EQ(RestrictionsOK(wpDeletes, s), c.Ok) << c.Name;
        // Only the Deletes page looks at the restrictions.
        for (int page : {wpName, wpDirectories, wpProtects, wpSummary, wpCounts})
            EXPECT_TRUE(RestrictionsOK(page, s)) << c.Name << " on page " << page;
    }
}

TEST(WizardRules, SizeTexts)
{
    struct {
        const char* Text;
        bool Number;
        qint32 Value;
    } const cases[] = {
        {"", false, 0},
        {"0", true, 0},
        {"010", true, 10},
        {"000000000000002147483647", true, 2147483647},
        {"2147483648", false, 0},
        {"99999999999999999999", false, 0},
        {"12a", false, 0},
        {"-1", false, 0},
        {" 1", false, 0},
    };
    // IsSizeNumber accepts only ASCII digits, with any number of leading zeros, up to 2147483647.
    // Signs, spaces and letters are refused. SizeValue gives 0 whenever the text is not a number,
    // so "" and "0" share a value but differ in Number.
    for (const auto& c : cases) {
        const QString text = QString::fromLatin1(c.Text);
        EXPECT_EQ(IsSizeNumber(text), c.Number) << c.Text;
        EXPECT_EQ(SizeValue(text), c.Value) << c.Text;
    }
    EXPECT_EQ(DigitsOnly(QStringLiteral("1a2b")), QStringLiteral("12"));
    // Arabic-Indic digits are dropped along with the space; only ASCII digits are kept.
    EXPECT_EQ(DigitsOnly(QStringLiteral("\u0661\u0662 3")), QStringLiteral("3"));
    // Backspace (character 8) and digits are let into the size box; letters and the minus sign are
    // not.
    EXPECT_TRUE(SizeBoxAcceptsKey(QChar(8)));
    EXPECT_TRUE(SizeBoxAcceptsKey(u'7'));
    EXPECT_FALSE(SizeBoxAcceptsKey(u'a'));
    EXPECT_FALSE(SizeBoxAcceptsKey(u'-'));
}

TEST(WizardRules, ButtonsPerPage)
{
    struct {
        const char* Name;
        int Page;
        const char* TypeName;
        bool RestrictionsOk;
        int Deletes;
        TWizardButtons Expected; // Back, Next, Finish
    } const cases[] = {
        {"new type", wpName, "", true, 0, {false, false, false}},
        {"named, no specification", wpName, "a", true, 0, {false, true, false}},
        {"a name of spaces counts", wpName, " ", true, 1, {false, true, true}},
        {"directories without specification", wpDirectories, "", true, 0, {true, true, false}},
        {"deletes without specification", wpDeletes, "a", true, 0, {true, false, false}},
        {"deletes with incomplete restriction", wpDeletes, "a", false, 1, {true, false, false}},
        {"deletes complete", wpDeletes, "a", true, 1, {true, true, true}},
        {"summary", wpSummary, "a", true, 1, {true, true, true}},
        {"counts", wpCounts, "a", true, 1, {false, false, false}},
    };
    // The table shows that Back is off on the name and counts pages, and that the name page needs
    // a type name, even one of spaces, for Next. On the Deletes page, Next and Finish need a
    // delete specification and complete restrictions.
    for (const auto& c : cases)
        EXPECT_EQ(
            WizardButtons(c.Page, QString::fromLatin1(c.TypeName), c.RestrictionsOk, c.Deletes),
            c.Expected)
            << c.Name;
}

TEST(WizardRules, FolderRows)
{
    // The caption must start with "Local drives" exactly as written: a different case or a leading
    // space fails.
    EXPECT_TRUE(IsAllLocalDrivesCaption(QStringLiteral("Local drives (C:,H:)")));
    EXPECT_FALSE(IsAllLocalDrivesCaption(QStringLiteral("local drives (C:)")));
    EXPECT_FALSE(IsAllLocalDrivesCaption(QStringLiteral(" Local drives (C:)")));
    // Blank means null, empty or only whitespace such as tab, CR and LF. A path with spaces around
    // it is not blank.
    EXPECT_TRUE(IsBlankFolderText(QStringLiteral(" \t\r\n")));
    EXPECT_TRUE(IsBlankFolderText(QString()));
    EXPECT_FALSE(IsBlankFolderText(QStringLiteral("  C:\\ ")));
    // Only selections 0 to 2 have a text; any other value gives an empty string.
    EXPECT_EQ(SelectionText(0), QStringLiteral("Folder and subfolders"));
    EXPECT_EQ(SelectionText(1), QStringLiteral("Folder only"));
    EXPECT_EQ(SelectionText(2), QStringLiteral("Subfolders only"));
    EXPECT_EQ(SelectionText(3), QString());
    EXPECT_EQ(SelectionText(-1), QString());
}

TEST(WizardCountTexts, LabelsAfterTheReport)
{
    struct {
        const char* Name;
        qint64 Size;
        qint32 Dirs, Dels, Res, Prots;
        TCountLabels Expected;
    } const cases[] = {
        {"nothing matched, no folder", 0, 0, 0, 0, 0,
            {"Counting files for \"a&b\"", "0 folders were searched\r\n",
                "No files matched the junk file specifications", "", "", "", "", false}},
        {"one file of no size", 0, 1, 1, 0, 0,
            {"Counting files for \"a&b\"", "1 folder was searched\r\n",
                "1 file matched the junk file specifications\r\n",
                "0 files did not meet the date or size restrictions\r\n",
                "0 files were protected by the protect file specifications\r\n\r\n",
                "1 file would be processed", "This file does not occupy any disk space", true}},
        {"the worked example", 9998, 1, 12, 2, 1,
            {"Counting files for \"a&b\"", "1 folder was searched\r\n",
                "12 files matched the junk file specifications\r\n",
                "2 files did not meet the date or size restrictions\r\n",
                "1 file was protected by the protect file specifications\r\n\r\n",
                "9 files would be processed",
                "These files occupy " + FormatSize(9998) + "  of disk space.", true}},
        {"all held back", 50, 3, 2, 1, 1,
            {"Counting files for \"a&b\"", "3 folders were searched\r\n",
                "2 files matched the junk file specifications\r\n",
                "1 file did not meet the date or size restrictions\r\n",
                "1 file was protected by the protect file specifications\r\n\r\n",
                "0 files would be processed", "", false}},
        {"damaged counts never go negative", 0, 1, 1, 5, 5,
            {"Counting files for \"a&b\"", "1 folder was searched\r\n",
                "1 file matched the junk file specifications\r\n",
                "5 files did not meet the date or size restrictions\r\n",
                "5 files were protected by the protect file specifications\r\n\r\n",
                "0 files would be processed", "", false}},
    };
    for (const auto& c : cases) {
        // The type name is quoted as given, with the "&" left as it is.
        TCountLabels labels = CountStartLabels(QStringLiteral("a&b"));
        // The processed count is Dels minus Res minus Prots, and never below 0: 12 - 2 - 1 = 9,
        // while 1 - 5 - 5 gives 0. With nothing processed the size label is empty and the last
        // flag is false. With files processed but size 0 it says no space is used. A count of 1
        // takes the singular wording, and Dels at 0 leaves every label after the match line empty.
        ApplyCountReport(labels, {c.Size, c.Dirs, c.Dels, c.Res, c.Prots});
        EXPECT_EQ(labels, c.Expected) << c.Name << ": " << labels.TypDirs.toStdString() << "|"
                                      << labels.TypSize.toStdString();
        // A count that ends normally keeps what the report showed.
        TCountLabels done = labels;
        ApplyCountDone(done, false);
        EXPECT_EQ(done, labels) << c.Name;
    }
}

TEST(WizardCountTexts, StartAndStop)
{
    TCountLabels labels = CountStartLabels(QStringLiteral("Temp"));
    EXPECT_EQ(labels.TypCount, QStringLiteral("Counting files for \"Temp\""));
    EXPECT_EQ(labels.TypDirs, QStringLiteral("One moment please..."));
    // Stopping resets every label to its default and puts the stop message in TypCount.
    ApplyCountDone(labels, true);
    TCountLabels stopped;
    stopped.TypCount = QStringLiteral("Operation stopped by user");
    EXPECT_EQ(labels, stopped);
}

TEST(WizardCountTexts, ListFileName)
{
    struct {
        const char* Exe;
        bool Writable;
        const char* Expected;
    } const cases[] = {
        {"/opt/tidax/tidax", true, "/opt/tidax/tidax.$$$.TXT"},
        {"/opt/tidax/Tidax.exe", true, "/opt/tidax/Tidax.$$$.TXT"},
        {"/opt/v1.2/tidax", true, "/opt/v1.2/tidax.$$$.TXT"},
        {"/usr/bin/tidax", false, "/data/Tidax 2013/tidax.$$$.TXT"},
    };
    // The list name is the program's folder, its name without the last extension, then ".$$$.TXT".
    // Dots in folder names are kept, and so is the name's case. When that folder is not writable,
    // the data folder passed in is used instead.
    for (const auto& c : cases)
        EXPECT_EQ(CountListFileName(
                      QString::fromLatin1(c.Exe), c.Writable, QStringLiteral("/data/Tidax 2013/")),
            QString::fromLatin1(c.Expected))
            << c.Exe;
}

} // namespace
