#include "engine/DigestSet.h"

#include <QHashFunctions>

namespace {

constexpr size_t kSeed = 0x9E3779B97F4A7C15ULL;

// A slot for a digest in a table of `size`, spread over the whole table without a division.
size_t SlotOf(quint64 digest, size_t size)
{
    return size_t((unsigned __int128)digest * size >> 64);
}

} // namespace

bool TDigestSet::Insert(QByteArrayView bytes)
{
    // The length goes into the seed: Qt's hash of a short byte string does not tell trailing
    // zero bytes apart.
    quint64 digest = quint64(qHash(bytes, kSeed ^ (size_t(bytes.size()) * 0xFF51AFD7ED558CCDULL)));
    if (digest == 0)
        digest = 1;
    if ((fSize + 1) * 5 > qsizetype(fSlots.size()) * 4)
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
    std::vector<quint64> old = std::move(fSlots);
    fSlots.assign(old.empty() ? 1024 : old.size() + old.size() / 2, 0);
    for (const quint64 digest : old) {
        if (digest != 0)
            Place(digest);
    }
}

bool TDigestSet::Place(quint64 digest)
{
    const size_t size = fSlots.size();
    for (size_t at = SlotOf(digest, size);; at = at + 1 == size ? 0 : at + 1) {
        quint64& slot = fSlots[at];
        if (slot == 0) {
            slot = digest;
            return true;
        }
        if (slot == digest)
            return false;
    }
}
