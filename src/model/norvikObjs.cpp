/*
 * Builds junk file type records, either from the wizard's values or from the defaults table's
 * line-separated text, guards the enumerated fields in their setters, compares two types for equal
 * behaviour, and tells whether a folder list stands for all local drives. SplitLines feeds the
 * defaults constructor, CheckRange backs every checked setter by throwing TidaxError, and
 * SameTexts serves SameAs once the list sizes are known to be equal.
 */
#include "model/norvikObjs.h"

#include "model/CleanupMethod.h"

#include "platform/TextCompare.h"
#include "platform/TidaxError.h"

#include <cmath>
#include <utility>

namespace {

// One entry per line; CR, LF and CR LF each end a line. An empty line between two others is an
// entry of its own, but the break after the last line opens no new one.
QStringList SplitLines(const QString& text)
{
    // Example: "a\r\n\r\nb\n" gives "a", "" and "b"; the last LF ends "b" without adding an entry.
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            // A CR directly followed by LF is one break; without skipping the LF it would add an
            // empty entry.
            if (c == u'\r' && i + 1 < size && text.at(i + 1) == u'\n')
                ++i;
            start = i + 1;
        }
        ++i;
    }
    // Text after the last break is the final entry; an empty text gives an empty list.
    if (start < size)
        lines.append(text.mid(start));
    return lines;
}

// The range tests read the value as unsigned, so negative values fail as well.
void CheckRange(qint32 value, quint32 last, const char* message)
{
    // A negative value such as -1 becomes 4294967295, above any last index.
    if (quint32(value) > last)
        throw TidaxError(QString::fromLatin1(message));
}

bool SameTexts(const QStringList& a, const QStringList& b)
{
    // Indexes b up to a's size, so both lists must be the same length; SameAs checks this first.
    // Entries are compared without case.
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!SameTextNoCase(a.at(i), b.at(i)))
            return false;
    return true;
}

} // namespace

TJunkFileObj::TJunkFileObj() = default;

TJunkFileObj::TJunkFileObj(const QString& vName, bool vChecked, qint32 vBacktype,
    const TDirList& vDirs, const QStringList& vDeletes, const QStringList& vProts,
    bool vDateRestrict, qint32 vDateRestrictType, TDateTime vDateData1, TDateTime vDateData2,
    bool vAgeRestrict, qint32 vAgeRestrictType, qint32 vAgeData1, qint32 vAgeData2,
    bool vSizeRestrict, qint32 vSizeRestrictType, qint32 vSizeData1, qint32 vSizeData2,
    qint32 vSizeUnit)
    : fName(vName)
    , fChecked(vChecked)
    , fBacktype(vBacktype)
    , fDirs(vDirs)
    , fDeletes(vDeletes)
    , fProts(vProts)
    , fDateRestrict(vDateRestrict)
    , fDateRestrictType(vDateRestrictType)
    , fDateData1(std::trunc(vDateData1))
    , fDateData2(std::trunc(vDateData2))
    , fAgeRestrict(vAgeRestrict)
    , fAgeRestrictType(vAgeRestrictType)
    , fAgeData1(vAgeData1)
    , fAgeData2(vAgeData2)
    , fSizeRestrict(vSizeRestrict)
    , fSizeRestrictType(vSizeRestrictType)
    , fSizeData1(vSizeData1)
    , fSizeData2(vSizeData2)
    , fSizeUnit(vSizeUnit)
{
    // For "between" and "not between" the first bound is the lower one, whether or not the
    // restriction is switched on.
    if (fDateRestrictType > 2 && fDateData1 > fDateData2)
        std::swap(fDateData1, fDateData2);
    // Comparisons 3 and 4 are "between" and "not between"; larger values are swapped too. Example:
    // ages 30 and 7 are stored as 7 and 30.
    if (fAgeRestrictType > 2 && fAgeData2 < fAgeData1)
        std::swap(fAgeData1, fAgeData2);
    if (fSizeRestrictType > 2 && fSizeData2 < fSizeData1)
        std::swap(fSizeData1, fSizeData2);
}

TJunkFileObj::TJunkFileObj(const QString& vName, bool vChecked, qint32 vBacktype,
    const QString& vDirs, const QString& vDeletes, const QString& vProts, quint32 Onlies)
    : fName(vName)
    , fChecked(vChecked)
    , fBacktype(vBacktype)
    , fDeletes(SplitLines(vDeletes))
    , fProts(SplitLines(vProts))
{
    // Example: Onlies 0b101 gives folders 0 and 2 mode 1 (folder only) and folder 1 mode 0.
    const QStringList folders = SplitLines(vDirs);
    fDirs.reserve(folders.size());
    for (qsizetype i = 0; i < folders.size(); ++i) {
        // The mask has 32 bits; folders past the 32nd search their subfolders.
        const bool folderOnly = i < 32 && ((Onlies >> i) & 1u);
        fDirs.append(TDirEntry {folders.at(i), folderOnly ? 1 : 0});
    }
}

void TJunkFileObj::SetBacktype(qint32 value)
{
    // The highest valid method is one less than the number of clean-up methods.
    CheckRange(value, quint32(kCleanupMethods.size() - 1), "Invalid backup type");
    fBacktype = value;
}

void TJunkFileObj::SetDateRestrictType(qint32 value)
{
    CheckRange(value, 4, "Invalid date restriction");
    fDateRestrictType = value;
}

void TJunkFileObj::SetAgeRestrictType(qint32 value)
{
    CheckRange(value, 4, "Invalid age restriction");
    fAgeRestrictType = value;
}

void TJunkFileObj::SetSizeRestrictType(qint32 value)
{
    CheckRange(value, 4, "Invalid size restriction");
    fSizeRestrictType = value;
}

void TJunkFileObj::SetSizeUnit(qint32 value)
{
    CheckRange(value, 2, "Invalid Size unit");
    fSizeUnit = value;
}

bool TJunkFileObj::SameAs(const TJunkFileObj& TJ) const
{
    // Name and enabled flag are not compared. The scalar fields are checked first because they
    // cost least.
    if (fBacktype != TJ.fBacktype)
        return false;
    if (fDateRestrict != TJ.fDateRestrict || fDateRestrictType != TJ.fDateRestrictType
        || fDateData1 != TJ.fDateData1 || fDateData2 != TJ.fDateData2)
        return false;
    if (fAgeRestrict != TJ.fAgeRestrict || fAgeRestrictType != TJ.fAgeRestrictType
        || fAgeData1 != TJ.fAgeData1 || fAgeData2 != TJ.fAgeData2)
        return false;
    if (fSizeRestrict != TJ.fSizeRestrict || fSizeRestrictType != TJ.fSizeRestrictType
        || fSizeData1 != TJ.fSizeData1 || fSizeData2 != TJ.fSizeData2 || fSizeUnit != TJ.fSizeUnit)
        return false;
    // Sizes are checked before the texts because SameTexts and the folder loop index both lists by
    // this object's size.
    if (fProts.size() != TJ.fProts.size() || fDirs.size() != TJ.fDirs.size()
        || fDeletes.size() != TJ.fDeletes.size())
        return false;
    if (!SameTexts(fProts, TJ.fProts) || !SameTexts(fDeletes, TJ.fDeletes))
        return false;
    for (qsizetype i = 0; i < fDirs.size(); ++i) {
        const TDirEntry& mine = fDirs.at(i);
        const TDirEntry& theirs = TJ.fDirs.at(i);
        // Folder text ignores case, but modes must be equal as numbers, so 0 and an out-of-range
        // mode differ even though both search subfolders.
        if (!SameTextNoCase(mine.Folder, theirs.Folder) || mine.Mode != theirs.Mode)
            return false;
    }
    return true;
}

bool MeansAllLocalDrives(const TDirList& dirs)
{
    // The prefix test is case-sensitive; an empty list also means every local drive.
    return dirs.isEmpty()
        || (dirs.size() == 1 && dirs.first().Folder.startsWith(u"Local drives ("));
}
