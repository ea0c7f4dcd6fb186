#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <vector>

// A set of byte strings that keeps a 64-bit digest of each instead of the string: a test run
// that records millions of files holds about 10 bytes per file, not its path. Two different
// strings are taken for one with a chance of about n^2 / 2^65: for two million files, one run in
// ten million would show one file as a duplicate in its test log.
class TDigestSet {
public:
    // True when the bytes were not in the set yet (and are now).
    bool Insert(QByteArrayView bytes);
    void Clear();
    qsizetype Size() const { return fSize; }

private:
    void Grow();
    bool Place(quint64 digest);

    // Open addressing, never 0 in a used slot; grown by half when four fifths full, so a large
    // set does not double its memory at once.
    std::vector<quint64> fSlots;
    qsizetype fSize = 0;
};
