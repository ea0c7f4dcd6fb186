#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Takes one entry of the protect list: a file specification (advised as in TSpecForm) or the
// full Windows path of one file, typed or chosen in an open-file dialog.
class TNameForm : public QDialog {
    Q_OBJECT

public:
    // Asks the user for an existing file, starting in the given host folder; returns its host
    // path, or "" when the user cancels. Tests put their own in place of the open-file dialog.
    using TFileChooser = std::function<QString(QWidget* parent, const QString& hostFolder)>;

    explicit TNameForm(QWidget* parent = nullptr);
    ~TNameForm() override;

    // Puts an entry into the box of its kind: a full path when it holds a colon.
    void SetSpec(const QString& S);
    // The entry of the selected kind, after the dialog ended with OK.
    QString GetSpec() const;

    void ebSpecChange();
    void ebNameChange();
    void rbSpecClick();
    void ebSpecEnter();
    void ebNameEnter();
    void btnBrowseClick();

    // The open-file dialog's initial folder, a Windows path ("C:\Temp", or a root "C:\").
    QString InitialDir() const { return fInitialDir; }

    QString IniName;
    TFileChooser OpenDialog1;

    QRadioButton* rbSpec;
    QLineEdit* ebSpec;
    QRadioButton* rbName;
    QPushButton* btnBrowse;
    QLineEdit* ebName;
    QLabel* lblStat;
    QPushButton* btnOK;
    QPushButton* btnCancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void UpdateOk();

    QString fInitialDir;
};

// The open-file dialog of TNameForm: "Choose file to protect", every file, the file must exist.
QString ChooseFileToProtect(QWidget* parent, const QString& hostFolder);
