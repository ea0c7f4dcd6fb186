#include "engine/JunkDelThread.h"

#include "common/allfuncs.h"
#include "engine/FileInHand.h"
#include "engine/HoldingFolder.h"
#include "engine/MainTitleHook.h"
#include "engine/pmatchu.h"
#include "platform/DirectorySearch.h"
#include "platform/HostCalls.h"
#include "platform/TextCompare.h"

#include <QMetaObject>
#include <QScopeGuard>

#include <QStringList>
#include <algorithm>

#include <cerrno>
#include <exception>
#include <optional>
#include <vector>

namespace {

// Names the search compares with ASCII letter case ignored only, as the file system does for
// these fixed names.
bool SameAsciiNoCase(QStringView name, QLatin1StringView fixed)
{
    if (name.size() != fixed.size())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        char16_t c = name[i].unicode();
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - (u'a' - u'A'));
        char16_t f = char16_t(uchar(fixed[i].toLatin1()));
        if (f >= u'a' && f <= u'z')
            f = char16_t(f - (u'a' - u'A'));
        if (c != f)
            return false;
    }
    return true;
}

// One step below normal keeps the window responsive during long searches.
constexpr int kBelowNormalNiceSteps = 1;

} // namespace

TJunkDelThread::TJunkDelThread(const TJunkFileObj& vTJ, TJDoFilType vDoWhat, TJReptType vReport,
    TJDoneType vWhenDone, TEventHandle vStopEvent, const QString& vMyDir)
    : fMyDir(vMyDir)
    , fDoWhat(std::move(vDoWhat))
    , fReport(std::move(vReport))
    , fTJ(vTJ)
    , fStopEvent(std::move(vStopEvent))
    , fStopped(false)
    , fWhenDone(std::move(vWhenDone))
{
    // This object lives in the creating (main) thread, so the completion runs there once the
    // body has ended. The deletion is queued first so that it happens even if the callback
    // throws, and only after the callback has returned to the event loop.
    connect(this, &QThread::finished, this, [this] {
        deleteLater();
        if (fWhenDone)
            fWhenDone(this);
    });
}

TJunkDelThread::~TJunkDelThread()
{
    // finished() is emitted just before the thread's last steps; let it end fully.
    wait();
}

void TJunkDelThread::Start()
{
    start(QThread::LowPriority);
}

void TJunkDelThread::run()
{
    LowerThisThreadPriority(kBelowNormalNiceSteps);
    try {
        Execute();
    } catch (...) {
        // An error ends the search silently: no report, the completion still runs.
    }
}

bool TJunkDelThread::StopRequested()
{
    if (fStopEvent && fStopEvent->IsSet())
        fStopped = true;
    return fStopped;
}

void TJunkDelThread::Execute()
{
    fNumDel = 0;
    fNumRes = 0;
    fNumProt = 0;
    fNumDir = 0;
    fSizDel = 0;
    fSkipped.clear();
    // Read once per search, so a place made or an environment changed since the last type
    // counts, and the walk compares without asking again.
    fPlaces = TProtectedPlaces::ForThisHost();

    fSpecs.clear();
    for (const QString& spec : fTJ.Deletes())
        fSpecs.push_back({TWildcard(spec), HasNoExtension(spec)});

    TDirList searchList;
    if (MeansAllLocalDrives(fTJ.Dirs())) {
        const QStringList drives = GetFixedDrives(QStringLiteral(":\r\n"), QString())
                                       .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        for (const QString& drive : drives)
            searchList.append(TDirEntry {drive, 0});
    } else {
        searchList = fTJ.Dirs();
        for (TDirEntry& entry : searchList) {
            if (entry.Folder.endsWith(u'\\'))
                entry.Folder.chop(1);
        }
    }

    // Ends, cancelling its reads and waiting for its readers, before this thread does. The
    // readers plan below what they read by the walk's rule, and ask for the size and time of
    // the files the specifications will take, which on a cold disk is a read of its own;
    // fPlaces, fMyDir and fSpecs stay as they are while they run.
    TFolderPrefetch prefetch(TFolderPrefetch::DefaultReaders(),
        [this](TFolderListing& listing, const QString& windowsFolder, const QString& hostFolder) {
            for (const TPreparedSpec& spec : fSpecs) {
                for (const int i : listing.Matching(spec.Wildcard)) {
                    if (!listing.IsFolder(i))
                        listing.Entry(i);
                }
            }
            return SubfoldersEntered(
                windowsFolder, hostFolder, listing, fPlaces.ContextOf(hostFolder));
        });
    fPrefetch = &prefetch;
    const auto noPrefetch = qScopeGuard([this] { fPrefetch = nullptr; });
    for (const TDirEntry& entry : std::as_const(searchList)) {
        if (StopRequested())
            break;
        SearchFolder(entry.Folder, entry.Mode);
    }

    if (!fStopped && fReport)
        RunReportOnMainThread();
}

void TJunkDelThread::RunReportOnMainThread()
{
    // A blocking call into the event loop of the thread this object lives in: the main thread
    // runs the report while this thread waits.
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        this,
        [this, &failure] {
            try {
                SyncReport();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
}

void TJunkDelThread::SyncReport()
{
    fReport(fSizDel, fNumDir, fNumDel, fNumRes, fNumProt);
}

void TJunkDelThread::SyncDoWhat()
{
    fDoWhat(fTmp1, fTmpSiz);
}

bool TJunkDelThread::IsMyDir(const QString& D) const
{
    // Texts the locale calls the same are also equal but for case; that cheap test goes first.
    return QStringView(D).compare(fMyDir, Qt::CaseInsensitive) == 0 && SameTextNoCase(D, fMyDir);
}

bool TJunkDelThread::SkippedAtDriveRoot(TFolderListing& listing, int index)
{
    const QString& name = listing.Name(index);
    if (SameAsciiNoCase(name, kHoldingFolderName))
        return true;
    if (SameAsciiNoCase(name, QLatin1StringView("RECYCLED"))
        || SameAsciiNoCase(name, QLatin1StringView("RECYCLER"))) {
        constexpr quint32 hiddenSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
        if ((listing.Entry(index).dwFileAttributes & hiddenSystem) == hiddenSystem)
            return true;
    }
    return false;
}

std::vector<int> TJunkDelThread::SubfoldersEntered(const QString& D, const QString& hostFolder,
    TFolderListing& listing, const TFolderContext& here) const
{
    std::vector<int> entered;
    const bool atDriveRoot = D.size() == 2;
    const int count = listing.Count();
    for (int i = 0; i < count; ++i) {
        if (!listing.IsFolder(i) || (atDriveRoot && SkippedAtDriveRoot(listing, i)))
            continue;
        const QString& name = listing.Name(i);
        if (fPlaces.PlaceAt(hostFolder, here, name))
            continue;
        // The locale's comparison is left to the walk's own thread: the plain test says "maybe".
        if (D.size() + 1 + name.size() == fMyDir.size()
            && QStringView(D + u'\\' + name).compare(fMyDir, Qt::CaseInsensitive) == 0)
            continue;
        entered.push_back(i);
    }
    return entered;
}

void TJunkDelThread::SearchFolder(const QString& D, qint32 mode, const TFolderListing* parent,
    int index, TFolderPrefetch::TAnnounced* ahead, int position)
{
    if (IsMyDir(D))
        return;

    if (!parent) {
        // A type's own folder entry is searched even inside a protected place, since the user
        // chose it; a trash folder or the data folder not even then.
        fHostFolder = TProtectedPlaces::RealHostPathFor(D);
        if (fPlaces.NeverEntered(fHostFolder)) {
            NoteSkipped(D);
            return;
        }
    }

    // One reading of the folder serves every file specification and the subfolder pass.
    TFolderListing listing;
    TFolderPrefetch::TAnnounced below;
    if (ahead && parent) {
        ahead->Take(position, *parent, listing, &below);
    } else {
        std::optional<TFolderPrefetch::TReadClock> clock;
        if (fPrefetch)
            clock.emplace(*fPrefetch);
        if (parent)
            listing.ReadSubfolder(*parent, index);
        else
            listing.Read(D);
    }

    const TFolderContext here = fPlaces.ContextOf(fHostFolder);
    // Told before this folder's files are searched, so the readers work while they are.
    std::vector<int> entered;
    TFolderPrefetch::TAnnounced subfolders;
    if (mode != 1 && fPrefetch && (fPrefetch->Wanted() || below)) {
        entered = SubfoldersEntered(D, fHostFolder, listing, here);
        if (below.Covers(entered)) {
            subfolders = std::move(below);
        } else {
            below = {}; // what the walk enters is what it says now
            if (ahead && parent)
                subfolders = ahead->AnnounceBelow(position, listing, entered, D, fHostFolder);
            else
                subfolders = fPrefetch->Announce(listing, entered, D, fHostFolder);
        }
    }
    size_t nextEntered = 0;
    if (mode != 2) {
        fFilesContext = here;
        SearchFiles(D, listing);
        ++fNumDir;
    }
    if (mode == 1)
        return;

    // A subfolder whose name has no Windows form cannot be searched; say so, never in silence.
    for (int i = 0; i < listing.UnshowableCount(); ++i) {
        if (listing.UnshowableIsFolder(i))
            fUnshowable.append(D + u'\\' + listing.UnshowableName(i));
    }

    const bool atDriveRoot = D.size() == 2;
    const int count = listing.Count();
    for (int i = 0; i < count; ++i) {
        if (StopRequested())
            break;
        if (!listing.IsFolder(i))
            continue;
        const QString& name = listing.Name(i);
        if (atDriveRoot && SkippedAtDriveRoot(listing, i))
            continue;
        QString subfolder;
        subfolder.reserve(D.size() + 1 + name.size());
        subfolder.append(D).append(u'\\').append(name);

        const TPlace* place = fPlaces.PlaceAt(fHostFolder, here, name);
        if (place && place->SearchedBelow.isEmpty()) {
            NoteSkipped(subfolder);
            continue;
        }
        const qsizetype hostLength = fHostFolder.size();
        if (!fHostFolder.endsWith(u'/'))
            fHostFolder.append(u'/');
        fHostFolder.append(name);
        while (nextEntered < entered.size() && entered[nextEntered] < i)
            ++nextEntered;
        const bool announced
            = subfolders && nextEntered < entered.size() && entered[nextEntered] == i;
        if (place) {
            NoteSkipped(subfolder);
            SearchBelowPlace(subfolder, place->SearchedBelow, listing, i);
        } else if (announced) {
            SearchFolder(subfolder, 0, &listing, i, &subfolders, int(nextEntered));
        } else {
            SearchFolder(subfolder, 0, &listing, i);
        }
        fHostFolder.truncate(hostLength);
    }
}

void TJunkDelThread::SearchBelowPlace(
    const QString& D, const QStringList& searchedBelow, const TFolderListing& parent, int index)
{
    TFolderListing listing;
    listing.ReadSubfolder(parent, index);
    const Qt::CaseSensitivity nameCase = HostNameCase();
    const int count = listing.Count();
    for (int i = 0; i < count; ++i) {
        if (StopRequested())
            break;
        if (!listing.IsFolder(i))
            continue;
        const QString& name = listing.Name(i);
        bool searched = false;
        QStringList deeper; // what lies further down this way
        for (const QString& path : searchedBelow) {
            if (path.compare(name, nameCase) == 0)
                searched = true;
            else if (path.size() > name.size() && path.startsWith(name, nameCase)
                && path[name.size()] == u'/')
                deeper.append(path.mid(name.size() + 1));
        }
        if (!searched && deeper.isEmpty())
            continue;
        const qsizetype hostLength = fHostFolder.size();
        fHostFolder.append(u'/').append(name);
        if (searched)
            SearchFolder(D + u'\\' + name, 0, &listing, i);
        else
            SearchBelowPlace(D + u'\\' + name, deeper, listing, i);
        fHostFolder.truncate(hostLength);
    }
}

void TJunkDelThread::NoteSkipped(const QString& windowsFolder)
{
    if (!fSkipped.contains(windowsFolder))
        fSkipped.append(windowsFolder);
}

void TJunkDelThread::SearchFiles(const QString& D, TFolderListing& listing)
{
    // One flag per entry of the listing: a file that an earlier specification took in this
    // folder is not taken again. By entry rather than by name, because the host file system
    // keeps names that differ only in letter case apart, and each such file is its own.
    std::vector<bool> taken;
    // With every restriction off each file passes; not asking spares a clock read per file.
    const bool anyRestriction = fTJ.DateRestrict() || fTJ.AgeRestrict() || fTJ.SizeRestrict();

    for (const TPreparedSpec& spec : fSpecs) {
        if (fStopped)
            break;
        for (const int i : listing.Matching(spec.Wildcard)) {
            if (StopRequested())
                break;
            if (listing.IsFolder(i))
                continue;
            const QString& name = listing.Name(i);
            if (spec.NoExtension && !HasNoExtension(name))
                continue;
            if (taken.empty())
                taken.resize(size_t(listing.Count()), false);
            if (taken[size_t(i)])
                continue;
            taken[size_t(i)] = true;

            ++fNumDel;
            const TFindData& entry = listing.Entry(i);
            if (anyRestriction && !fTJ.MatchRestrict(entry)) {
                ++fNumRes;
                continue;
            }
            if (fTJ.MatchProts(D, name) || TProtectedPlaces::KeptByHost(fFilesContext, name)) {
                ++fNumProt;
                continue;
            }
            fTmpSiz = qint64(entry.nFileSizeHigh()) * 0x100000000LL + entry.nFileSizeLow();
            fSizDel += fTmpSiz;
            if (fDoWhat) {
                fTmp1 = D + u'\\' + name;
                SetMainTitle(fTmp1);
                // The action reaches the file through the folder this listing holds open.
                const TFileAnchor anchor = listing.Anchor(i);
                const TFileInHand inHand(fTmp1, anchor);
                SyncDoWhat();
            }
        }
    }
    // Files whose names have no Windows form: counted and handed on, marked so that the action
    // reports them and leaves them alone.
    for (int u = 0; u < listing.UnshowableCount() && !fStopped; ++u) {
        if (listing.UnshowableIsFolder(u))
            continue;
        const QString name = listing.UnshowableName(u);
        const bool matches = std::any_of(fSpecs.begin(), fSpecs.end(),
            [&](const TPreparedSpec& spec) { return spec.Wildcard.Matches(name); });
        if (!matches || StopRequested())
            continue;
        ++fNumDel;
        if (fDoWhat) {
            fTmp1 = D + u'\\' + name;
            fTmpSiz = 0;
            SetMainTitle(fTmp1);
            const TFileAnchor anchor = listing.UnshowableAnchor(u);
            const TFileInHand inHand(fTmp1, anchor);
            SyncDoWhat();
        }
    }
}

void TJunkFileObj::ActOnFiles(TJDoFilType DoWhat, TJReptType DoReport, TJDoneType WhenDone,
    TEventHandle vStopEvent, const QString& vMyDir) const
{
    if (!WhenDone)
        return;
    auto* worker = new TJunkDelThread(*this, std::move(DoWhat), std::move(DoReport),
        std::move(WhenDone), std::move(vStopEvent), vMyDir);
    worker->Start();
}
