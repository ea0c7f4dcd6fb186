#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;
class QWidget;

// The found-files viewer: the paths of a list file, one per line, under a bar with "Done".
// Created for one modal showing; keeps its position (not its size) in the settings file.
class TFoundForm : public QDialog {
    Q_OBJECT

public:
    explicit TFoundForm(QWidget* parent = nullptr);
    ~TFoundForm() override;

    QListWidget* ListBox1;
    QWidget* Panel1;
    QPushButton* btnOK;

    // Fills the list from the text file at the host path fName (a byte-order mark selects UTF-8
    // or UTF-16, else the locale's character set) and titles the window after Capn. Throws
    // TidaxError when the file cannot be read; the window is then not to be shown.
    void SetData(const QString& fName, const QString& Capn);

    // The width in pixels of the widest item, the list's horizontal scrolling extent.
    int HorizontalExtent() const { return fExtent; }

public slots:
    // Escape ends the viewer as "Done" does: it is the default and the cancel button.
    void reject() override;

private:
    int fExtent = 0;
};

// The lines of a list file's bytes: a UTF-8 or UTF-16 byte-order mark selects that encoding,
// other bytes are read in the locale's character set. Lines end at CR LF, LF or CR; a line end
// at the very end makes no empty last line.
QStringList ListFileLines(const QByteArray& bytes);
