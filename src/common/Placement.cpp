/*
 * Saves and restores a window's placement record in the INI section "<name> Settings".
 * WritePlacement stores each field as a decimal key; ReadPlacement reads them back as optionals;
 * RestoredPlacement lays those over a position centred on the work area and over the window's
 * current record. ShowCmd is written but not read back, and the restored record is always hidden.
 */
#include "common/Placement.h"

#include "common/IniFile.h"

#include <algorithm>
#include <limits>

namespace {

std::optional<qint32> ReadKey(const TIniFile& ini, const QString& section, const char* key)
{
    // Reads the text and parses it here instead of calling ReadInteger, so a missing or
    // non-integer key stays empty rather than taking a default.
    return ParseProfileInteger(ini.ReadString(section, QLatin1String(key), QString()));
}

} // namespace

QString PlacementSection(const QString& componentName)
{
    return componentName + QStringLiteral(" Settings");
}

TSavedPlacement ReadPlacement(const TIniFile& ini, const QString& componentName)
{
    const QString section = PlacementSection(componentName);
    TSavedPlacement saved;
    saved.Left = ReadKey(ini, section, "Left");
    saved.Top = ReadKey(ini, section, "Top");
    saved.Right = ReadKey(ini, section, "Right");
    saved.Bottom = ReadKey(ini, section, "Bottom");
    saved.MinX = ReadKey(ini, section, "MinX");
    saved.MinY = ReadKey(ini, section, "MinY");
    saved.MaxX = ReadKey(ini, section, "MaxX");
    saved.MaxY = ReadKey(ini, section, "MaxY");
    saved.Flags = ReadKey(ini, section, "flags");
    return saved;
}

void WritePlacement(
    TIniFile& ini, const QString& componentName, const TWindowPlacement& placement, bool withSize)
{
    const QString section = PlacementSection(componentName);
    const auto write = [&](const char* key, qint32 value) {
        ini.WriteInteger(section, QLatin1String(key), value);
    };
    write("Left", placement.NormalPosition.Left);
    write("Top", placement.NormalPosition.Top);
    if (withSize) {
        write("Right", placement.NormalPosition.Right);
        write("Bottom", placement.NormalPosition.Bottom);
    }
    write("MinX", placement.MinPosition.X);
    write("MinY", placement.MinPosition.Y);
    write("MaxX", placement.MaxPosition.X);
    write("MaxY", placement.MaxPosition.Y);
    write("ShowCmd", static_cast<qint32>(placement.ShowCmd));
    write("flags", static_cast<qint32>(placement.Flags));
}

TWindowPlacement RestoredPlacement(const TRect32& workArea, const TRect32& designRect,
    const TWindowPlacement& current, const TSavedPlacement& saved, bool withSize)
{
    // Worked out in 64 bits: values from an edited file may lie anywhere in the 32-bit range.
    const qint64 width = qint64(designRect.Right) - designRect.Left;
    const qint64 height = qint64(designRect.Bottom) - designRect.Top;
    // Integer division truncates toward zero, also for a window larger than the work area.
    const qint64 centredLeft = workArea.Left + (qint64(workArea.Right) - workArea.Left - width) / 2;
    const qint64 centredTop = workArea.Top + (qint64(workArea.Bottom) - workArea.Top - height) / 2;

    qint64 left = saved.Left ? *saved.Left : centredLeft;
    qint64 top = saved.Top ? *saved.Top : centredTop;
    // Without size, only the saved origin is used and the design size fixes the extent.
    qint64 right = left + width;
    qint64 bottom = top + height;
    // An edited or damaged file must not give a window of no size, which the user could never
    // see or reach again: such an extent falls back to the design size.
    const auto keepExtent = [&] {
        if (right <= left)
            right = left + width;
        if (bottom <= top)
            bottom = top + height;
    };
    if (withSize) {
        // The saved right and bottom edges, else the centred ones, so a saved size replaces the
        // design size.
        right = saved.Right ? *saved.Right : centredLeft + width;
        bottom = saved.Bottom ? *saved.Bottom : centredTop + height;
        keepExtent();
        // A window past the right or bottom edge moves back by the overflow and keeps its size:
        // right 2000 on a work area ending at 1920 shifts both left and right by 80.
        if (right > workArea.Right) {
            left -= right - workArea.Right;
            right = workArea.Right;
        }
        if (bottom > workArea.Bottom) {
            top -= bottom - workArea.Bottom;
            bottom = workArea.Bottom;
        }
        // Pulling the origin back to 0 shrinks a window larger than the work area. Example: left
        // 100, right 2500, work area 0..1920 gives left -480, right 1920, then left 0, leaving a
        // width of 1920.
        if (left < 0)
            left = 0;
        if (top < 0)
            top = 0;
        // Checked again, since pinning left or top to 0 can pass a right or bottom edge that lay
        // at or below 0.
        keepExtent();
    }

    // Values beyond the 32-bit range are held at its limits instead of wrapping.
    const auto clamp32 = [](qint64 value) {
        return static_cast<qint32>(std::clamp<qint64>(
            value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
    };
    TWindowPlacement placement = current;
    placement.NormalPosition = {clamp32(left), clamp32(top), clamp32(right), clamp32(bottom)};
    placement.MinPosition.X = saved.MinX.value_or(current.MinPosition.X);
    placement.MinPosition.Y = saved.MinY.value_or(current.MinPosition.Y);
    placement.MaxPosition.X = saved.MaxX.value_or(current.MaxPosition.X);
    placement.MaxPosition.Y = saved.MaxY.value_or(current.MaxPosition.Y);
    // The window is still hidden; whoever opens it shows it.
    placement.ShowCmd = SW_HIDE;
    // A flags key read as signed is taken back bit for bit as unsigned.
    placement.Flags = saved.Flags ? static_cast<quint32>(*saved.Flags) : current.Flags;
    return placement;
}
