#pragma once

#include <QLocale>
#include <QString>
#include <QtGlobal>

// The local fixed drives in letter order, each as letter + afterLetter + afterEach, with the
// last afterEach removed: (":", ",") gives "C:,H:". Drives that duplicate another (substitutes,
// repeated serial numbers) are left out. Safe on any thread.
QString GetFixedDrives(const QString& afterLetter, const QString& afterEach);

// "9,998 bytes", "9.76 KB", "1,024.00 MB", "9.76 GB" with the user's separators.
QString FormatSize(qint64 bytes);
// The same with the separators of the given locale.
QString FormatSize(qint64 bytes, const QLocale& locale);

// The file version of the named file (a host path, or a Windows path on a mapped drive) as
// "a.b.c.d"; "" when it carries no version record,
// "-1" when it does not exist.
QString FileVersionText(const QString& fileName);
// True when the named file's version record marks a pre-release build.
bool IsPreRelease(const QString& fileName);

// The platform family flag, fixed once at start; true on this host (the NT family).
bool PlatformIsNT();
