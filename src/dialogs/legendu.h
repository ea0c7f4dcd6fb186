#pragma once

#include <QDialog>

class QPushButton;
class QTreeWidget;

// The small always-on-top window that explains the picker's five folder icons.
class TLegendForm : public QDialog {
    Q_OBJECT

public:
    explicit TLegendForm(QWidget* parent = nullptr);
    ~TLegendForm() override;

    QTreeWidget* tvLegend;
    QPushButton* btnOK;

    void tvLegendChange();
    void btnOKClick();

signals:
    // Shown or hidden, so that the picker's "Legend" command can show its check mark.
    void VisibilityChanged(bool visible);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
};
