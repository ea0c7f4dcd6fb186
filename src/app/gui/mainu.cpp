#include "app/gui/mainu.h"

TNorvikForm::TNorvikForm(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("NorvikForm"));
    setWindowTitle(QStringLiteral("Tidax 2013 for Windows XP/Vista/ 7 (x64)"));
    resize(640, 480);
}
