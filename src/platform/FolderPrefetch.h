#pragma once

#include "platform/DirectorySearch.h"

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Reads ahead, on a few threads of its own, the folders a depth-first walk will enter next, so
// that on a cold disk several folder reads are queued while the walk works through the one in
// hand. The walk still takes the listings one by one in its own order; each is the listing it
// would have read itself (opened by name from the parent's open folder, no link followed), and
// no folder is read twice: a subfolder no reader has begun is read by the walk when it gets there.
//
// The walk announces the subfolders of each folder it lists; a reader that has read one of them
// announces that one's subfolders in turn, chosen by the walk's own rule (the planner), so the
// readers get deeper than the walk's own position. They read in the walk's order: the folder the
// walk will need soonest first. Bounded: a fixed number of readers, started at the first
// announcement; at most a few subfolders of each folder, and a fixed number in all, read and not
// yet taken. Dropping the prefetch cancels the reads in flight and waits for its readers.
class TFolderPrefetch {
    struct TGroup;

public:
    // Which entries of a listing the walk will enter as subfolders, in order, given the folder's
    // Windows path and its host path as the walk builds them; it may also ask the listing for
    // the entries the walk will need details of. Called on reader threads with a listing no one
    // else holds yet: it must only read shared state. Leaving out an entry the walk enters costs
    // only speed.
    using TPlanner = std::function<std::vector<int>(
        TFolderListing& listing, const QString& windowsFolder, const QString& hostFolder)>;

    // The subfolders of one listing announced, in the order the walk will enter them. While this
    // lives, readers may read them; dropping it drops what was read and not taken.
    class TAnnounced {
    public:
        TAnnounced() = default;
        ~TAnnounced();
        TAnnounced(TAnnounced&& other) noexcept;
        TAnnounced& operator=(TAnnounced&& other) noexcept;

        // False when nothing is read ahead for this folder.
        explicit operator bool() const { return fGroup != nullptr; }
        // Whether these are exactly the entries at `indices` of their listing.
        bool Covers(const std::vector<int>& indices) const;
        // Fills `listing` with the subfolder announced at `position`: the reader's listing, or
        // read here from `parent`, the listing the subfolders were announced from, when no reader
        // has begun it. Returns what TFolderListing::ReadSubfolder returns. When the reader also
        // announced the subfolders of what it read, `below` gets them.
        bool Take(int position, const TFolderListing& parent, TFolderListing& listing,
            TAnnounced* below = nullptr);
        // Announces the subfolders of `listing`, taken at `position`, at its place in the order.
        TAnnounced AnnounceBelow(int position, const TFolderListing& listing,
            const std::vector<int>& indices, const QString& windowsFolder,
            const QString& hostFolder);

    private:
        friend class TFolderPrefetch;
        TFolderPrefetch* fOwner = nullptr;
        std::shared_ptr<TGroup> fGroup;
    };

    // Readers as chosen for searches, 0 for none (the walk reads every folder itself).
    static int DefaultReaders();
    static void SetDefaultReaders(int readers);
    // Reads ahead as on a cold disk whatever the reads take: for tests on small, warm trees.
    static void SetEvenWhenWarm(bool always);

    explicit TFolderPrefetch(int readers = DefaultReaders(), TPlanner planner = {},
        int aheadPerFolder = 8, int aheadInAll = 64);
    ~TFolderPrefetch();
    TFolderPrefetch(const TFolderPrefetch&) = delete;
    TFolderPrefetch& operator=(const TFolderPrefetch&) = delete;

    // Announces the subfolders at `indices` of `parent` (entries IsFolder reports, in the order
    // the walk will enter them), a folder the walk starts at. Nothing is read ahead (an empty
    // result) without readers, without indices, or when the parent holds no open folder. On the
    // walk's thread.
    TAnnounced Announce(const TFolderListing& parent, const std::vector<int>& indices,
        const QString& windowsFolder = QString(), const QString& hostFolder = QString());

    // Readers this prefetch starts when it is first given work.
    int Readers() const { return fReaders; }
    // Whether announcing is worth it: there are readers and folder reads wait for the disk. A
    // warm cache reads a folder about as fast as a hand-over to another thread costs.
    bool Wanted() const { return fReaders > 0 && ReadsAreSlow(); }

    // Adds the time from its making to its end to the running average of folder reads, which
    // tells a cold disk from a warm cache; the walk times its own reads with it.
    class TReadClock {
    public:
        explicit TReadClock(TFolderPrefetch& owner);
        ~TReadClock();
        TReadClock(const TReadClock&) = delete;
        TReadClock& operator=(const TReadClock&) = delete;

    private:
        TFolderPrefetch& fOwner;
        std::chrono::steady_clock::time_point fStart;
    };
    // Reader threads running now.
    int RunningReaders() const;
    // What the readers are called among the process's threads (top, a debugger, /proc).
    static constexpr const char* kReaderThreadName = "folder reader";

private:
    struct TDone;
    struct TPick {
        std::shared_ptr<TGroup> Group;
        int Position = -1;
    };

    std::shared_ptr<TGroup> MakeGroup(const TFolderListing& parent, const std::vector<int>& indices,
        const QString& windowsFolder, const QString& hostFolder, std::vector<int> key);
    TAnnounced Register(std::shared_ptr<TGroup> group);
    void StartReaders();
    void ReaderLoop();
    // The next subfolder a reader should read, or none; with fLock held.
    TPick PickLocked();
    // Whether enough subfolders wait for a reader to be worth waking one; with fLock held. On a
    // warm cache a read costs about what a waking costs, so readers are woken for batches only
    // and the walk reads the first subfolder of each folder and the rest of small ones itself;
    // when reads wait for the disk every read handed to a reader is worth it.
    bool BatchWaitingLocked() const;
    static constexpr int kWakeBatch = 4;
    // Reads taking longer than this on average wait for the disk: a folder of ordinary size is
    // read from the cache in a few tens of microseconds.
    static constexpr qint64 kSlowReadNanoseconds = 100'000;
    bool ReadsAreSlow() const;
    void Leave(TGroup& group);
    // Takes the group and every group announced below its read listings out of the order, their
    // listings into `dropped`; with fLock held.
    void DropLocked(TGroup& group, std::vector<std::unique_ptr<TDone>>& dropped);

    const int fReaders;
    const TPlanner fPlanner;
    const int fAheadPerFolder;
    const int fAheadInAll;

    mutable std::mutex fLock;
    std::condition_variable fReadersWake;
    std::condition_variable fWalkWake;
    // Announced folders not left yet.
    std::vector<std::shared_ptr<TGroup>> fGroups;
    int fStarts = 0; // folders the walk started at, for their place in the order
    int fInFlight = 0; // being read by a reader
    int fReady = 0; // read and not yet taken
    int fIdleReaders = 0;
    bool fWalkWaiting = false;
    std::atomic<bool> fCancel {false};
    std::atomic<qint64> fReadNanoseconds {0};
    std::atomic<bool> fSlow {false};
    std::vector<std::thread> fThreads;
};
