/*
 * Holds the window-free checks of the two file specification dialogs. One shared helper filters
 * out the characters a box refuses. SpecAdvice picks the first advice that applies to a
 * name.extension spec, and NameAdvice and InitialDirFromSetting handle full Windows paths.
 */
#include "app/core/SpecRules.h"

namespace {

QString Without(const QString& text, bool (*refused)(QChar))
{
    QString cleaned;
    cleaned.reserve(text.size());
    for (QChar c : text) {
        if (!refused(c))
            cleaned.append(c);
    }
    return cleaned;
}

} // namespace

bool IsRefusedInSpec(QChar c)
{
    return QStringView(u"\"/:<>\\|").contains(c);
}

QString CleanSpecText(const QString& text)
{
    return Without(text, IsRefusedInSpec);
}

QString SpecAdvice(const QString& spec)
{
    // The last period splits name from extension, so "a.b.txt" gives the name "a.b" and the
    // extension "txt". A spec without a period has no extension at all.
    const qsizetype dot = spec.lastIndexOf(QLatin1Char('.'));
    const QString name = dot < 0 ? spec : spec.left(dot);
    const QString extension = dot < 0 ? QString() : spec.mid(dot + 1);
    const QLatin1Char star('*');
    const QLatin1Char question('?');

    // The checks run in order and the first that applies wins. "*.*" gives the all-files warning,
    // while "*.txt" passes every earlier check, reaches the wildcard check and gets no advice.
    if (name.isEmpty())
        return QStringLiteral("Must enter filename");
    if (dot < 0)
        return QStringLiteral("Must enter extension (or period)");
    if (extension.isEmpty())
        return QStringLiteral("Note: Only matches files with no extension");
    if (extension.size() > 3)
        return QStringLiteral("Note: Extension longer than 3 letters");
    if (name == QLatin1String("*") && extension == QLatin1String("*"))
        return QStringLiteral("Warning: Matches all files!");
    if (name.contains(star) && extension.contains(star))
        return QStringLiteral("Warning: * in both name and extension");
    if (name.contains(star) || name.contains(question) || extension.contains(star)
        || extension.contains(question))
        return QString();
    return QStringLiteral("Note: Matches exact filename only");
}

bool SpecAllowsOk(const QString& spec)
{
    // The first period must not be the first character: ".txt" and "abc" keep OK disabled, while
    // "a.txt" and "a." allow it.
    return spec.indexOf(QLatin1Char('.')) > 0;
}

bool IsRefusedInName(QChar c)
{
    return QStringView(u"\"*<>?|").contains(c);
}

QString CleanNameText(const QString& text)
{
    return Without(text, IsRefusedInName);
}

bool NameIsFullPath(const QString& path)
{
    // The ":\" must start at the second character, so "C:\x" is a full path but "dir\C:\x" is not.
    return path.indexOf(QLatin1String(":\\")) == 1;
}

QString NameAdvice(const QString& path, bool fileExists)
{
    if (!NameIsFullPath(path))
        return QStringLiteral("Enter full path");
    return fileExists ? QStringLiteral("File exists") : QStringLiteral("File does not exist");
}

QString InitialDirFromSetting(const QString& stored, const QString& programFolder)
{
    QString folder = stored.isEmpty() ? programFolder : stored;
    if (folder.isEmpty())
        return folder;
    // The backslash is added first so that "C:" and "C:\" both end as the root "C:\", while
    // "D:\Data" becomes "D:\Data\" (size 8) and is chopped back to "D:\Data".
    if (!folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('\\');
    // "C:\" stays a root; every other folder loses its closing backslash.
    if (folder.size() > 3 || folder.indexOf(QLatin1String(":\\")) != 1)
        folder.chop(1);
    return folder;
}
