#pragma once

#include <QChar>
#include <QString>

// Rules of the two file specification dialogs that need no window: which characters a box
// refuses, how a typed or pasted text is cleaned, the advice line and when OK may be pressed.

// A file specification (name.extension with the wildcards * and ?) refuses " / : < > \ |.
bool IsRefusedInSpec(QChar c);
QString CleanSpecText(const QString& text);
// The advice for a cleaned specification; "" when there is nothing to say.
QString SpecAdvice(const QString& spec);
// At least one character before the first period.
bool SpecAllowsOk(const QString& spec);

// A full file path refuses " * < > ? |; colons and backslashes are part of it.
bool IsRefusedInName(QChar c);
QString CleanNameText(const QString& text);
// True when the path begins with a drive letter, a colon and a backslash (C:\...).
bool NameIsFullPath(const QString& path);
// "Enter full path", "File exists" or "File does not exist"; fileExists is asked only for a
// full path.
QString NameAdvice(const QString& path, bool fileExists);

// The initial folder of the open-file dialog from the stored setting: the program's folder when
// the setting is empty, kept without a trailing backslash except for a drive root (C:\).
QString InitialDirFromSetting(const QString& stored, const QString& programFolder);
