#include "engine/DigestSet.h"

#include <QHashFunctions>

namespace {

// Two independent seeds give two independent 64-bit hashes of the same bytes.
constexpr size_t kHighSeed = 0x9E3779B97F4A7C15ULL;
constexpr size_t kLowSeed = 0xC2B2AE3D27D4EB4FULL;

} // namespace

bool TDigestSet::Insert(QByteArrayView bytes)
{
    // The length goes into the seeds: Qt's hash of a short byte string does not tell trailing
    // zero bytes apart.
    const size_t length = size_t(bytes.size()) * 0xFF51AFD7ED558CCDULL;
    TDigest digest {
        quint64(qHash(bytes, kHighSeed ^ length)), quint64(qHash(bytes, kLowSeed + length))};
    if (digest.Low == 0)
        digest.Low = 1;
    // At most three quarters full, so a probe ends soon at an empty slot.
    if ((fSize + 1) * 4 > qsizetype(fSlots.size()) * 3)
        Grow();
    if (!Place(digest))
        return false;
    ++fSize;
    return true;
}

void TDigestSet::Clear()
{
    fSlots.clear();
    fSlots.shrink_to_fit();
    fSize = 0;
}

void TDigestSet::Grow()
{
    std::vector<TDigest> old = std::move(fSlots);
    fSlots.assign(old.empty() ? 1024 : old.size() * 2, TDigest {});
    for (const TDigest& digest : old) {
        if (digest.Low != 0)
            Place(digest);
    }
}

bool TDigestSet::Place(const TDigest& digest)
{
    const size_t mask = fSlots.size() - 1;
    for (size_t at = size_t(digest.High) & mask;; at = (at + 1) & mask) {
        TDigest& slot = fSlots[at];
        if (slot.Low == 0) {
            slot = digest;
            return true;
        }
        if (slot.High == digest.High && slot.Low == digest.Low)
            return false;
    }
}
