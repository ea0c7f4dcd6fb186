#pragma once

#include <QJsonObject>
#include <QString>

// Texts for the terminal: the program's CR LF line ends become LF; written in the locale's
// character set and flushed at once.
void PrintOut(const QString& text);
void PrintErr(const QString& text);
// The text followed by one line end.
void PrintOutLine(const QString& text);
void PrintErrLine(const QString& text);

// One JSON document on standard output, in UTF-8 whatever the locale, with a final line end.
void PrintJson(const QJsonObject& json);

// True when standard error is a terminal, so progress lines may be redrawn there.
bool ErrIsTerminal();
