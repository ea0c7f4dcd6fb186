/*
 * Routes every message box through one function: ShowMessage first hands the message to an
 * installed answerer, and only without one builds a QMessageBox from the message's icon, buttons
 * and help topic. The answerer and the help handler each live in a function-local static, set by
 * SetMessageAnswerer and SetHelpTopicHandler; an empty std::function means none is installed. The
 * Help button calls back into ShowHelpTopic, so a message offers Help only once a handler has been
 * set.
 */
#include "gui/MessageDialog.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

TMessageAnswerer& Answerer()
{
    static TMessageAnswerer answerer;
    return answerer;
}

THelpTopicHandler& HelpHandler()
{
    static THelpTopicHandler handler;
    return handler;
}

// Each listed enum value maps to its box icon; Information breaks out of the switch and takes the
// same return as any value outside the enum.
QMessageBox::Icon BoxIcon(TMessage::TIcon icon)
{
    switch (icon) {
    case TMessage::Question:
        return QMessageBox::Question;
    case TMessage::Error:
        return QMessageBox::Critical;
    case TMessage::Warning:
        return QMessageBox::Warning;
    case TMessage::Information:
        break;
    }
    return QMessageBox::Information;
}

// The texts use CR LF line ends; a Qt label wants LF only.
QString DisplayText(const QString& text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

} // namespace

void SetMessageAnswerer(TMessageAnswerer answerer)
{
    Answerer() = std::move(answerer);
}

void SetHelpTopicHandler(THelpTopicHandler handler)
{
    HelpHandler() = std::move(handler);
}

bool HelpAvailable()
{
    return bool(HelpHandler());
}

void ShowHelpTopic(QWidget* owner, int topic)
{
    if (HelpHandler())
        HelpHandler()(owner, topic);
}

int ShowMessage(QWidget* owner, const TMessage& message)
{
    if (Answerer())
        return Answerer()(message);

    QMessageBox box(BoxIcon(message.Icon), message.Title, DisplayText(message.Text),
        QMessageBox::NoButton, owner);
    // Plain text keeps characters that look like markup in a message shown as written.
    box.setTextFormat(Qt::PlainText);
    QAbstractButton* okButton = nullptr;
    QAbstractButton* yesButton = nullptr;
    QAbstractButton* noButton = nullptr;
    if (message.Buttons & TMessage::Yes)
        yesButton = box.addButton(QMessageBox::Yes);
    if (message.Buttons & TMessage::No)
        noButton = box.addButton(QMessageBox::No);
    // OK appears when asked for and also when neither Yes nor No was requested, so a Buttons of 0
    // still gives one button; Buttons = No alone shows No only.
    if (message.Buttons & TMessage::OK || (!yesButton && !noButton))
        okButton = box.addButton(QMessageBox::Ok);
    if (message.HelpTopic > 0 && HelpAvailable()) {
        // Help opens the topic and leaves the message open, as a message dialog's Help does.
        QPushButton* help = box.addButton(QMessageBox::Help);
        // Dropping the box's own connections to the button leaves the lambda as its only reaction,
        // so a click does not end exec().
        help->disconnect();
        QObject::connect(help, &QPushButton::clicked, &box,
            [&box, topic = message.HelpTopic] { ShowHelpTopic(&box, topic); });
    }
    // Yes is the preferred default, else OK; with No alone both are null and no default button is
    // set.
    box.setDefaultButton(qobject_cast<QPushButton*>(yesButton ? yesButton : okButton));
    box.setEscapeButton(noButton ? noButton : okButton);
    box.exec();
    const QAbstractButton* chosen = box.clickedButton();
    if (chosen && chosen == yesButton)
        return TMessage::Yes;
    if (chosen && chosen == okButton)
        return TMessage::OK;
    // A click on No, Escape and closing the box all end here, giving No when the box has No and OK
    // otherwise.
    return noButton ? int(TMessage::No) : int(TMessage::OK);
}
