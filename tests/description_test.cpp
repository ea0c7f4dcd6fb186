/*
 * Tests the description a junk type builds through REDisplay: a list of runs, each carrying a
 * style, a font size, its text and how many line breaks follow it. PlainText joins the runs into
 * text. The cases cover the title and method words, the folder and pattern sections, every form of
 * restriction line, values outside their word tables, date formatting, and the local-drives label.
 * A fake IDriveFacts provides fixed drives C and D, and the locale is set to US English before any
 * test runs, because the label and the date separator are kept from their first use.
 */
#include "model/DefaultTypes.h"
#include "model/Description.h"
#include "platform/DriveFacts.h"
#include "support/JunkFields.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <limits>

namespace {

// Fixed drives C and D, whatever the machine has.
class TTwoFixedDrives : public IDriveFacts {
public:
    // The bit mask is kept as given; each bit stands for one drive letter.
    explicit TTwoFixedDrives(quint32 drives)
        : fDrives(drives)
    {
    }
    // Bit n stands for the letter 'A' + n, so kDrivesCD yields C and D, which is why the label
    // reads "(C:,D:)".
    quint32 LogicalDrives() const override { return fDrives; }
    // Every drive reports the fixed type, so every drive in the mask counts as local.
    quint32 DriveType(QChar) const override { return DRIVE_FIXED; }
    std::optional<QString> QueryDosDevice(const QString& driveName) const override
    {
        // Builds the device name from the first character of the drive name, so each drive gets a
        // distinct name.
        return QStringLiteral("\\Device\\HarddiskVolume") + driveName.left(1);
    }
    // The serial is the letter's code, so different drives get different serials.
    std::optional<quint32> VolumeSerial(QChar letter) const override { return letter.unicode(); }
    // Every drive reports the same 1 GiB size.
    std::optional<qint64> TotalSize(QChar) const override { return 1 << 30; }

private:
    quint32 fDrives;
};

// Bits 2 and 3, mask value 12: drives C and D.
const TTwoFixedDrives kDrivesCD {(1u << 2) | (1u << 3)};

// The drive label and the date separator are fixed on first use for the whole run, so every
// suite of this file sets the drives and the locale before any test can reach them.
class DescriptionTest : public ::testing::Test {
protected:
    // Runs before any test of the suite, so the first use of the drive label and the date
    // separator sees these drives and this locale. The facts object is static, so the installed
    // pointer outlives the suite.
    static void SetUpTestSuite()
    {
        InstallDriveFacts(&kDrivesCD);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    // Uninstalls the fake so that later suites do not see it.
    static void TearDownTestSuite() { InstallDriveFacts(nullptr); }
};

// The fields of a type, with those of an enabled, unrestricted one as defaults.
struct TTypeFields : TJunkFields {
    // Sets only the name, one folder searched with its subfolders, and one pattern. The rest keep
    // the TJunkFields defaults, which the expected texts show as enabled with the Recycle Bin
    // method.
    TTypeFields()
    {
        Name = QStringLiteral("Sample");
        Dirs = {{QStringLiteral("C:\\Temp"), 0}};
        Deletes = {QStringLiteral("*.tmp")};
    }
    // Turns the fields into a record through the base's Make, so each case builds a fresh type.
    TJunkFileObj Build() const { return Make(); }
};

// Reduces a type to text so that whole descriptions can be compared as strings.
QString TextOf(const TTypeFields& fields)
{
    return PlainText(fields.Build().REDisplay());
}

// A midnight TDateTime for the given calendar day.
TDateTime Day(int year, int month, int day)
{
    return DateTimeFromDate(QDate(year, month, day));
}

// Empty folders still give the "Temporary files" row, which needs no folder, and its empty folder
// list is described as all local drives.
TEST_F(DescriptionTest, DefaultTemporaryFilesTypeGivesItsFullText)
{
    const QList<TJunkFileObj> types = DefaultJunkTypes(false, TDefaultFolders {});
    const auto temporary = std::find_if(types.begin(), types.end(),
        [](const TJunkFileObj& t) { return t.TypName() == "Temporary files"; });
    ASSERT_NE(temporary, types.end());

    EXPECT_EQ(PlainText(temporary->REDisplay()),
        "Type: Temporary files (enabled)\n"
        "\n"
        "Search Local drives (C:,D:)\n"
        "Search for files matching these file specifications:\n"
        "\t*.tmp\n"
        "\t*.~*\n"
        "\t~*.*\n"
        "\t*.^*\n"
        "\t*.??$\n"
        "Protect files matching these file specifications:\n"
        "\trcveak*.cp$\n"
        "\t~desktop.*\n"
        "\n"
        "Clean up matching files by:\n"
        "\tmoving them to the Recycle bin\n");
}

// The last number in each run is the count of line breaks after it: " (disabled)" with 2 leaves a
// blank line under the title. The empty plain run with 1 ends the restriction block with a blank
// line. Titles are size 14, section headings 12, and everything else 10.
TEST_F(DescriptionTest, RunsCarryTheirStylesAndSizes)
{
    TTypeFields fields;
    fields.Name = "Old logs";
    fields.Checked = false;
    fields.Dirs = {{"C:\\Temp", 2}};
    fields.DateRestrict = true;
    fields.DateType = 3;
    fields.Date1 = Day(2012, 1, 5);
    fields.Date2 = Day(2012, 2, 1);
    const QList<TDescriptionRun> runs = fields.Build().REDisplay().Runs;

    using S = TRunStyle;
    const QList<TDescriptionRun> expected {
        {S::Title, 14, "Type: ", 0},
        {S::Name, 14, "Old logs", 0},
        {S::Title, 14, " (disabled)", 2},
        {S::Heading, 12, "Search for files in this folder:", 1},
        {S::Plain, 10, "\tC:\\Temp", 0},
        {S::Heading, 10, "\t's subfolders only", 1},
        {S::Heading, 12, "Search for files matching this file specification:", 1},
        {S::Plain, 10, "\t*.tmp", 1},
        {S::Heading, 12, "Restrict file matching by date or size:", 1},
        {S::Plain, 10, "\tFile date must be ", 0},
        {S::Plain, 10, "between ", 0},
        {S::Value, 10, "1/5/2012", 0},
        {S::Plain, 10, " and ", 0},
        {S::Value, 10, "2/1/2012", 1},
        {S::Plain, 10, "", 1},
        {S::Heading, 12, "Clean up matching files by:", 1},
        {S::Plain, 10, "\tmoving them to the Recycle bin", 1},
    };
    EXPECT_EQ(runs, expected);

    // The style names map to these font styles.
    EXPECT_TRUE(runs[1].Bold() && runs[1].Underline() && !runs[1].Italic());
    EXPECT_TRUE(runs[0].Bold() && !runs[0].Underline() && !runs[0].Italic());
    EXPECT_TRUE(runs[3].Italic() && !runs[3].Bold() && !runs[3].Underline());
    EXPECT_TRUE(!runs[4].Bold() && !runs[4].Italic() && !runs[4].Underline());
    // Title runs are bold only, the name is bold and underlined, headings are italic only, plain
    // text has no style, and values are bold only.
    EXPECT_TRUE(runs[11].Bold() && !runs[11].Italic() && !runs[11].Underline());
}

// One folder uses "this folder" and more than one use "these folders". Mode 0 adds " and its
// subfolders", 1 adds " but not its subfolders" and 2 adds "'s subfolders only"; mode 7 is worded
// like 0. A lone entry shaped like the local-drives label is replaced by this run's label, but
// among other folders it is printed as an ordinary folder.
TEST_F(DescriptionTest, FolderSectionFollowsTheFolderList)
{
    struct Case {
        const char* Label;
        TDirList Dirs;
        QString Section;
    };
    const Case cases[] = {
        {"one folder, subfolders only", {{"C:\\Temp", 2}},
            "Search for files in this folder:\n\tC:\\Temp\t's subfolders only\n"},
        {"several folders, each with its mode", {{"C:\\", 0}, {"D:\\Cache\\", 1}, {"E:\\Odd", 7}},
            "Search for files in these folders:\n"
            "\tC:\\\t and its subfolders\n"
            "\tD:\\Cache\\\t but not its subfolders\n"
            "\tE:\\Odd\t and its subfolders\n"},
        {"no folder means all local drives", {}, "Search Local drives (C:,D:)\n"},
        {"a stored label shows this run's drives", {{"Local drives (Z:)", 1}},
            "Search Local drives (C:,D:)\n"},
        {"a label among other folders is a folder", {{"Local drives (Z:)", 0}, {"C:\\Temp", 0}},
            "Search for files in these folders:\n"
            "\tLocal drives (Z:)\t and its subfolders\n"
            "\tC:\\Temp\t and its subfolders\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        TTypeFields fields;
        fields.Dirs = c.Dirs;
        // Only the folder section differs between the cases; the rest of the text is fixed.
        EXPECT_EQ(TextOf(fields),
            "Type: Sample (enabled)\n\n" + c.Section
                + "Search for files matching this file specification:\n\t*.tmp\n\n"
                  "Clean up matching files by:\n\tmoving them to the Recycle bin\n");
    }
}

// No patterns still print the plural heading with no lines under it. One pattern uses the singular
// wording. The protection section appears only when there is at least one protected pattern.
TEST_F(DescriptionTest, SpecificationAndProtectionHeadingsCountTheirEntries)
{
    struct Case {
        const char* Label;
        QStringList Deletes;
        QStringList Prots;
        QString Sections;
    };
    const Case cases[] = {
        {"none of either", {}, {}, "Search for files matching these file specifications:\n"},
        {"one of each", {"*.bak"}, {"keep.bak"},
            "Search for files matching this file specification:\n\t*.bak\n"
            "Protect files matching this file specification:\n\tkeep.bak\n"},
        {"several of each", {"*.bak", "*.old"}, {"a.bak", "C:\\Keep\\b.old"},
            "Search for files matching these file specifications:\n\t*.bak\n\t*.old\n"
            "Protect files matching these file specifications:\n\ta.bak\n\tC:\\Keep\\b.old\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        TTypeFields fields;
        // An empty folder list keeps the folder section at the local-drives line, so only the
        // pattern sections differ.
        fields.Dirs = {};
        fields.Deletes = c.Deletes;
        fields.Prots = c.Prots;
        EXPECT_EQ(TextOf(fields),
            "Type: Sample (enabled)\n\nSearch Local drives (C:,D:)\n" + c.Sections
                + "\nClean up matching files by:\n\tmoving them to the Recycle bin\n");
    }
}

TEST_F(DescriptionTest, RestrictionLinesInEveryForm)
{
    const QString heading = "Restrict file matching by date or size:\n";
    struct Case {
        const char* Label;
        TTypeFields Fields;
        QString Lines; // between the specifications and the empty line before the method
    };
    // Date types: 0 exactly, 1 before, 2 after, 3 between, 4 not between. Only types 3 and 4 print
    // the second date.
    auto date = [](qint32 type, TDateTime d1, TDateTime d2) {
        TTypeFields f;
        f.DateRestrict = true;
        f.DateType = type;
        f.Date1 = d1;
        f.Date2 = d2;
        return f;
    };
    // Age types follow the same order, with older and newer in place of before and after. Age
    // values index the words 1 day, 3 days, 1 week, 1 month, 3 months, 6 months and 1 year, so 2
    // gives "1 week".
    auto age = [](qint32 type, qint32 a1, qint32 a2) {
        TTypeFields f;
        f.AgeRestrict = true;
        f.AgeType = type;
        f.Age1 = a1;
        f.Age2 = a2;
        return f;
    };
    // Size types: 0 exactly, 1 less than, 2 greater than, 3 between, 4 not between. Units: 0
    // bytes, 1 KB, 2 MB. Numbers are printed without grouping, and negative values as they are.
    auto size = [](qint32 type, qint32 s1, qint32 s2, qint32 unit) {
        TTypeFields f;
        f.SizeRestrict = true;
        f.SizeType = type;
        f.Size1 = s1;
        f.Size2 = s2;
        f.Unit = unit;
        return f;
    };
    // The 0.75 fraction puts the first date at 18:00, and only the day is printed.
    TTypeFields allThree = date(2, Day(2012, 1, 5) + 0.75, 0);
    allThree.AgeRestrict = true;
    allThree.AgeType = 4;
    allThree.Age1 = 1;
    allThree.Age2 = 5;
    allThree.SizeRestrict = true;
    allThree.SizeType = 1;
    allThree.Size1 = 100;
    allThree.Unit = 2;
    // The same data with all three flags off must print no restriction block at all.
    TTypeFields allOff = allThree;
    allOff.DateRestrict = allOff.AgeRestrict = allOff.SizeRestrict = false;

    // The lines always follow the order date, age, size, whichever restrictions are on.
    const Case cases[] = {
        {"date between", date(3, Day(2012, 1, 5), Day(2012, 2, 1)),
            heading + "\tFile date must be between 1/5/2012 and 2/1/2012\n"},
        {"date not between", date(4, Day(1999, 12, 31), Day(2000, 1, 1)),
            heading + "\tFile date must be not between 12/31/1999 and 1/1/2000\n"},
        {"date exactly, second date ignored", date(0, Day(2012, 1, 5), Day(2013, 3, 3)),
            heading + "\tFile date must be exactly 1/5/2012\n"},
        {"date before", date(1, Day(2012, 11, 25), 0),
            heading + "\tFile date must be before 11/25/2012\n"},
        {"age older than", age(1, 2, 0), heading + "\tFile must be older than 1 week old\n"},
        {"age between", age(3, 0, 6), heading + "\tFile must be between 1 day and 1 year old\n"},
        {"age newer than", age(2, 4, 6), heading + "\tFile must be newer than 3 months old\n"},
        {"age exactly", age(0, 3, 6), heading + "\tFile must be exactly 1 month old\n"},
        {"size not between", size(4, 10, 20, 1),
            heading + "\tFile size must be not between 10 and 20 KB\n"},
        {"size between", size(3, 0, 2, 0), heading + "\tFile size must be between 0 and 2 bytes\n"},
        {"size exactly, negative", size(0, -5, 0, 2),
            heading + "\tFile size must be exactly -5 MB\n"},
        {"size greater than, no grouping", size(2, 1234567, 0, 0),
            heading + "\tFile size must be greater than 1234567 bytes\n"},
        {"all three in order, time of day dropped", allThree,
            heading
                + "\tFile date must be after 1/5/2012\n"
                  "\tFile must be not between 3 days and 6 months old\n"
                  "\tFile size must be less than 100 MB\n"},
        {"all flags off, data ignored", allOff, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        EXPECT_EQ(TextOf(c.Fields),
            "Type: Sample (enabled)\n\n"
            "Search for files in this folder:\n\tC:\\Temp\t and its subfolders\n"
            "Search for files matching this file specification:\n\t*.tmp\n"
                + c.Lines + "\nClean up matching files by:\n\tmoving them to the Recycle bin\n");
    }
}

// Backtype 0 moves files to the Recycle Bin, 1 backs them up to a holding folder, and 2 deletes
// them permanently; the title shows only the checked state.
TEST_F(DescriptionTest, TitleStateAndMethodWords)
{
    struct Case {
        bool Checked;
        qint32 Backtype;
        QString Title;
        QString Method;
    };
    const Case cases[] = {
        {true, 0, "Type: Sample (enabled)\n", "\tmoving them to the Recycle bin\n"},
        {false, 1, "Type: Sample (disabled)\n", "\tbacking them up to a holding folder\n"},
        {true, 2, "Type: Sample (enabled)\n", "\tdeleting them permanently\n"},
    };
    for (const Case& c : cases) {
        TTypeFields fields;
        fields.Checked = c.Checked;
        fields.Backtype = c.Backtype;
        const QString text = TextOf(fields);
        EXPECT_TRUE(text.startsWith(c.Title)) << text.toStdString();
        EXPECT_TRUE(text.endsWith("Clean up matching files by:\n" + c.Method))
            << text.toStdString();
    }
}

// Any code outside its word table is printed as "(unknown value N)". An unknown date or size type
// prints only the first value, and mode -1 is worded like mode 0.
TEST_F(DescriptionTest, ValuesOutsideTheirTablesAreNamedNotLookedUp)
{
    TTypeFields fields;
    fields.Backtype = -1;
    fields.Dirs = {{"C:\\Temp", -1}};
    fields.DateRestrict = true;
    fields.DateType = 7;
    fields.Date1 = Day(2012, 1, 5);
    fields.Date2 = Day(2012, 2, 1);
    fields.AgeRestrict = true;
    fields.AgeType = 3;
    fields.Age1 = -1;
    fields.Age2 = 7;
    fields.SizeRestrict = true;
    fields.SizeType = std::numeric_limits<qint32>::min();
    fields.Size1 = 1;
    fields.Size2 = 2;
    fields.Unit = 3;

    EXPECT_EQ(TextOf(fields),
        "Type: Sample (enabled)\n\n"
        "Search for files in this folder:\n\tC:\\Temp\t and its subfolders\n"
        "Search for files matching this file specification:\n\t*.tmp\n"
        "Restrict file matching by date or size:\n"
        "\tFile date must be (unknown value 7) 1/5/2012\n"
        "\tFile must be between (unknown value -1) and (unknown value 7) old\n"
        "\tFile size must be (unknown value -2147483648) 1 (unknown value 3)\n"
        "\n"
        "Clean up matching files by:\n\t(unknown value -1)\n");
}

// DescriptionDate writes month, day and year, separated by the given character, with no leading
// zeros for month and day. The year always has four digits (812 gives "0812") and the time of day
// is dropped. NaN and values beyond any date give "?".
TEST_F(DescriptionTest, DatesUseTheGivenSeparatorAndNoLeadingZeros)
{
    struct Case {
        TDateTime Value;
        QChar Separator;
        QString Text;
    };
    const Case cases[] = {
        {Day(2012, 1, 5), u'/', "1/5/2012"},
        {Day(2012, 1, 5), u'.', "1.5.2012"},
        {Day(2012, 12, 31) + 0.99, u'-', "12-31-2012"},
        {Day(1899, 12, 30), u'/', "12/30/1899"},
        {Day(812, 3, 4), u'/', "3/4/0812"},
        {Day(2012, 1, 5), u'%', "1%5%2012"},
        {std::numeric_limits<double>::quiet_NaN(), u'/', "?"},
        {1.0e300, u'/', "?"},
    };
    for (const Case& c : cases) {
        // Calls the formatter directly, so the separator here does not depend on the locale set up
        // for the suite.
        EXPECT_EQ(DescriptionDate(c.Value, c.Separator), c.Text);
    }
}

// The label is built on first use and then kept: installing drives with only E does not change it.
// kDrivesCD is installed again before onlyE goes out of scope, so no pointer to it is left behind.
TEST_F(DescriptionTest, LocalDrivesLabelIsBuiltOnceForTheRun)
{
    EXPECT_EQ(LocalDrivesLabel(), "Local drives (C:,D:)");
    const TTwoFixedDrives onlyE {1u << 4};
    InstallDriveFacts(&onlyE);
    EXPECT_EQ(LocalDrivesLabel(), "Local drives (C:,D:)");
    InstallDriveFacts(&kDrivesCD);
}

// Each run's text is followed by its count of line breaks, using "\n" by default or the given
// string. For example, "A" with 2 breaks, an empty run with 1, then "B" and "C" with 1 gives
// "A\n\n\nBC\n".
TEST(DescriptionPlainText, WritesEachLineBreakAsAsked)
{
    TDescription description;
    description.Runs = {{TRunStyle::Title, 14, "A", 2}, {TRunStyle::Plain, 10, "", 1},
        {TRunStyle::Value, 10, "B", 0}, {TRunStyle::Plain, 10, "C", 1}};
    EXPECT_EQ(PlainText(description), "A\n\n\nBC\n");
    EXPECT_EQ(PlainText(description, "\r\n"), "A\r\n\r\n\r\nBC\r\n");
}

} // namespace
