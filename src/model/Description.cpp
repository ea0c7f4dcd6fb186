/*
 * Builds a junk file type's description as an ordered list of styled text runs and renders it as
 * plain text. REDisplay feeds the sections (title, folders, file specifications, restrictions,
 * protections, cleanup method) through TDescriptionWriter, turning stored codes into words with
 * the JunkWords lookups. When a lookup has no word, the raw number is shown instead. The drive
 * label and the date separator are each worked out on their first call and kept for the rest of
 * the run, so every description in a run uses the same ones.
 */
#include "model/Description.h"

#include "common/allfuncs.h"
#include "model/JunkWords.h"
#include "model/norvikObjs.h"

#include <QDate>
#include <QLocale>

namespace {

// Builds the runs of one description in order.
class TDescriptionWriter {
public:
    // Runs are kept in call order. lineBreaks is the number of breaks that follow the text, in the
    // run's own style and size.
    void Add(TRunStyle style, int pointSize, const QString& text, int lineBreaks)
    {
        fDescription.Runs.append(TDescriptionRun {style, pointSize, text, lineBreaks});
    }
    // Moves the description out, so it is meant to be called once, after the last Add.
    TDescription Take() { return std::move(fDescription); }

private:
    TDescription fDescription;
};

// Point sizes for the title line, the section headings and the body text.
constexpr int kTitleSize = 14;
constexpr int kHeadingSize = 12;
constexpr int kTextSize = 10;

// A value from an old or damaged data file has no word; the user sees what is stored instead.
QString WordOrUnknown(const QString& word, qint32 value)
{
    if (!word.isEmpty())
        return word;
    return QStringLiteral("(unknown value %1)").arg(value);
}

// Comparisons 3 and 4 take a second bound. In the JunkWords tables those are "between" and "not
// between".
bool IsTwoBound(qint32 comparison)
{
    return comparison == 3 || comparison == 4;
}

// Only a count of exactly 1 takes the singular, so an empty list still gets the plural heading
// ("these folders").
QString OneOrMany(qsizetype count, const char* one, const char* many)
{
    return QString::fromLatin1(count == 1 ? one : many);
}

} // namespace

// Sections always appear in this order. For example, a type named "Temp" that is enabled opens
// with "Type: Temp (enabled)" and two line breaks. The protection and restriction sections appear
// only when they have content; the others are always written.
TDescription TJunkFileObj::REDisplay() const
{
    TDescriptionWriter w;
    const QString tab = QStringLiteral("\t");

    w.Add(TRunStyle::Title, kTitleSize, QStringLiteral("Type: "), 0);
    w.Add(TRunStyle::Name, kTitleSize, fName, 0);
    w.Add(TRunStyle::Title, kTitleSize,
        fChecked ? QStringLiteral(" (enabled)") : QStringLiteral(" (disabled)"), 2);

    if (MeansAllLocalDrives(fDirs)) {
        // A stored label names the drives of the run that saved it; show this run's drives.
        w.Add(TRunStyle::Heading, kHeadingSize, QStringLiteral("Search ") + LocalDrivesLabel(), 1);
    } else {
        w.Add(TRunStyle::Heading, kHeadingSize,
            OneOrMany(fDirs.size(),
                "Search for files in this folder:", "Search for files in these folders:"),
            1);
        for (const TDirEntry& dir : fDirs) {
            w.Add(TRunStyle::Plain, kTextSize, tab + dir.Folder, 0);
            // The mode phrase begins with its own tab and follows the folder on the same line.
            // "\tC:\Temp" plus "\t and its subfolders" ends with the one break, in italic at text
            // size.
            w.Add(TRunStyle::Heading, kTextSize, ModePhrase(dir.Mode), 1);
        }
    }

    w.Add(TRunStyle::Heading, kHeadingSize,
        OneOrMany(fDeletes.size(), "Search for files matching this file specification:",
            "Search for files matching these file specifications:"),
        1);
    for (const QString& spec : fDeletes)
        w.Add(TRunStyle::Plain, kTextSize, tab + spec, 1);

    // A single heading covers all three restriction kinds and is written only when at least one of
    // them is on.
    if (fDateRestrict || fAgeRestrict || fSizeRestrict)
        w.Add(TRunStyle::Heading, kHeadingSize,
            QStringLiteral("Restrict file matching by date or size:"), 1);

    if (fDateRestrict) {
        const QChar separator = UserDateSeparator();
        w.Add(TRunStyle::Plain, kTextSize, QStringLiteral("\tFile date must be "), 0);
        w.Add(TRunStyle::Plain, kTextSize,
            WordOrUnknown(DateWord(fDateRestrictType), fDateRestrictType) + u' ', 0);
        // In both branches the last date written carries the line break that ends the restriction
        // line.
        if (IsTwoBound(fDateRestrictType)) {
            w.Add(TRunStyle::Value, kTextSize, DescriptionDate(fDateData1, separator), 0);
            w.Add(TRunStyle::Plain, kTextSize, QStringLiteral(" and "), 0);
            w.Add(TRunStyle::Value, kTextSize, DescriptionDate(fDateData2, separator), 1);
        } else {
            w.Add(TRunStyle::Value, kTextSize, DescriptionDate(fDateData1, separator), 1);
        }
    }

    if (fAgeRestrict) {
        w.Add(TRunStyle::Plain, kTextSize, QStringLiteral("\tFile must be "), 0);
        w.Add(TRunStyle::Plain, kTextSize,
            WordOrUnknown(AgeWord(fAgeRestrictType), fAgeRestrictType) + u' ', 0);
        // The age bounds are period codes, not day counts, so they are shown through the period
        // words ("older than 1 week old").
        w.Add(TRunStyle::Value, kTextSize, WordOrUnknown(PeriodWord(fAgeData1), fAgeData1), 0);
        if (IsTwoBound(fAgeRestrictType)) {
            w.Add(TRunStyle::Plain, kTextSize, QStringLiteral(" and "), 0);
            w.Add(TRunStyle::Value, kTextSize, WordOrUnknown(PeriodWord(fAgeData2), fAgeData2), 0);
        }
        w.Add(TRunStyle::Plain, kTextSize, QStringLiteral(" old"), 1);
    }

    if (fSizeRestrict) {
        w.Add(TRunStyle::Plain, kTextSize, QStringLiteral("\tFile size must be "), 0);
        w.Add(TRunStyle::Plain, kTextSize,
            WordOrUnknown(SizeWord(fSizeRestrictType), fSizeRestrictType) + u' ', 0);
        // Size bounds are shown as stored numbers followed by the unit word, as in "less than 10
        // KB".
        w.Add(TRunStyle::Value, kTextSize, QString::number(fSizeData1) + u' ', 0);
        if (IsTwoBound(fSizeRestrictType)) {
            w.Add(TRunStyle::Plain, kTextSize, QStringLiteral("and "), 0);
            w.Add(TRunStyle::Value, kTextSize, QString::number(fSizeData2) + u' ', 0);
        }
        w.Add(TRunStyle::Plain, kTextSize, WordOrUnknown(UnitWord(fSizeUnit), fSizeUnit), 1);
    }

    // Unlike the file specification heading, the protection section is left out entirely when the
    // list is empty.
    if (!fProts.isEmpty()) {
        w.Add(TRunStyle::Heading, kHeadingSize,
            OneOrMany(fProts.size(), "Protect files matching this file specification:",
                "Protect files matching these file specifications:"),
            1);
        for (const QString& prot : fProts)
            w.Add(TRunStyle::Plain, kTextSize, tab + prot, 1);
    }

    // An empty run with one break leaves a blank line before the cleanup section.
    w.Add(TRunStyle::Plain, kTextSize, QString(), 1);
    w.Add(TRunStyle::Heading, kHeadingSize, QStringLiteral("Clean up matching files by:"), 1);
    w.Add(TRunStyle::Plain, kTextSize, tab + WordOrUnknown(BacktypeWord(fBacktype), fBacktype), 1);
    return w.Take();
}

QString PlainText(const TDescription& description, const QString& lineBreak)
{
    QString text;
    // Each run's breaks come after its text. Runs ("Type: ", 0) and ("X", 2) give "Type: X\n\n".
    for (const TDescriptionRun& run : description.Runs) {
        text += run.Text;
        for (int i = 0; i < run.LineBreaks; ++i)
            text += lineBreak;
    }
    return text;
}

QString LocalDrivesLabel()
{
    // A function-local static is built on the first call only, so drives added later in the run do
    // not appear in the label.
    static const QString label = QStringLiteral("Local drives (%1)")
                                     .arg(GetFixedDrives(QStringLiteral(":"), QStringLiteral(",")));
    return label;
}

QChar UserDateSeparator()
{
    // The locale names no separator of its own: take the first mark between the fields of its
    // short date format ("dd.MM.yy" gives "."), "/" when it has none ("d MMM yyyy").
    static const QChar separator = [] {
        const QString format = QLocale().dateFormat(QLocale::ShortFormat);
        for (const QChar c : format) {
            // Apostrophes are quoting marks in Qt date formats, so they are skipped along with
            // letters, digits and spaces.
            if (!c.isLetterOrNumber() && !c.isSpace() && c != u'\'')
                return c;
        }
        return QChar(u'/');
    }();
    return separator;
}

QString DescriptionDate(TDateTime value, QChar separator)
{
    const QDate date = DateFromDateTime(value);
    // An invalid date or a year before 1 has no four-digit form and shows "?". A year such as 987
    // is padded to "0987".
    if (!date.isValid() || date.year() < 1)
        return QStringLiteral("?");
    // One pass, so that a separator such as "%" is never read as a place marker.
    return QStringLiteral("%1%2%3%2%4")
        .arg(QString::number(date.month()), QString(separator), QString::number(date.day()),
            QStringLiteral("%1").arg(date.year(), 4, 10, QChar(u'0')));
}
