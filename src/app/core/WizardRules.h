#pragma once

#include <QChar>
#include <QDate>
#include <QString>
#include <QtGlobal>

// Rules of the junk file type wizard that need no window: when its buttons are enabled, when the
// restrictions it shows are complete, and how the size boxes read their text.

// Page indexes of the wizard.
enum TWizardPage : int {
    wpName = 0,
    wpDirectories = 1,
    wpDeletes = 2,
    wpProtects = 3,
    wpSummary = 4,
    wpCounts = 5,
};

// What the restrictions area of the Deletes page shows; -1 marks a list without a selection.
struct TRestrictionState {
    bool DateChecked = false;
    bool DateSelected = true; // "date" chosen
    bool AgeSelected = false; // "age" chosen
    int DateType = -1; // the one comparison list of the date and age restriction
    QDate Date1;
    QDate Date2;
    int Age1 = -1;
    int Age2 = -1;
    bool SizeChecked = false;
    int SizeType = -1;
    int SizeUnit = -1;
    QString Size1;
    QString Size2;
};

// Comparisons 3 and 4 ("between", "not between") take a second bound.
inline bool TakesSecondBound(int comparison)
{
    return comparison == 3 || comparison == 4;
}

// True when the restrictions are complete. Only the Deletes page looks at them; on every other
// page the check passes.
bool RestrictionsOK(int page, const TRestrictionState& state);

// A size text that is a whole number from 0 to 2147483647, written in digits only.
bool IsSizeNumber(const QString& text);
// The size a box stands for: 0 when empty or when it does not fit a 32-bit signed integer.
qint32 SizeValue(const QString& text);
// The text with every character but the digits 0 to 9 removed.
QString DigitsOnly(const QString& text);
// A typed character a size box accepts: a control character or a digit.
bool SizeBoxAcceptsKey(QChar c);

struct TWizardButtons {
    bool Back = false;
    bool Next = false;
    bool Finish = false;

    bool operator==(const TWizardButtons&) const = default;
};

// Which of Back, Next and Finish are enabled. A name of spaces counts as a name.
TWizardButtons WizardButtons(int page, const QString& name, bool restrictionsOK, int deletesCount);

// A folder row that stands for all local fixed drives: its caption begins with "Local drives (",
// same letter case.
bool IsAllLocalDrivesCaption(const QString& caption);
// A folder text that is blank: nothing left without the characters up to code 32 at its ends.
bool IsBlankFolderText(const QString& text);
// The "Selection" text of a folder row: the mode's caption, "" for any mode but 0 to 2.
QString SelectionText(qint32 mode);
