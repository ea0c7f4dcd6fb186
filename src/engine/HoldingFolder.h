#pragma once

#include <QLatin1StringView>
#include <QString>

// The folder at the root of each drive that the holding-folder method moves files into, keeping
// their folder paths below it. The search never enters it at a drive root.
inline constexpr QLatin1StringView kHoldingFolderName {"Tidax$$$.$$$"};

// Where a file (a Windows path, drive letter and colon first) goes in its drive's holding
// folder: C:\Temp\a.tmp -> C:\Tidax$$$.$$$\Temp\a.tmp.
inline QString HoldingPathFor(const QString& windowsPath)
{
    return windowsPath.left(2) + u'\\' + kHoldingFolderName + windowsPath.mid(2);
}
