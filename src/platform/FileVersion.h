#pragma once

#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

// The version resource an executable carries where the host keeps such resources: its four
// 16-bit file version parts, most significant first, and its file flags (0x2: a pre-release).
struct THostFileVersion {
    std::array<quint16, 4> Parts {};
    quint32 Flags = 0;
};

// The file's version resource (GetFileVersionInfo on Windows); nothing when the file has none
// or the host keeps none (Linux, where programs carry the build's own version record instead).
std::optional<THostFileVersion> HostFileVersion(const QString& hostPath);
