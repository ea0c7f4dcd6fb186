#pragma once

#include <QString>

#include <functional>

class QWidget;

// One message to the user: every message box and message dialog of the program goes through
// ShowMessage, so that tests can answer them and help can be attached in one place.
struct TMessage {
    enum TIcon { Information, Question, Error, Warning };
    enum TButton { OK = 0x1, Yes = 0x2, No = 0x4 };

    QString Text;
    TIcon Icon = Information;
    int Buttons = OK; // TButton flags
    int HelpTopic = 0; // > 0: the dialog offers Help for this topic when help exists
    QString Title = QStringLiteral("Tidax 2013");
};

// Shows the message modally, owned by owner, and returns the button chosen (TMessage::OK, Yes
// or No; closing the box counts as No when there is one, else OK).
int ShowMessage(QWidget* owner, const TMessage& message);

// Tests answer messages instead of a user: the answerer sees each message and returns the
// button. An empty answerer brings the real dialogs back.
using TMessageAnswerer = std::function<int(const TMessage& message)>;
void SetMessageAnswerer(TMessageAnswerer answerer);

// Opens the program's help at a topic; installed by the help window. Without one, messages
// show no Help button.
using THelpTopicHandler = std::function<void(QWidget* owner, int topic)>;
void SetHelpTopicHandler(THelpTopicHandler handler);
bool HelpAvailable();
void ShowHelpTopic(QWidget* owner, int topic);
