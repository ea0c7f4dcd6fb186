#include "platform/DirectorySearch.h"

#include "platform/DriveTable.h"
#include "platform/NameOrder.h"

#include "Win32.h"

#include <QDir>

#include <algorithm>
#include <atomic>
#include <deque>
#include <optional>
#include <string>
#include <vector>

// The folder is read through its open handle (NtQueryDirectoryFile, the call under
// FindFirstFileExW), so a subfolder is listed as it was opened from its parent and no path is
// resolved again. The records carry what a find-data record carries, the 8.3 short name
// included: a specification matches a name when it matches the long name or the short one, as
// Windows' own search does. An entry with a reparse point (a junction, a symbolic link, a mount
// point) is a file: never entered, acted on as itself.

namespace {

// A deep walk keeps one listing per level open; past this many the listings give their handle
// back and open their folder again when an action needs it.
constexpr int kMaxOpenListings = 256;
std::atomic<int> gOpenListings {0};

// The roots of the other mapped drives, which a walk never enters from its own drive.
struct TBoundaries {
    QStringList Roots; // host folders, as the table writes them
    bool Holds(const QString& hostFolder) const
    {
        return std::any_of(Roots.cbegin(), Roots.cend(), [&](const QString& root) {
            return root.compare(hostFolder, Qt::CaseInsensitive) == 0;
        });
    }
};

std::shared_ptr<const TBoundaries> BoundariesOf(const TDriveTable& table)
{
    auto boundaries = std::make_shared<TBoundaries>();
    for (const TDriveMapping& mapping : table.Drives()) {
        if (!mapping.HostFolder.endsWith(u'/'))
            boundaries->Roots.append(mapping.HostFolder);
    }
    return boundaries;
}

struct TLocated {
    QString HostFolder;
    std::shared_ptr<const TBoundaries> Boundaries;
};

std::optional<TLocated> Locate(const QString& windowsFolder)
{
    const TDriveTable table = TDriveTable::Current();
    const std::optional<QString> host = table.HostPathFor(windowsFolder);
    if (!host)
        return std::nullopt;
    return TLocated {*host, BoundariesOf(table)};
}

QString JoinHost(const QString& folder, const QString& name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// A name with a lone surrogate has no UTF-8 form that comes back to the same name.
bool HasLoneSurrogate(const QString& name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c.isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return true;
    }
    return false;
}

struct TListed {
    TFindData Data;
    QString ShortName;
    std::string Raw; // UTF-8
    bool Folder = false;
};

struct TUnshowable {
    QString Name;
    bool Folder = false;
};

// Reads every entry of the open folder; false when it cannot be read through or *cancel
// becomes true.
template <typename Visit>
bool ForEachEntry(HANDLE folder, Visit&& visit, const std::atomic<bool>* cancel = nullptr)
{
    // Not kept per thread: mingw's thread-local objects with destructors are not safe on the
    // reader threads' exit.
    std::vector<char> buffer(64 * 1024);
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    for (;;) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            return false;
        if (!GetFileInformationByHandleEx(folder, kind, buffer.data(), DWORD(buffer.size())))
            return GetLastError() == ERROR_NO_MORE_FILES;
        kind = FileIdBothDirectoryInfo;
        for (size_t at = 0;;) {
            const auto* record = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data() + at);
            const qsizetype length = qsizetype(record->FileNameLength / sizeof(wchar_t));
            const bool dots = (length == 1 && record->FileName[0] == L'.')
                || (length == 2 && record->FileName[0] == L'.' && record->FileName[1] == L'.');
            if (!dots && !visit(*record, length))
                return true;
            if (record->NextEntryOffset == 0)
                break;
            at += record->NextEntryOffset;
        }
    }
}

} // namespace

class TOpenFolder {
public:
    TOpenFolder() = default;
    TOpenFolder(const TOpenFolder&) = delete;
    TOpenFolder& operator=(const TOpenFolder&) = delete;
    ~TOpenFolder() { Win32::CloseDescriptor(Fd); }

    int Fd = -1;
    QString HostFolder;
    std::shared_ptr<const TBoundaries> Boundaries;
};

struct TFolderListing::Impl {
    QString HostFolder;
    std::vector<TListed> Entries;
    std::vector<TUnshowable> Unshowable;
    int Fd = -1;
    quint64 FolderDevice = 0;
    quint64 FolderInode = 0;
    std::shared_ptr<const TBoundaries> Boundaries;

    ~Impl() { Close(); }

    void Close()
    {
        if (Fd >= 0) {
            Win32::CloseDescriptor(Fd);
            gOpenListings.fetch_sub(1);
            Fd = -1;
        }
    }

    void Clear()
    {
        Close();
        HostFolder.clear();
        Entries.clear();
        Unshowable.clear();
        FolderDevice = FolderInode = 0;
        Boundaries.reset();
    }

    // Lists the open folder, which this takes over, and sorts the entries.
    bool Fill(HANDLE folder, std::shared_ptr<const TBoundaries> boundaries,
        const std::atomic<bool>* cancel = nullptr)
    {
        Win32::TIdentity self;
        if (!Win32::IdentityOfHandle(folder, &self) || !self.IsFolder()) {
            CloseHandle(folder);
            HostFolder.clear();
            return false;
        }
        const bool complete = ForEachEntry(
            folder,
            [&](const FILE_ID_BOTH_DIR_INFO& record, qsizetype length) {
                const QString name = Win32::FromWide(record.FileName, length);
                const quint32 attributes = record.FileAttributes;
                const bool reparse = attributes & FILE_ATTRIBUTE_REPARSE_POINT;
                const bool folderEntry = (attributes & FILE_ATTRIBUTE_DIRECTORY) && !reparse;
                if (folderEntry && boundaries->Holds(JoinHost(HostFolder, name)))
                    return true;
                if (HasLoneSurrogate(name)) {
                    Unshowable.push_back({name, folderEntry});
                    return true;
                }
                TListed listed;
                listed.Folder = folderEntry;
                listed.Raw = name.toStdString();
                listed.Data.cFileName = name;
                // A linked folder is listed as the link it is.
                listed.Data.dwFileAttributes
                    = reparse ? attributes & ~quint32(FILE_ATTRIBUTE_DIRECTORY) : attributes;
                listed.Data.ftLastWriteTime = record.LastWriteTime.QuadPart;
                listed.Data.nFileSize = folderEntry ? 0 : qint64(record.EndOfFile.QuadPart);
                listed.Data.HostDevice = self.Device;
                listed.Data.HostInode = quint64(record.FileId.QuadPart);
                if (record.ShortNameLength > 0) {
                    listed.ShortName = Win32::FromWide(
                        record.ShortName, qsizetype(record.ShortNameLength / sizeof(wchar_t)));
                }
                Entries.push_back(std::move(listed));
                return true;
            },
            cancel);
        if (!complete) {
            CloseHandle(folder);
            Clear();
            return false;
        }
        std::sort(Entries.begin(), Entries.end(), [](const TListed& a, const TListed& b) {
            const QString& x = a.Data.cFileName;
            const QString& y = b.Data.cFileName;
            return NameLess({nullptr, reinterpret_cast<const char16_t*>(x.constData()), x.size()},
                {nullptr, reinterpret_cast<const char16_t*>(y.constData()), y.size()});
        });
        Boundaries = std::move(boundaries);
        FolderDevice = self.Device;
        FolderInode = self.Inode;
        if (gOpenListings.fetch_add(1) < kMaxOpenListings) {
            Fd = Win32::DescriptorOf(folder);
            if (Fd < 0)
                gOpenListings.fetch_sub(1);
        } else {
            gOpenListings.fetch_sub(1);
            CloseHandle(folder);
        }
        return true;
    }

    // Opens the listed folder again by its path, only while it is still the folder listed and
    // not a reparse point in its place.
    bool Reopen()
    {
        if (Fd >= 0)
            return true;
        const HANDLE folder = Win32::OpenFolderByPath(Win32::WidePath(HostFolder), true, nullptr);
        if (folder == INVALID_HANDLE_VALUE)
            return false;
        Win32::TIdentity self;
        if (!Win32::IdentityOfHandle(folder, &self) || self.Device != FolderDevice
            || self.Inode != FolderInode) {
            CloseHandle(folder);
            return false;
        }
        Fd = Win32::DescriptorOf(folder);
        if (Fd >= 0)
            gOpenListings.fetch_add(1);
        return Fd >= 0;
    }
};

namespace {

constexpr ACCESS_MASK kListAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;
constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr ULONG kFileOpen = 1; // FILE_OPEN
constexpr ULONG kFolderOnly = 1; // FILE_DIRECTORY_FILE

// A subfolder opened by its name inside the parent's open folder; a reparse point in its place
// is not followed and not taken.
HANDLE OpenSubfolder(HANDLE parent, const QString& name)
{
    const HANDLE folder = Win32::OpenRelative(
        parent, Win32::Wide(name), kListAccess, kShareAll, kFileOpen, kFolderOnly, nullptr);
    if (folder == INVALID_HANDLE_VALUE)
        return folder;
    Win32::TIdentity self;
    if (!Win32::IdentityOfHandle(folder, &self) || !self.IsFolder()) {
        CloseHandle(folder);
        return INVALID_HANDLE_VALUE;
    }
    return folder;
}

} // namespace

TFolderListing::TFolderListing()
    : fImpl(std::make_unique<Impl>())
{
}

TFolderListing::~TFolderListing() = default;
TFolderListing::TFolderListing(TFolderListing&&) noexcept = default;
TFolderListing& TFolderListing::operator=(TFolderListing&&) noexcept = default;

bool TFolderListing::Read(const QString& windowsFolder)
{
    if (!fImpl)
        fImpl = std::make_unique<Impl>();
    fImpl->Clear();
    const std::optional<TLocated> located = Locate(windowsFolder);
    if (!located)
        return false;
    // The folder asked for may be reached through a link (a drive mapped to one); what lies
    // below it is not.
    const HANDLE folder
        = Win32::OpenFolderByPath(Win32::WidePath(located->HostFolder), false, nullptr);
    if (folder == INVALID_HANDLE_VALUE)
        return false;
    fImpl->HostFolder = located->HostFolder;
    return fImpl->Fill(folder, located->Boundaries);
}

bool TFolderListing::ReadSubfolder(const TFolderListing& parent, int index)
{
    if (!fImpl)
        fImpl = std::make_unique<Impl>();
    fImpl->Clear();
    if (&parent == this || !parent.fImpl || index < 0 || index >= parent.Count()
        || !parent.IsFolder(index))
        return false;
    Impl& from = *parent.fImpl;
    if (!from.Reopen())
        return false;
    const QString& name = from.Entries[size_t(index)].Data.cFileName;
    const HANDLE folder = OpenSubfolder(Win32::HandleOf(from.Fd), name);
    if (folder == INVALID_HANDLE_VALUE)
        return false;
    fImpl->HostFolder = JoinHost(from.HostFolder, name);
    return fImpl->Fill(folder, from.Boundaries);
}

std::shared_ptr<const TOpenFolder> TFolderListing::ShareOpenFolder() const
{
    if (!fImpl || fImpl->Fd < 0 || !fImpl->Boundaries)
        return nullptr;
    auto shared = std::make_shared<TOpenFolder>();
    shared->Fd = Win32::DuplicateDescriptor(fImpl->Fd);
    if (shared->Fd < 0)
        return nullptr;
    shared->HostFolder = fImpl->HostFolder;
    shared->Boundaries = fImpl->Boundaries;
    return shared;
}

std::string_view TFolderListing::HostName(int index) const
{
    return fImpl->Entries[size_t(index)].Raw;
}

bool TFolderListing::ReadSubfolder(
    const TOpenFolder& parent, std::string_view hostName, const std::atomic<bool>* cancel)
{
    if (!fImpl)
        fImpl = std::make_unique<Impl>();
    fImpl->Clear();
    if (parent.Fd < 0 || hostName.empty())
        return false;
    const QString name = QString::fromUtf8(hostName.data(), qsizetype(hostName.size()));
    const HANDLE folder = OpenSubfolder(Win32::HandleOf(parent.Fd), name);
    if (folder == INVALID_HANDLE_VALUE)
        return false;
    fImpl->HostFolder = JoinHost(parent.HostFolder, name);
    return fImpl->Fill(folder, parent.Boundaries, cancel);
}

int TFolderListing::Count() const
{
    return fImpl ? int(fImpl->Entries.size()) : 0;
}

const QString& TFolderListing::Name(int index) const
{
    return fImpl->Entries[size_t(index)].Data.cFileName;
}

bool TFolderListing::IsFolder(int index) const
{
    return fImpl->Entries[size_t(index)].Folder;
}

const TFindData& TFolderListing::Entry(int index)
{
    return fImpl->Entries[size_t(index)].Data;
}

std::vector<int> TFolderListing::Matching(QStringView spec) const
{
    return Matching(TWildcard(spec));
}

std::vector<int> TFolderListing::Matching(const TWildcard& spec) const
{
    std::vector<int> matches;
    if (!fImpl)
        return matches;
    for (size_t i = 0; i < fImpl->Entries.size(); ++i) {
        const TListed& entry = fImpl->Entries[i];
        if (spec.Matches(entry.Data.cFileName)
            || (!entry.ShortName.isEmpty() && spec.Matches(entry.ShortName)))
            matches.push_back(int(i));
    }
    return matches;
}

bool HasSubfolder(const QString& windowsFolder)
{
    const std::optional<TLocated> located = Locate(windowsFolder);
    if (!located)
        return false;
    WIN32_FIND_DATAW found;
    const std::wstring pattern
        = Win32::WidePath(JoinHost(located->HostFolder, QStringLiteral("*")));
    const HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
        FindExSearchLimitToDirectories, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    bool any = false;
    do {
        const QString name = Win32::FromWide(found.cFileName);
        const bool folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            && !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
        any = folder && name != QStringLiteral(".") && name != QStringLiteral("..")
            && !HasLoneSurrogate(name)
            && !located->Boundaries->Holds(JoinHost(located->HostFolder, name));
    } while (!any && FindNextFileW(search, &found));
    FindClose(search);
    return any;
}

TFileAnchor TFolderListing::Anchor(int index)
{
    TFileAnchor anchor;
    if (!fImpl || index < 0 || index >= Count() || IsFolder(index) || !fImpl->Reopen())
        return anchor;
    const TListed& entry = fImpl->Entries[size_t(index)];
    anchor.FolderFd = fImpl->Fd;
    anchor.Name = QByteArray::fromStdString(entry.Raw);
    anchor.HostFolder = fImpl->HostFolder.toUtf8();
    anchor.Device = entry.Data.HostDevice;
    anchor.Inode = entry.Data.HostInode;
    anchor.FolderDevice = fImpl->FolderDevice;
    anchor.FolderInode = fImpl->FolderInode;
    return anchor;
}

int TFolderListing::UnshowableCount() const
{
    return fImpl ? int(fImpl->Unshowable.size()) : 0;
}

bool TFolderListing::UnshowableIsFolder(int index) const
{
    return fImpl->Unshowable[size_t(index)].Folder;
}

QString TFolderListing::UnshowableName(int index) const
{
    // A lone surrogate is written as <XXXX>, the rest as it is.
    const QString& raw = fImpl->Unshowable[size_t(index)].Name;
    QString shown;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (c.isHighSurrogate() && i + 1 < raw.size() && raw[i + 1].isLowSurrogate()) {
            shown += c;
            shown += raw[++i];
        } else if (c.isSurrogate()) {
            shown
                += QStringLiteral("<%1>").arg(uint(c.unicode()), 4, 16, QLatin1Char('0')).toUpper();
        } else {
            shown += c;
        }
    }
    return shown;
}

TFileAnchor TFolderListing::UnshowableAnchor(int index)
{
    TFileAnchor anchor;
    if (!fImpl || index < 0 || index >= UnshowableCount() || !fImpl->Reopen())
        return anchor;
    anchor.FolderFd = fImpl->Fd;
    // Never acted on: the name is only there to be reported.
    anchor.Name = UnshowableName(index).toUtf8();
    anchor.HostFolder = fImpl->HostFolder.toUtf8();
    anchor.FolderDevice = fImpl->FolderDevice;
    anchor.FolderInode = fImpl->FolderInode;
    anchor.Unshowable = true;
    return anchor;
}

QString ShortPathName(const QString& path)
{
    const TDriveTable table = TDriveTable::Current();
    const std::optional<QString> host = table.HostPathFor(path);
    if (!host)
        return path;
    // The plain form first: not every system takes the long form here.
    std::wstring shortPath(32768, L'\0');
    DWORD length = GetShortPathNameW(Win32::Wide(QDir::toNativeSeparators(*host)).c_str(),
        shortPath.data(), DWORD(shortPath.size()));
    if (length == 0)
        length = GetShortPathNameW(
            Win32::WidePath(*host).c_str(), shortPath.data(), DWORD(shortPath.size()));
    if (length == 0 || length >= shortPath.size())
        return path;
    QString found = Win32::FromWide(shortPath.c_str(), qsizetype(length));
    if (found.startsWith(QStringLiteral("\\\\?\\")))
        found = found.mid(4);
    // The system shortens the drive's own folder too; only the names below it are the path's.
    const QString folder = table.HostFolderOf(path[0]).value_or(QString());
    const qsizetype above = QStringView(folder).mid(2).split(u'/', Qt::SkipEmptyParts).size();
    QStringList names = found.mid(2).split(u'\\', Qt::SkipEmptyParts);
    if (names.size() <= above)
        return path;
    names.erase(names.begin(), names.begin() + above);
    // Where the system gives the file's own name back unshortened, the search's record of it
    // may still carry the alias the name matches by.
    WIN32_FIND_DATAW record;
    const HANDLE search = FindFirstFileExW(Win32::WidePath(*host).c_str(), FindExInfoStandard,
        &record, FindExSearchNameMatch, nullptr, 0);
    if (search != INVALID_HANDLE_VALUE) {
        FindClose(search);
        if (record.cAlternateFileName[0])
            names.last() = Win32::FromWide(record.cAlternateFileName);
    }
    return path.left(2) + u'\\' + names.join(u'\\');
}
