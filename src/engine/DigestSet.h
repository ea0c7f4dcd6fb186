#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <array>
#include <vector>

// A set of byte strings that keeps a 64-bit digest of each instead of the string: a test run
// that records millions of files holds about 12 bytes per file, not its path. Two different
// strings are taken for one with a chance of about n^2 / 2^65: for two million files, one run in
// ten million would show one file as a duplicate in its test log.
class TDigestSet {
public:
    // True when the bytes were not in the set yet (and are now).
    bool Insert(QByteArrayView bytes);
    void Clear();
    qsizetype Size() const { return fSize; }

private:
    // Open addressing, never 0 in a used slot. The digests are spread over segments by their
    // top bits, each grown on its own by half when four fifths full: a growing set holds an old
    // and a new copy of one small segment at a time, never of the whole table.
    using TSegment = std::vector<quint64>;
    static constexpr int kSegmentBits = 8;

    static void Grow(TSegment& segment);
    static bool Place(TSegment& segment, quint64 digest);

    std::array<TSegment, size_t(1) << kSegmentBits> fSegments;
    std::array<qsizetype, size_t(1) << kSegmentBits> fCounts {};
    qsizetype fSize = 0;
};
