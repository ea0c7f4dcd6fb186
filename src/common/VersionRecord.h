#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

// The version record every program of the build carries in its executable, found again by
// scanning a file for its marker: 16 marker bytes, the four 16-bit version parts, a 32-bit flags
// word and a 32-bit check word, all little-endian.
struct TVersionRecord {
    static constexpr int MarkerSize = 16;
    static constexpr int Size = 32;

    unsigned char Bytes[Size];

    quint16 Part(int index) const; // 0..3, most significant first
    quint32 Flags() const;
};

// Flags bit of a pre-release build.
constexpr quint32 VersionFlagPreRelease = 0x2;

// The values a record holds.
struct TVersionFacts {
    std::array<quint16, 4> Parts {};
    quint32 Flags = 0;
};

// This build's record. Calling it keeps the record linked into the program.
const TVersionRecord& OwnVersionRecord();

// The bytes of a record with these values, for embedding in or recognising from other files.
QByteArray VersionRecordBytes(const TVersionFacts& facts);

// The version of the host file: its version resource where the system keeps one (Windows),
// else the first valid record in it, read in chunks; nothing when the file cannot be read or
// holds neither.
std::optional<TVersionFacts> ReadVersionRecord(const QString& hostPath);
