#include "platform/FolderPrefetch.h"

#include "platform/HostCalls.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>

namespace {

// Two cores keep a disk queue of three reads plus the walk's own busy on a cold cache; the
// readers sleep once they are the given number of folders ahead.
std::atomic<int> gDefaultReaders {3};
std::atomic<bool> gEvenWhenWarm {false};

// Whether the subfolder at (a, positionA) comes before the one at (b, positionB) in the walk:
// a group's key is the path of positions from the folder the walk started at, so the order of
// the walk (a folder, then everything below it, then its next sibling) is the order of the keys
// with the position appended, compared element by element, a shorter one first.
bool WalkedBefore(
    const std::vector<int>& a, int positionA, const std::vector<int>& b, int positionB)
{
    const size_t lengthA = a.size() + 1;
    const size_t lengthB = b.size() + 1;
    for (size_t i = 0; i < std::min(lengthA, lengthB); ++i) {
        const int x = i < a.size() ? a[i] : positionA;
        const int y = i < b.size() ? b[i] : positionB;
        if (x != y)
            return x < y;
    }
    return lengthA < lengthB;
}

} // namespace

struct TFolderPrefetch::TDone {
    TFolderListing Listing;
    bool Complete = false;
    // The subfolders of Listing, announced by the reader that read it.
    std::shared_ptr<TGroup> Below;
};

struct TFolderPrefetch::TGroup {
    enum TState : unsigned char { Waiting, Reading, Read, Taken };

    std::shared_ptr<const TOpenFolder> Parent;
    std::vector<int> Indices; // in the parent's listing, by position
    // The names copied when announced: readers never touch a listing the walk holds.
    std::string Names;
    std::vector<size_t> NameStarts; // one more than positions: the end of the last name
    std::vector<QString> WindowsNames;
    QString WindowsFolder; // empty: no planning below
    QString HostFolder;
    std::vector<int> Key; // the group's place in the walk's order
    std::vector<TState> States;
    std::unordered_map<int, std::unique_ptr<TDone>> Done;
    // No position before it is Waiting for a reader. On a warm cache the first subfolder is
    // left to the walk, which needs it as soon as it is done with this folder's files: a reader
    // would make the walk wait on a hand-over for a read it does as fast itself.
    int NextToStart = 1;
    int Consumed = 0; // the walk has passed every position before it
    bool Left = false;

    int Size() const { return int(Indices.size()); }
    std::string_view Name(int position) const
    {
        const size_t start = NameStarts[size_t(position)];
        return std::string_view(Names).substr(start, NameStarts[size_t(position) + 1] - start);
    }
};

int TFolderPrefetch::DefaultReaders()
{
    return gDefaultReaders.load(std::memory_order_relaxed);
}

void TFolderPrefetch::SetDefaultReaders(int readers)
{
    gDefaultReaders.store(std::clamp(readers, 0, 4), std::memory_order_relaxed);
}

TFolderPrefetch::TFolderPrefetch(int readers, TPlanner planner, int aheadPerFolder, int aheadInAll)
    : fReaders(std::clamp(readers, 0, 4))
    , fPlanner(std::move(planner))
    , fAheadPerFolder(std::max(aheadPerFolder, 1))
    , fAheadInAll(std::max(aheadInAll, 1))
{
}

TFolderPrefetch::~TFolderPrefetch()
{
    {
        std::lock_guard guard(fLock);
        fCancel.store(true);
    }
    fReadersWake.notify_all();
    for (std::thread& reader : fThreads)
        reader.join();
}

int TFolderPrefetch::RunningReaders() const
{
    std::lock_guard guard(fLock);
    return int(fThreads.size());
}

std::shared_ptr<TFolderPrefetch::TGroup> TFolderPrefetch::MakeGroup(const TFolderListing& parent,
    const std::vector<int>& indices, const QString& windowsFolder, const QString& hostFolder,
    std::vector<int> key)
{
    std::shared_ptr<const TOpenFolder> open = parent.ShareOpenFolder();
    if (!open)
        return nullptr;
    auto group = std::make_shared<TGroup>();
    group->Parent = std::move(open);
    group->Indices = indices;
    group->NameStarts.reserve(indices.size() + 1);
    if (!windowsFolder.isEmpty() && fPlanner)
        group->WindowsNames.reserve(indices.size());
    for (const int index : indices) {
        group->NameStarts.push_back(group->Names.size());
        group->Names.append(parent.HostName(index));
        if (!windowsFolder.isEmpty() && fPlanner)
            group->WindowsNames.push_back(parent.Name(index));
    }
    group->NameStarts.push_back(group->Names.size());
    if (!group->WindowsNames.empty()) {
        group->WindowsFolder = windowsFolder;
        group->HostFolder = hostFolder;
    }
    group->Key = std::move(key);
    group->States.assign(indices.size(), TGroup::Waiting);
    if (ReadsAreSlow())
        group->NextToStart = 0;
    return group;
}

TFolderPrefetch::TAnnounced TFolderPrefetch::Announce(const TFolderListing& parent,
    const std::vector<int>& indices, const QString& windowsFolder, const QString& hostFolder)
{
    if (fReaders == 0 || indices.empty())
        return {};
    const int start = fStarts++;
    return Register(MakeGroup(parent, indices, windowsFolder, hostFolder, {start}));
}

TFolderPrefetch::TAnnounced TFolderPrefetch::Register(std::shared_ptr<TGroup> group)
{
    TAnnounced announced;
    if (!group)
        return announced;
    if (fThreads.empty())
        StartReaders();
    bool wake;
    {
        std::lock_guard guard(fLock);
        fGroups.push_back(group);
        wake = fIdleReaders > 0 && BatchWaitingLocked();
    }
    // One reader; it wakes the next if it leaves enough to do.
    if (wake)
        fReadersWake.notify_one();
    announced.fOwner = this;
    announced.fGroup = std::move(group);
    return announced;
}

void TFolderPrefetch::StartReaders()
{
    // Fewer readers than asked, or none, only means the walk reads more folders itself.
    std::lock_guard guard(fLock);
    for (int i = 0; i < fReaders; ++i) {
        try {
            fThreads.emplace_back([this] { ReaderLoop(); });
        } catch (const std::system_error&) {
            break;
        }
    }
}

bool TFolderPrefetch::BatchWaitingLocked() const
{
    const int room = fAheadInAll - fInFlight - fReady;
    const int batch = std::min(ReadsAreSlow() ? 1 : kWakeBatch, room);
    if (batch <= 0)
        return false;
    int waiting = 0;
    for (const std::shared_ptr<TGroup>& held : fGroups) {
        const TGroup& group = *held;
        for (int p = group.NextToStart; p < group.Size() && p < group.Consumed + fAheadPerFolder;
             ++p) {
            if (group.States[size_t(p)] == TGroup::Waiting && ++waiting >= batch)
                return true;
        }
    }
    return false;
}

TFolderPrefetch::TReadClock::TReadClock(TFolderPrefetch& owner)
    : fOwner(owner)
    , fStart(std::chrono::steady_clock::now())
{
}

TFolderPrefetch::TReadClock::~TReadClock()
{
    const auto took = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now() - fStart);
    // A running average over the last few dozen reads: one slow read on a warm cache (the
    // thread was preempted) does not make the readers eager, a cold disk does within a few
    // dozen folders. Once eager, the prefetch stays so: folders read fast on a cold disk are
    // those a read nearby brought in, and the next ones are not.
    const qint64 average = fOwner.fReadNanoseconds.load(std::memory_order_relaxed);
    const qint64 updated = average + (qint64(took.count()) - average) / 32;
    fOwner.fReadNanoseconds.store(updated, std::memory_order_relaxed);
    if (updated > kSlowReadNanoseconds)
        fOwner.fSlow.store(true, std::memory_order_relaxed);
}

bool TFolderPrefetch::ReadsAreSlow() const
{
    return gEvenWhenWarm.load(std::memory_order_relaxed) || fSlow.load(std::memory_order_relaxed);
}

void TFolderPrefetch::SetEvenWhenWarm(bool always)
{
    gEvenWhenWarm.store(always, std::memory_order_relaxed);
}

TFolderPrefetch::TPick TFolderPrefetch::PickLocked()
{
    if (fInFlight + fReady >= fAheadInAll)
        return {};
    TPick best;
    for (const std::shared_ptr<TGroup>& held : fGroups) {
        TGroup& group = *held;
        const int size = group.Size();
        while (
            group.NextToStart < size && group.States[size_t(group.NextToStart)] != TGroup::Waiting)
            ++group.NextToStart;
        if (group.NextToStart >= size || group.NextToStart >= group.Consumed + fAheadPerFolder)
            continue;
        if (!best.Group
            || WalkedBefore(group.Key, group.NextToStart, best.Group->Key, best.Position)) {
            best.Group = held;
            best.Position = group.NextToStart;
        }
    }
    if (best.Group)
        ++best.Group->NextToStart;
    return best;
}

void TFolderPrefetch::ReaderLoop()
{
    NameThisThread(kReaderThreadName);
    std::unique_lock lock(fLock);
    while (!fCancel.load()) {
        TPick pick = PickLocked();
        if (!pick.Group) {
            ++fIdleReaders;
            fReadersWake.wait(lock);
            --fIdleReaders;
            continue;
        }
        TGroup& group = *pick.Group;
        const int position = pick.Position;
        group.States[size_t(position)] = TGroup::Reading;
        ++fInFlight;
        const bool more = fIdleReaders > 0 && BatchWaitingLocked();
        lock.unlock();
        if (more)
            fReadersWake.notify_one();

        auto done = std::make_unique<TDone>();
        {
            const TReadClock clock(*this);
            done->Complete
                = done->Listing.ReadSubfolder(*group.Parent, group.Name(position), &fCancel);
        }
        // What the walk will enter below this folder, so readers need not wait for the walk
        // to get here before they read on.
        if (done->Complete && !group.WindowsFolder.isEmpty() && !fCancel.load()) {
            try {
                const QString& name = group.WindowsNames[size_t(position)];
                const QString windowsFolder = group.WindowsFolder + u'\\' + name;
                QString hostFolder = group.HostFolder;
                if (!hostFolder.endsWith(u'/'))
                    hostFolder += u'/';
                hostFolder += name;
                const std::vector<int> indices = fPlanner(done->Listing, windowsFolder, hostFolder);
                if (!indices.empty()) {
                    std::vector<int> key = group.Key;
                    key.push_back(position);
                    done->Below = MakeGroup(
                        done->Listing, indices, windowsFolder, hostFolder, std::move(key));
                }
            } catch (...) {
                // Nothing announced below: the walk announces it when it gets there.
                done->Below.reset();
            }
        }

        lock.lock();
        --fInFlight;
        if (group.Left || fCancel.load()) {
            group.States[size_t(position)] = TGroup::Taken;
            // Closing the folders and giving the buffers back need not hold up the others.
            lock.unlock();
            done.reset();
            pick.Group.reset();
            lock.lock();
            continue;
        }
        if (done->Below)
            fGroups.push_back(done->Below);
        group.Done.emplace(position, std::move(done));
        group.States[size_t(position)] = TGroup::Read;
        ++fReady;
        if (fWalkWaiting)
            fWalkWake.notify_one();
    }
}

void TFolderPrefetch::DropLocked(TGroup& group, std::vector<std::unique_ptr<TDone>>& dropped)
{
    if (group.Left)
        return;
    group.Left = true;
    const auto it = std::find_if(fGroups.rbegin(), fGroups.rend(),
        [&](const std::shared_ptr<TGroup>& held) { return held.get() == &group; });
    if (it != fGroups.rend())
        fGroups.erase(std::next(it).base());
    for (auto& [position, done] : group.Done) {
        if (done->Below)
            DropLocked(*done->Below, dropped);
        dropped.push_back(std::move(done));
        --fReady;
    }
    group.Done.clear();
}

void TFolderPrefetch::Leave(TGroup& group)
{
    std::vector<std::unique_ptr<TDone>> dropped;
    bool wake;
    {
        std::lock_guard guard(fLock);
        DropLocked(group, dropped);
        // Only listings dropped make room; most folders are left with all of theirs taken.
        wake = !dropped.empty() && fIdleReaders > 0 && BatchWaitingLocked();
    }
    if (wake)
        fReadersWake.notify_one();
}

TFolderPrefetch::TAnnounced::~TAnnounced()
{
    if (fGroup)
        fOwner->Leave(*fGroup);
}

TFolderPrefetch::TAnnounced::TAnnounced(TAnnounced&& other) noexcept
    : fOwner(std::exchange(other.fOwner, nullptr))
    , fGroup(std::move(other.fGroup))
{
}

TFolderPrefetch::TAnnounced& TFolderPrefetch::TAnnounced::operator=(TAnnounced&& other) noexcept
{
    if (this != &other) {
        if (fGroup)
            fOwner->Leave(*fGroup);
        fOwner = std::exchange(other.fOwner, nullptr);
        fGroup = std::move(other.fGroup);
    }
    return *this;
}

bool TFolderPrefetch::TAnnounced::Covers(const std::vector<int>& indices) const
{
    return fGroup && fGroup->Indices == indices;
}

TFolderPrefetch::TAnnounced TFolderPrefetch::TAnnounced::AnnounceBelow(int position,
    const TFolderListing& listing, const std::vector<int>& indices, const QString& windowsFolder,
    const QString& hostFolder)
{
    if (!fGroup || fOwner->fReaders == 0 || indices.empty())
        return {};
    std::vector<int> key = fGroup->Key;
    key.push_back(position);
    return fOwner->Register(
        fOwner->MakeGroup(listing, indices, windowsFolder, hostFolder, std::move(key)));
}

bool TFolderPrefetch::TAnnounced::Take(
    int position, const TFolderListing& parent, TFolderListing& listing, TAnnounced* below)
{
    if (!fGroup || position < 0 || position >= fGroup->Size())
        return false;
    TFolderPrefetch& owner = *fOwner;
    TGroup& group = *fGroup;
    const int index = group.Indices[size_t(position)];
    std::unique_ptr<TDone> done;
    bool wake;
    {
        std::unique_lock lock(owner.fLock);
        group.Consumed = std::max(group.Consumed, position + 1);
        TGroup::TState& state = group.States[size_t(position)];
        if (state == TGroup::Reading) {
            // A reader is at it: waiting is no longer than reading it here would take.
            owner.fWalkWaiting = true;
            owner.fWalkWake.wait(lock, [&] { return state != TGroup::Reading; });
            owner.fWalkWaiting = false;
        }
        if (state == TGroup::Read) {
            auto found = group.Done.find(position);
            done = std::move(found->second);
            group.Done.erase(found);
            --owner.fReady;
        }
        state = TGroup::Taken;
        wake = owner.fIdleReaders > 0 && owner.BatchWaitingLocked();
    }
    if (wake)
        owner.fReadersWake.notify_one();
    if (done && done->Below) {
        TAnnounced announced;
        announced.fOwner = &owner;
        announced.fGroup = std::move(done->Below);
        // Not wanted: dropping it takes it and all below it out of the order.
        if (below)
            *below = std::move(announced);
    }
    if (done && done->Complete) {
        // The empty listing goes with `done`, its buffers to be used again.
        std::swap(listing, done->Listing);
        return true;
    }
    // Not begun by a reader, or the reader could not read it: the walk reads it as it would
    // have without readers.
    const TReadClock clock(owner);
    return listing.ReadSubfolder(parent, index);
}
