#include "engine/DigestSet.h"

#include <QHashFunctions>

namespace {

constexpr size_t kSeed = 0x9E3779B97F4A7C15ULL;

__extension__ using TWide = unsigned __int128;

// A slot in a segment of `size` for a digest whose top bits chose the segment: the bits below
// those are spread over the whole segment without a division.
size_t SlotOf(quint64 digest, int segmentBits, size_t size)
{
    return size_t(TWide(digest << segmentBits) * size >> 64);
}

} // namespace

bool TDigestSet::Insert(QByteArrayView bytes)
{
    // The length goes into the seed: Qt's hash of a short byte string does not tell trailing
    // zero bytes apart.
    quint64 digest = quint64(qHash(bytes, kSeed ^ (size_t(bytes.size()) * 0xFF51AFD7ED558CCDULL)));
    if (digest == 0)
        digest = 1;
    const size_t which = size_t(digest >> (64 - kSegmentBits));
    TSegment& segment = fSegments[which];
    if ((fCounts[which] + 1) * 5 > qsizetype(segment.size()) * 4)
        Grow(segment);
    if (!Place(segment, digest))
        return false;
    ++fCounts[which];
    ++fSize;
    return true;
}

void TDigestSet::Clear()
{
    for (TSegment& segment : fSegments) {
        segment.clear();
        segment.shrink_to_fit();
    }
    fCounts.fill(0);
    fSize = 0;
}

void TDigestSet::Grow(TSegment& segment)
{
    TSegment old = std::move(segment);
    segment.assign(old.empty() ? 16 : old.size() + old.size() / 2, 0);
    for (const quint64 digest : old) {
        if (digest != 0)
            Place(segment, digest);
    }
}

bool TDigestSet::Place(TSegment& segment, quint64 digest)
{
    const size_t size = segment.size();
    for (size_t at = SlotOf(digest, kSegmentBits, size);; at = at + 1 == size ? 0 : at + 1) {
        quint64& slot = segment[at];
        if (slot == 0) {
            slot = digest;
            return true;
        }
        if (slot == digest)
            return false;
    }
}
