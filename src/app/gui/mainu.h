#pragma once

#include <QMainWindow>

// The main window: the list of junk file types and the commands that act on it.
class TNorvikForm : public QMainWindow {
    Q_OBJECT

public:
    explicit TNorvikForm(QWidget* parent = nullptr);
};
