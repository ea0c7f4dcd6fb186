#pragma once

#include <QListWidget>

// The main window's list of junk file types. It tells the window when a mouse button is released
// over it and where each row's check box is, so a click on a box can select its row as well.
class TJunkListView : public QListWidget {
    Q_OBJECT

public:
    using QListWidget::QListWidget;

    // Where the row's check box is drawn, in viewport coordinates; empty for a row out of range.
    QRect CheckBoxRect(int row) const;

signals:
    // After the list has handled the release (the box may have been toggled), with the position
    // in viewport coordinates.
    void MouseUp(const QPoint& position);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};
