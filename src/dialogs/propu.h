#pragma once

#include <QDialog>

class QPushButton;
class QTextEdit;
class QWidget;
class TJunkFileObj;

// Shows the description of one junk file type. The text can be typed over, but what the user
// types is thrown away with the window.
class TPropForm : public QDialog {
    Q_OBJECT

public:
    // Placed where it was last closed, at the same size (section "PropForm Settings").
    explicit TPropForm(QWidget* parent = nullptr);
    ~TPropForm() override;

    // Writes the type's description into the view; the type stays the caller's.
    void SetFromObj(const TJunkFileObj& TJ);

    QWidget* Panel1;
    QPushButton* btnOK;
    QTextEdit* reProps;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The user has sized the view before; the saved size wins over the text's.
    bool fSizeSaved = false;
};
