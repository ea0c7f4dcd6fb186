#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

class TIniFile;

struct TPoint32 {
    qint32 X = 0;
    qint32 Y = 0;
    friend bool operator==(const TPoint32&, const TPoint32&) = default;
};

// Edges as Windows keeps them: right and bottom lie one past the last pixel, so
// width = Right - Left.
struct TRect32 {
    qint32 Left = 0;
    qint32 Top = 0;
    qint32 Right = 0;
    qint32 Bottom = 0;

    qint32 Width() const { return Right - Left; }
    qint32 Height() const { return Bottom - Top; }
    friend bool operator==(const TRect32&, const TRect32&) = default;
};

// What is saved per window: the fields of the Windows window-placement record (44 bytes).
struct TWindowPlacement {
    quint32 Length = 44;
    quint32 Flags = 0;
    quint32 ShowCmd = 0;
    TPoint32 MinPosition;
    TPoint32 MaxPosition;
    TRect32 NormalPosition;
    friend bool operator==(const TWindowPlacement&, const TWindowPlacement&) = default;
};
static_assert(sizeof(TWindowPlacement) == 44);

constexpr quint32 SW_HIDE = 0;
constexpr quint32 SW_SHOWNORMAL = 1;
constexpr quint32 SW_SHOWMINIMIZED = 2;
constexpr quint32 SW_SHOWMAXIMIZED = 3;

// The values found in a window's section; a key that is missing or not an integer is empty.
struct TSavedPlacement {
    std::optional<qint32> Left, Top, Right, Bottom;
    std::optional<qint32> MinX, MinY, MaxX, MaxY;
    std::optional<qint32> Flags;
};

// "<componentName> Settings".
QString PlacementSection(const QString& componentName);

// Reads the keys of the window's section ("ShowCmd" is never read back).
TSavedPlacement ReadPlacement(const TIniFile& ini, const QString& componentName);
// Writes the keys in their fixed order: Left, Top, [Right, Bottom,] MinX, MinY, MaxX, MaxY,
// ShowCmd, flags. Throws TidaxError when the file refuses a write; keys already written stay.
void WritePlacement(
    TIniFile& ini, const QString& componentName, const TWindowPlacement& placement, bool withSize);

// The record a window gets back when it is restored: centred on the work area at its design
// size by default, the saved values over that, kept on the work area only when saved with size.
// designRect gives the window's size before the restore; current is its record at that moment.
TWindowPlacement RestoredPlacement(const TRect32& workArea, const TRect32& designRect,
    const TWindowPlacement& current, const TSavedPlacement& saved, bool withSize);
