#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <vector>

// A set of byte strings that keeps a 128-bit digest of each instead of the string: a test run
// that records millions of files holds 16 bytes per file, not its path. Two different strings
// are taken for one with a chance of about n^2 / 2^129, far below any real run's reach.
class TDigestSet {
public:
    // True when the bytes were not in the set yet (and are now).
    bool Insert(QByteArrayView bytes);
    void Clear();
    qsizetype Size() const { return fSize; }

private:
    struct TDigest {
        quint64 High = 0;
        quint64 Low = 0; // never 0 in a used slot
    };
    void Grow();
    bool Place(const TDigest& digest);

    std::vector<TDigest> fSlots; // open addressing, a power of two in size
    qsizetype fSize = 0;
};
