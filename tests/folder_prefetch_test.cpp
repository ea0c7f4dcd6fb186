#include "engine/JunkDelThread.h"
#include "model/norvikObjs.h"
#include "platform/DirectorySearch.h"
#include "platform/FolderPrefetch.h"
#include "platform/NamedEvent.h"
#include "support/MappedDrives.h"
#include "support/ProcessCensus.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QPointer>

#include <gtest/gtest.h>

#include <optional>
#include <random>

namespace {

// Reader threads of any prefetch alive in this process, found by their name: other threads (a
// finished worker still leaving, the runtime's own) come and go as they please.
int ReaderThreads()
{
    return ThreadsNamed(TFolderPrefetch::kReaderThreadName);
}

// Readers for searches within a scope, reading ahead on this warm cache as on a cold disk; the
// default comes back afterwards.
struct TReadersForSearches {
    explicit TReadersForSearches(int readers)
        : fPrevious(TFolderPrefetch::DefaultReaders())
    {
        TFolderPrefetch::SetDefaultReaders(readers);
        TFolderPrefetch::SetEvenWhenWarm(true);
    }
    ~TReadersForSearches()
    {
        TFolderPrefetch::SetDefaultReaders(fPrevious);
        TFolderPrefetch::SetEvenWhenWarm(false);
    }
    int fPrevious;
};

// A tree with the shapes that order a walk: wide and empty folders, a chain deeper than the
// readers look ahead, junk and other files at every level, the holding folder at the root and
// the program's own folder somewhere below.
void MakeTree(const MappedDrives& drives)
{
    std::mt19937 random(15);
    std::vector<QString> folders {u"C:\\Tree"_qs};
    for (int made = 1; made < 400; ++made) {
        const QString& parent = folders[random() % folders.size()];
        folders.push_back(
            QStringLiteral("%1\\%2d%3").arg(parent, QChar(u'a' + int(random() % 26))).arg(made));
        drives.MakeFolder(folders.back());
    }
    QString chain = u"C:\\Tree\\chain"_qs;
    for (int level = 0; level < 30; ++level) {
        chain += QStringLiteral("\\c%1").arg(level);
        folders.push_back(chain);
        drives.MakeFolder(chain);
    }
    const QStringList names {u"x.tmp"_qs, u"Y.TMP"_qs, u"~a"_qs, u"keep.txt"_qs, u"b.tmp"_qs};
    for (size_t i = 0; i < folders.size(); ++i) {
        for (int file = 0; file < int(random() % 4); ++file)
            drives.MakeFile(folders[i] + u'\\' + names[int(random() % names.size())], qint64(i));
    }
    drives.MakeFile(u"C:\\Tidax$$$.$$$\\held.tmp"_qs, 1);
    drives.MakeFile(u"C:\\Tree\\mine\\own.tmp"_qs, 1);
    drives.MakeFile(u"C:\\Tree\\mine\\deeper\\own.tmp"_qs, 1);
}

struct TSeen {
    QStringList Actions;
    QString Report;
    bool Done = false;
    bool Stopped = false;
    QPointer<QObject> Worker;
};

// Runs one search of *.tmp and ~* over the whole of C: and waits for its worker to be gone.
TSeen Search(TEventHandle stop = CreateNamedEvent(QString()), int stopAfter = -1)
{
    TJunkFileObj TJ;
    TJ.SetDirs({{u"C:\\"_qs, 0}});
    TJ.SetDeletes({u"*.tmp"_qs, u"~*"_qs});
    auto seen = std::make_shared<TSeen>();
    TJ.ActOnFiles(
        [seen, stop, stopAfter](const QString& S, qint64 fSize) {
            seen->Actions.append(QStringLiteral("%1 %2").arg(S).arg(fSize));
            if (seen->Actions.size() == stopAfter)
                stop->Set();
        },
        [seen](qint64 vSizDel, qint32 vNumDir, qint32 vNumDel, qint32 vNumRes, qint32 vNumProt) {
            seen->Report = QStringLiteral("%1 %2 %3 %4 %5")
                               .arg(vSizDel)
                               .arg(vNumDir)
                               .arg(vNumDel)
                               .arg(vNumRes)
                               .arg(vNumProt);
        },
        [seen](TJunkDelThread* Sender) {
            seen->Done = true;
            seen->Stopped = Sender->fStopped;
            seen->Worker = Sender;
        },
        stop, u"C:\\Tree\\mine"_qs);
    EXPECT_TRUE(WaitFor([&] { return seen->Done && seen->Worker.isNull(); }));
    return *seen;
}

} // namespace

TEST(FolderPrefetch, SearchKeepsThePlainWalksOrderAndCountsAndEndsItsReaders)
{
    MappedDrives drives({'C'});
    MakeTree(drives);
    TSeen plain;
    {
        TReadersForSearches none(0);
        plain = Search();
    }
    ASSERT_GT(plain.Actions.size(), 200);
    EXPECT_FALSE(plain.Actions.join(u'\n').contains(u"own.tmp"_qs));
    EXPECT_FALSE(plain.Actions.join(u'\n').contains(u"held.tmp"_qs));

    // The host's mount table is read, and then watched through a descriptor, on first use.
    TFolderListing().Read(u"C:"_qs);
    const int handles = OpenHandles();
    for (const int readers : {1, 2, 4}) {
        SCOPED_TRACE(readers);
        TReadersForSearches ahead(readers);
        const TSeen read = Search();
        EXPECT_EQ(read.Actions, plain.Actions);
        EXPECT_EQ(read.Report, plain.Report);
        EXPECT_EQ(OpenHandles(), handles);
        // A joined thread may still be listed for a moment after the join returns.
        EXPECT_TRUE(WaitFor([] { return ReaderThreads() == 0; }, 5000));
    }
}

TEST(FolderPrefetch, StopEndsTheSearchWithinOneEntryAndTheReadersWithIt)
{
    MappedDrives drives({'C'});
    MakeTree(drives);
    TReadersForSearches ahead(4);
    Search(); // the runtime's own handles are made by now
    // The host's mount table is read, and then watched through a descriptor, on first use.
    TFolderListing().Read(u"C:"_qs);
    const int handles = OpenHandles();

    for (const int stopAfter : {1, 7, 60}) {
        SCOPED_TRACE(stopAfter);
        const TSeen seen = Search(CreateNamedEvent(QString()), stopAfter);
        EXPECT_EQ(seen.Actions.size(), stopAfter);
        EXPECT_TRUE(seen.Report.isEmpty());
        EXPECT_TRUE(seen.Stopped);
        EXPECT_EQ(OpenHandles(), handles);
        // A joined thread may still be listed for a moment after the join returns.
        EXPECT_TRUE(WaitFor([] { return ReaderThreads() == 0; }, 5000));
    }
}

namespace {

struct TListed {
    QStringList Names;
    quint64 FolderDevice = 0;
    quint64 FolderInode = 0;
    bool operator==(const TListed&) const = default;
};

// What a walk sees of a listing: the names in order and, through a file's anchor, the folder
// it holds open.
TListed Describe(TFolderListing& listing)
{
    TListed listed;
    for (int i = 0; i < listing.Count(); ++i) {
        listed.Names.append(listing.Name(i) + (listing.IsFolder(i) ? u"\\"_qs : QString()));
        const TFileAnchor anchor = listing.Anchor(i);
        if (!anchor.IsValid())
            continue;
        quint64 device = 0;
        quint64 inode = 0;
        EXPECT_TRUE(HeldFolderIdentity(anchor.FolderFd, &device, &inode));
        EXPECT_EQ(device, anchor.FolderDevice);
        EXPECT_EQ(inode, anchor.FolderInode);
        listed.FolderDevice = anchor.FolderDevice;
        listed.FolderInode = anchor.FolderInode;
    }
    return listed;
}

// Every other subfolder, as a walk that skips some; the planner of a search does the same.
std::vector<int> EveryOtherFolder(TFolderListing& listing)
{
    std::vector<int> indices;
    for (int i = 0, folders = 0; i < listing.Count(); ++i) {
        if (listing.IsFolder(i) && folders++ % 2 == 0)
            indices.push_back(i);
    }
    return indices;
}

// Takes the announced subfolders in order, and what the readers announced below them, and
// checks each against the listing read without readers. Returns the folders taken.
int TakeAndCompare(
    TFolderPrefetch::TAnnounced& announced, TFolderListing& parent, const std::vector<int>& indices)
{
    int taken = 0;
    for (int position = 0; position < int(indices.size()); ++position) {
        TFolderListing plain;
        EXPECT_TRUE(plain.ReadSubfolder(parent, indices[size_t(position)]));
        TFolderListing ahead;
        TFolderPrefetch::TAnnounced below;
        EXPECT_TRUE(announced.Take(position, parent, ahead, &below));
        EXPECT_EQ(Describe(ahead), Describe(plain));
        EXPECT_GT(ahead.Count(), 0);
        ++taken;
        const std::vector<int> inner = EveryOtherFolder(ahead);
        if (!inner.empty()) {
            // Read ahead by a reader, or announced now as the walk does when none got there.
            EXPECT_TRUE(!below || below.Covers(inner));
            if (!below)
                below = announced.AnnounceBelow(position, ahead, inner, u"C:\\x"_qs, u"/x"_qs);
            taken += TakeAndCompare(below, ahead, inner);
        }
    }
    return taken;
}

} // namespace

TEST(FolderPrefetch, ReadersHandOverTheListingsTheWalkWouldRead)
{
    MappedDrives drives({'C'});
    for (int folder = 0; folder < 40; ++folder) {
        for (int file = 0; file < folder % 5; ++file)
            drives.MakeFile(QStringLiteral("C:\\Wide\\s%1\\f%2.tmp").arg(folder).arg(file), 1);
        for (int inner = 0; inner < 3; ++inner)
            drives.MakeFile(QStringLiteral("C:\\Wide\\s%1\\in%2\\g.tmp").arg(folder).arg(inner), 1);
    }
    // The host's mount table is read, and then watched through a descriptor, on first use.
    TFolderListing().Read(u"C:"_qs);
    const int handles = OpenHandles();
    for (const bool planned : {false, true}) {
        SCOPED_TRACE(planned);
        TFolderListing parent;
        ASSERT_TRUE(parent.Read(u"C:\\Wide"_qs));
        const std::vector<int> indices = EveryOtherFolder(parent);
        TFolderPrefetch::TPlanner planner;
        if (planned)
            planner = [](TFolderListing& listing, const QString&, const QString&) {
                return EveryOtherFolder(listing);
            };
        TFolderPrefetch prefetch(4, planner, 8, 16);
        TFolderPrefetch::TAnnounced announced
            = prefetch.Announce(parent, indices, u"C:\\Wide"_qs, u"/wide"_qs);
        ASSERT_TRUE(announced);
        EXPECT_EQ(prefetch.RunningReaders(), 4);
        EXPECT_TRUE(WaitFor([] { return ReaderThreads() == 4; }));
        EXPECT_EQ(TakeAndCompare(announced, parent, indices), 20 + 20 * 2);
    }
    EXPECT_EQ(OpenHandles(), handles);
    // A joined thread may still be listed for a moment after the join returns.
    EXPECT_TRUE(WaitFor([] { return ReaderThreads() == 0; }, 5000));
}

TEST(FolderPrefetch, FolderSwappedForALinkAfterItsParentWasListedIsNotFollowed)
{
    MappedDrives drives({'C', 'D'});
    for (int folder = 0; folder < 12; ++folder)
        drives.MakeFolder(QStringLiteral("C:\\Top\\s%1").arg(folder, 2, 10, QChar(u'0')));
    drives.MakeFile(u"D:\\Elsewhere\\precious.tmp"_qs, 1);
    TFolderListing parent;
    ASSERT_TRUE(parent.Read(u"C:\\Top"_qs));

    // The first is read by the walk itself, the later ones by readers.
    for (const int swapped : {0, 6, 11}) {
        SCOPED_TRACE(swapped);
        const QString host
            = drives.HostPath(QStringLiteral("C:\\Top\\s%1").arg(swapped, 2, 10, QChar(u'0')));
        ASSERT_TRUE(QDir().rename(host, host + u".old"_qs));
        ASSERT_TRUE(QFile::link(drives.HostPath(u"D:\\Elsewhere"_qs), host));

        TFolderPrefetch prefetch(4, {}, 16, 16);
        std::vector<int> all(size_t(parent.Count()));
        for (int i = 0; i < parent.Count(); ++i)
            all[size_t(i)] = i;
        TFolderPrefetch::TAnnounced announced = prefetch.Announce(parent, all);
        for (int position = 0; position < parent.Count(); ++position) {
            TFolderListing listing;
            const bool read = announced.Take(position, parent, listing);
            EXPECT_EQ(read, position != swapped);
            if (position == swapped) {
                EXPECT_EQ(listing.Count(), 0);
            }
        }
        ASSERT_TRUE(QFile::remove(host));
        ASSERT_TRUE(QDir().rename(host + u".old"_qs, host));
    }
}

TEST(FolderPrefetch, DroppedWithReadsLeftLeavesNoDescriptorOrThread)
{
    MappedDrives drives({'C'});
    for (int folder = 0; folder < 200; ++folder)
        drives.MakeFile(QStringLiteral("C:\\Many\\s%1\\f.tmp").arg(folder), 1);
    // The host's mount table is read, and then watched through a descriptor, on first use.
    TFolderListing().Read(u"C:"_qs);
    const int handles = OpenHandles();
    {
        TFolderListing parent;
        ASSERT_TRUE(parent.Read(u"C:\\Many"_qs));
        std::vector<int> all(size_t(parent.Count()));
        for (int i = 0; i < parent.Count(); ++i)
            all[size_t(i)] = i;
        TFolderPrefetch prefetch(3, {}, 64, 64);
        std::optional<TFolderPrefetch::TAnnounced> announced = prefetch.Announce(parent, all);
        TFolderListing first;
        ASSERT_TRUE(announced->Take(0, parent, first));
        ASSERT_TRUE(announced->Take(5, parent, first)); // those between are passed by
        // Dropped while readers hold listings read and not taken, and maybe reads in flight.
        ASSERT_TRUE(WaitFor([&] { return OpenHandles() > handles + 8; }));
    }
    EXPECT_EQ(OpenHandles(), handles);
    // A joined thread may still be listed for a moment after the join returns.
    EXPECT_TRUE(WaitFor([] { return ReaderThreads() == 0; }, 5000));
}
