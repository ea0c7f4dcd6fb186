#include "gui/FormPlacement.h"

#include "common/IniFile.h"
#include "common/Placement.h"
#include "common/specialfolders.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

namespace {

TRect32 ToRect32(const QRect& rect)
{
    return {rect.x(), rect.y(), rect.x() + rect.width(), rect.y() + rect.height()};
}

// The section name: the window's object name ("TypeWiz"); a window without one is named after
// its class without the leading T, which gives the same names.
QString ComponentName(const QWidget* form)
{
    if (!form->objectName().isEmpty())
        return form->objectName();
    QString name = QString::fromLatin1(form->metaObject()->className());
    if (name.size() > 1 && name.startsWith(QLatin1Char('T')))
        name.remove(0, 1);
    return name;
}

// The record as Windows would report it. The rectangle is the widget's geometry (without the
// frame), the one setGeometry takes back, so saving and restoring never drifts. Minimised and
// maximised positions are unknown to Qt and written as for a window never in those states.
TWindowPlacement CurrentPlacement(const QWidget* form)
{
    TWindowPlacement placement;
    placement.Flags = 0;
    placement.ShowCmd = SW_SHOWNORMAL;
    placement.MinPosition = {-1, -1};
    placement.MaxPosition = {-1, -1};
    QRect normal = form->geometry();
    if (form->isMinimized() || form->isMaximized() || form->isFullScreen()) {
        if (!form->normalGeometry().isEmpty())
            normal = form->normalGeometry();
        placement.ShowCmd = form->isMinimized() ? SW_SHOWMINIMIZED
            : form->isMaximized()               ? SW_SHOWMAXIMIZED
                                                : SW_SHOWNORMAL;
    }
    placement.NormalPosition = ToRect32(normal);
    return placement;
}

} // namespace

void RestorePlacement(QWidget* form, bool withSize)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect workArea = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), form->size());
    const TIniFile ini(SettingsFilePath());
    const TWindowPlacement placement
        = RestoredPlacement(ToRect32(workArea), ToRect32(form->geometry()), CurrentPlacement(form),
            ReadPlacement(ini, ComponentName(form)), withSize);
    const TRect32& rect = placement.NormalPosition;
    // setGeometry for both: move() would place the frame, not the rectangle that was saved.
    form->setGeometry(rect.Left, rect.Top, rect.Width(), rect.Height());
}

void SavePlacement(QWidget* form, bool withSize)
{
    TIniFile ini(SettingsFilePath());
    WritePlacement(ini, ComponentName(form), CurrentPlacement(form), withSize);
}

bool HasSavedSize(const QWidget* form)
{
    const TSavedPlacement saved = ReadPlacement(TIniFile(SettingsFilePath()), ComponentName(form));
    return saved.Right && saved.Bottom;
}
