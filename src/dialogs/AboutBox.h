#pragma once

#include <QDialog>
#include <QIcon>
#include <QString>

class QLabel;
class QPushButton;

// What the about box tells of the program's own executable.
struct TProgramVersion {
    QString Text; // "a.b.c.d", or "" without version information
    bool PreRelease = false;
};

// Read from the running executable's version record on the first call and kept for the rest
// of the run; call it once at start so that a later file change cannot alter the answer.
const TProgramVersion& ProgramVersion();

// The about box's version line for the application title vTitle and the version facts.
QString AboutVersionLine(const QString& vTitle, const TProgramVersion& vVersion);

// The program's logo: the about box's picture, and the windows' icon.
QIcon TidaxLogoIcon();

// Program name, version, build date and copyright line. Opening it sets the application title
// to "Tidax 2013" for the rest of the run.
class TAboutForm : public QDialog {
    Q_OBJECT

public:
    explicit TAboutForm(QWidget* parent = nullptr);
    // With the given version facts in place of the executable's.
    TAboutForm(const TProgramVersion& vVersion, QWidget* parent = nullptr);

    QLabel* img1;
    QLabel* lblVersion;
    QLabel* lblBuilt;
    QLabel* lblCopyright;
    QPushButton* btnAboutOK;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate(const TProgramVersion& vVersion);
};
