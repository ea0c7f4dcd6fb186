#include "common/VersionRecord.h"

#include "platform/FileVersion.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

constexpr int PartsOffset = TVersionRecord::MarkerSize;
constexpr int FlagsOffset = PartsOffset + 8;
constexpr int CheckOffset = FlagsOffset + 4;

// Tells a real record from a chance occurrence of the marker.
constexpr quint32 CheckWord(const TVersionFacts& facts)
{
    quint32 check = 0x7E1DA5C0u;
    check ^= facts.Parts[0] | (quint32(facts.Parts[1]) << 16);
    check = (check << 7) | (check >> 25);
    check ^= facts.Parts[2] | (quint32(facts.Parts[3]) << 16);
    check = (check << 7) | (check >> 25);
    return check ^ facts.Flags;
}

constexpr void Put16(unsigned char* at, quint16 value)
{
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}

constexpr void Put32(unsigned char* at, quint32 value)
{
    Put16(at, static_cast<quint16>(value));
    Put16(at + 2, static_cast<quint16>(value >> 16));
}

constexpr quint16 Get16(const unsigned char* at)
{
    return static_cast<quint16>(at[0] | (at[1] << 8));
}

constexpr quint32 Get32(const unsigned char* at)
{
    return Get16(at) | (quint32(Get16(at + 2)) << 16);
}

constexpr void FillValues(unsigned char* bytes, const TVersionFacts& facts)
{
    for (int i = 0; i < 4; ++i)
        Put16(bytes + PartsOffset + 2 * i, facts.Parts[i]);
    Put32(bytes + FlagsOffset, facts.Flags);
    Put32(bytes + CheckOffset, CheckWord(facts));
}

// Evaluated by the compiler only, so the marker text exists nowhere in the program but inside
// the record itself, and a scan of the executable finds exactly one.
consteval TVersionRecord BuildOwnRecord()
{
    TVersionRecord record {};
    const char marker[] = "<TidaxVersion-1>";
    static_assert(sizeof(marker) - 1 == TVersionRecord::MarkerSize);
    for (int i = 0; i < TVersionRecord::MarkerSize; ++i)
        record.Bytes[i] = static_cast<unsigned char>(marker[i]);
    TVersionFacts facts;
    facts.Parts
        = {TIDAX_VERSION_MAJOR, TIDAX_VERSION_MINOR, TIDAX_VERSION_PATCH, TIDAX_VERSION_BUILD};
    facts.Flags = TIDAX_PRERELEASE ? VersionFlagPreRelease : 0;
    FillValues(record.Bytes, facts);
    return record;
}

std::optional<TVersionFacts> DecodeAt(const char* at)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(at);
    TVersionFacts facts;
    for (int i = 0; i < 4; ++i)
        facts.Parts[i] = Get16(bytes + PartsOffset + 2 * i);
    facts.Flags = Get32(bytes + FlagsOffset);
    if (Get32(bytes + CheckOffset) != CheckWord(facts))
        return std::nullopt;
    return facts;
}

} // namespace

// External linkage and not const: the compiler must read the marker from the record at run time
// instead of copying it as a constant into the code that scans for it.
constinit TVersionRecord tidaxOwnVersionRecord = BuildOwnRecord();

quint16 TVersionRecord::Part(int index) const
{
    return Get16(Bytes + PartsOffset + 2 * index);
}

quint32 TVersionRecord::Flags() const
{
    return Get32(Bytes + FlagsOffset);
}

const TVersionRecord& OwnVersionRecord()
{
    return tidaxOwnVersionRecord;
}

QByteArray VersionRecordBytes(const TVersionFacts& facts)
{
    QByteArray bytes(TVersionRecord::Size, '\0');
    auto* data = reinterpret_cast<unsigned char*>(bytes.data());
    std::memcpy(data, tidaxOwnVersionRecord.Bytes, TVersionRecord::MarkerSize);
    FillValues(data, facts);
    return bytes;
}

std::optional<TVersionFacts> ReadVersionRecord(const QString& hostPath)
{
    // Where the system keeps version resources, the file's own resource is its version.
    if (const std::optional<THostFileVersion> resource = HostFileVersion(hostPath))
        return TVersionFacts {resource->Parts, resource->Flags};
    QFile file(hostPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const char* marker = reinterpret_cast<const char*>(tidaxOwnVersionRecord.Bytes);
    const auto searcher
        = std::boyer_moore_horspool_searcher(marker, marker + TVersionRecord::MarkerSize);

    constexpr qint64 ChunkSize = 1 << 20;
    QByteArray window;
    for (;;) {
        const QByteArray chunk = file.read(ChunkSize);
        if (chunk.isEmpty())
            return std::nullopt;
        window += chunk;
        const bool atEnd = file.atEnd();
        const char* begin = window.constData();
        const char* end = begin + window.size();
        const char* searchFrom = begin;
        qsizetype keepFrom = std::max<qsizetype>(0, window.size() - (TVersionRecord::Size - 1));
        for (;;) {
            const char* found = std::search(searchFrom, end, searcher);
            if (found == end)
                break;
            if (end - found < TVersionRecord::Size) {
                // The rest of this record is in the next chunk.
                keepFrom = std::min<qsizetype>(keepFrom, found - begin);
                break;
            }
            if (const std::optional<TVersionFacts> facts = DecodeAt(found))
                return facts;
            searchFrom = found + 1;
        }
        if (atEnd)
            return std::nullopt;
        window = window.mid(keepFrom);
    }
}
