#pragma once

#include "platform/FileTime.h"

#include <QChar>
#include <QList>
#include <QString>

// The looks a description uses; the font face is always the view's own.
enum class TRunStyle {
    Title, // bold
    Name, // bold and underlined
    Heading, // italic
    Plain, // regular
    Value, // bold
};

// One stretch of a description: its text in one style and size, followed by a number of line
// breaks in that same style and size.
struct TDescriptionRun {
    TRunStyle Style = TRunStyle::Plain;
    int PointSize = 10;
    QString Text;
    int LineBreaks = 0;

    bool Bold() const
    {
        return Style == TRunStyle::Title || Style == TRunStyle::Name || Style == TRunStyle::Value;
    }
    bool Italic() const { return Style == TRunStyle::Heading; }
    bool Underline() const { return Style == TRunStyle::Name; }

    bool operator==(const TDescriptionRun&) const = default;
};

// A junk file type described in formatted words (TJunkFileObj::REDisplay), free of any widget
// so that the windows and the command line show the same text.
struct TDescription {
    QList<TDescriptionRun> Runs;

    bool operator==(const TDescription&) const = default;
};

// The description's text without formatting, each line break written as lineBreak.
QString PlainText(const TDescription& description, const QString& lineBreak = QStringLiteral("\n"));

// "Local drives (C:,D:)": the local fixed drives as found on first use; the same text for the
// rest of the run.
QString LocalDrivesLabel();

// The user's date separator, read from the locale on first use and kept for the run.
QChar UserDateSeparator();
// A date as month, day and four-digit year ("1/5/2012" with the separator "/"); the time of day
// is not shown. "?" for a value that is no calendar date.
QString DescriptionDate(TDateTime value, QChar separator);
