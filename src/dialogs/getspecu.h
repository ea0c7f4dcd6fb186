#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// Takes one file specification to process (name.extension with the wildcards * and ?), with an
// advice line while the user types and OK only for a usable specification.
class TSpecForm : public QDialog {
    Q_OBJECT

public:
    explicit TSpecForm(QWidget* parent = nullptr);
    ~TSpecForm() override;

    // Puts an entry into the box (cleaned and advised at once); call before the dialog is shown.
    void SetSpec(const QString& S);
    // The entry, after the dialog ended with OK.
    QString GetSpec() const;

    void ebSpecChange();

    QLineEdit* ebSpec;
    QLabel* lblStat;
    QPushButton* btnOK;
    QPushButton* btnCancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
