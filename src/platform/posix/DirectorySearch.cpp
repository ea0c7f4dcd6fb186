#include "platform/DirectorySearch.h"

#include "platform/DriveTable.h"
#include "platform/FileTime.h"
#include "platform/MountTable.h"
#include "platform/NameOrder.h"

#include <QFile>
#include <QtEndian>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace {

// ---- Where a walk stops -------------------------------------------------------------------

QByteArray RealPathOf(const char* path)
{
    char real[PATH_MAX];
    if (::realpath(path, real))
        return QByteArray(real);
    return QByteArray(path);
}

struct TNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view> {}(text); }
};

// The folders a listing never reports: mount points of pseudo, network and removable file
// systems and the roots of the mapped drives, as real host paths. Their last names let a
// listing test a child by name first and look at the real path only for the rare candidate.
struct TBoundaries {
    QList<TDriveMapping> Mappings;
    quint64 MountGeneration = 0;
    std::unordered_set<std::string> Paths;
    // Looked up by the listed name's bytes, without making a string of them.
    std::unordered_set<std::string, TNameHash, std::equal_to<>> Names;

    bool SameSource(const QList<TDriveMapping>& mappings, quint64 generation) const
    {
        if (generation != MountGeneration || mappings.size() != Mappings.size())
            return false;
        for (qsizetype i = 0; i < mappings.size(); ++i) {
            if (mappings[i].Letter != Mappings[i].Letter
                || mappings[i].HostFolder != Mappings[i].HostFolder)
                return false;
        }
        return true;
    }

    void Add(const QByteArray& path)
    {
        if (path.isEmpty() || path == "/")
            return;
        Paths.insert(path.toStdString());
        Names.insert(path.mid(path.lastIndexOf('/') + 1).toStdString());
    }
};

std::shared_ptr<const TBoundaries> BuildBoundaries(
    const QList<TDriveMapping>& mappings, quint64 generation)
{
    auto boundaries = std::make_shared<TBoundaries>();
    boundaries->Mappings = mappings;
    boundaries->MountGeneration = generation;
    // A later mount at the same point hides the earlier one: the last kind counts.
    std::unordered_map<std::string, TMountKind> kinds;
    // Held for the loop: another thread may replace the host table meanwhile.
    const std::shared_ptr<const TMountTable> mounts = TMountTable::Host();
    for (const TMountPoint& mount : mounts->Mounts())
        kinds[mount.MountPoint.toStdString()] = mount.Kind;
    for (const auto& [point, kind] : kinds) {
        if (kind != TMountKind::Local)
            boundaries->Add(QByteArray::fromStdString(point));
    }
    for (const TDriveMapping& mapping : mappings)
        boundaries->Add(RealPathOf(QFile::encodeName(mapping.HostFolder).constData()));
    return boundaries;
}

std::shared_ptr<const TBoundaries> BoundariesFor(const QList<TDriveMapping>& mappings)
{
    static std::mutex lock;
    static std::shared_ptr<const TBoundaries> cached;
    const quint64 generation = TMountTable::HostGeneration();
    std::lock_guard guard(lock);
    if (!cached || !cached->SameSource(mappings, generation))
        cached = BuildBoundaries(mappings, generation);
    return cached;
}

// ---- Reading one folder -------------------------------------------------------------------

// A deep walk keeps one listing per level open; past this many the listings give their
// descriptor back and look entries up by path, so a very deep tree cannot exhaust them.
constexpr int kMaxOpenListings = 256;
std::atomic<int> gOpenListings {0};

enum class TChildKind { File, Folder, Skip };

class TFolderReader {
public:
    // Opens hostFolder, or nameInParent inside the open folder parentFd when one is given.
    TFolderReader(const std::string& hostFolder, const TBoundaries& boundaries, int parentFd = -1,
        const char* nameInParent = nullptr)
        : fHostFolder(hostFolder)
        , fBoundaries(boundaries)
    {
        constexpr int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
        // The name was a folder, not a link, when the parent was listed; a link put in its
        // place since must not lead the walk elsewhere.
        if (parentFd >= 0)
            fFd = ::openat(parentFd, nameInParent, flags | O_NOFOLLOW);
        else
            fFd = ::open(hostFolder.c_str(), nameInParent ? flags | O_NOFOLLOW : flags);
    }
    ~TFolderReader()
    {
        if (fFd >= 0)
            ::close(fFd);
    }
    TFolderReader(const TFolderReader&) = delete;
    TFolderReader& operator=(const TFolderReader&) = delete;

    bool IsOpen() const { return fFd >= 0; }
    int Fd() const { return fFd; }
    int ReleaseFd() { return std::exchange(fFd, -1); }

    // Calls batch(bytes) for each block of records the host hands over, then visit(name,
    // length, kind, statOrNull) for each entry in it, until visit returns false. False when the
    // folder could not be read through, or *cancel became true between two blocks.
    template <typename Batch, typename Visit>
    bool ForEach(Batch&& batch, Visit&& visit, const std::atomic<bool>* cancel = nullptr)
    {
        thread_local std::unique_ptr<char[]> buffer(new char[kBufferSize]);
        for (;;) {
            if (cancel && cancel->load(std::memory_order_relaxed))
                return false;
            const ssize_t got = ::getdents64(fFd, buffer.get(), kBufferSize);
            if (got == 0)
                return true;
            if (got < 0)
                return false;
            batch(size_t(got));
            for (ssize_t at = 0; at < got;) {
                const auto* record = reinterpret_cast<const struct dirent64*>(buffer.get() + at);
                at += record->d_reclen;
                const char* name = record->d_name;
                if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                    continue;
                const size_t length = std::strlen(name);
                struct stat info;
                const struct stat* known = nullptr;
                TChildKind kind = TChildKind::File;
                unsigned char type = record->d_type;
                if (type == DT_UNKNOWN) {
                    if (::fstatat(fFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                        continue; // gone already
                    known = &info;
                    type = S_ISDIR(info.st_mode) ? DT_DIR
                        : S_ISLNK(info.st_mode)  ? DT_LNK
                        : S_ISREG(info.st_mode)  ? DT_REG
                                                 : DT_FIFO;
                }
                // Only regular files, links and folders are entries: a FIFO, socket or device
                // is no file to clean up, and opening one could block or reach hardware.
                if (type != DT_DIR && type != DT_REG && type != DT_LNK)
                    continue;
                if (type == DT_DIR)
                    kind = IsBoundary(name, length) ? TChildKind::Skip : TChildKind::Folder;
                if (kind != TChildKind::Skip && !visit(name, length, kind, known))
                    return true;
            }
        }
    }

private:
    static constexpr size_t kBufferSize = 64 * 1024;

    bool IsBoundary(const char* name, size_t length)
    {
        if (fBoundaries.Names.find(std::string_view(name, length)) == fBoundaries.Names.end())
            return false;
        if (fRealFolder.isEmpty())
            fRealFolder = RealPathOf(fHostFolder.c_str());
        std::string child = fRealFolder.toStdString();
        if (child != "/")
            child += '/';
        child.append(name, length);
        return fBoundaries.Paths.count(child) > 0;
    }

    const std::string& fHostFolder;
    QByteArray fRealFolder;
    const TBoundaries& fBoundaries;
    int fFd = -1;
};

bool IsAscii(const char* text, size_t length)
{
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        quint64 word;
        std::memcpy(&word, text + i, 8);
        if (word & 0x8080808080808080ULL)
            return false;
    }
    for (; i < length; ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return false;
    }
    return true;
}

// Whether the locale's file-name encoding is UTF-8 (with Qt 6 on Unix it always is).
bool NamesAreUtf8()
{
    static const bool utf8 = QFile::encodeName(QString(QChar(0xE9))) == QByteArray("\xC3\xA9")
        && QFile::decodeName(QByteArray("\xF0\x9F\x98\x80")) == QString::fromUcs4(U"\U0001F600");
    return utf8;
}

// Whether UTF-8 encoding the text gives back exactly these bytes, without building the bytes.
bool EncodesToUtf8(const QString& text, const char* raw, size_t length)
{
    const char16_t* units = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype count = text.size();
    size_t at = 0;
    for (qsizetype i = 0; i < count; ++i) {
        char32_t c = units[i];
        if (QChar::isSurrogate(c)) {
            if (!QChar::isHighSurrogate(c) || i + 1 >= count
                || !QChar::isLowSurrogate(units[i + 1]))
                return false;
            c = QChar::surrogateToUcs4(char16_t(c), units[++i]);
        }
        unsigned char bytes[4];
        size_t size;
        if (c < 0x80) {
            bytes[0] = static_cast<unsigned char>(c);
            size = 1;
        } else if (c < 0x800) {
            bytes[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
            bytes[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
            size = 2;
        } else if (c < 0x10000) {
            bytes[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
            bytes[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            bytes[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
            size = 3;
        } else {
            bytes[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
            bytes[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
            bytes[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            bytes[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
            size = 4;
        }
        if (at + size > length)
            return false;
        for (size_t b = 0; b < size; ++b) {
            if (static_cast<unsigned char>(raw[at++]) != bytes[b])
                return false;
        }
    }
    return at == length;
}

// Well-formed UTF-8 decoded in one step; nothing for ill-formed bytes, a leading byte order
// mark or a noncharacter, which are left to the locale's own decoder. What this returns is
// what that decoder returns, and it encodes back to the same bytes.
std::optional<QString> DecodePlainUtf8(const char* name, size_t length)
{
    QString text(qsizetype(length), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    const auto* in = reinterpret_cast<const unsigned char*>(name);
    qsizetype count = 0;
    for (size_t i = 0; i < length;) {
        const unsigned char lead = in[i];
        if (lead < 0x80) {
            out[count++] = lead;
            ++i;
            continue;
        }
        char32_t c;
        size_t size;
        char32_t least;
        if ((lead & 0xE0) == 0xC0) {
            c = lead & 0x1F;
            size = 2;
            least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            c = lead & 0x0F;
            size = 3;
            least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            c = lead & 0x07;
            size = 4;
            least = 0x10000;
        } else {
            return std::nullopt;
        }
        if (i + size > length)
            return std::nullopt;
        for (size_t k = 1; k < size; ++k) {
            const unsigned char next = in[i + k];
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            c = (c << 6) | (next & 0x3F);
        }
        if (c < least || c > 0x10FFFF || QChar::isSurrogate(c) || QChar::isNonCharacter(c)
            || (c == 0xFEFF && i == 0))
            return std::nullopt;
        if (QChar::requiresSurrogates(c)) {
            out[count++] = QChar::highSurrogate(c);
            out[count++] = QChar::lowSurrogate(c);
        } else {
            out[count++] = char16_t(c);
        }
        i += size;
    }
    text.truncate(count);
    return text;
}

// The name as the program's text, or nothing when it would not come back to the same bytes
// (a name not valid in the locale's encoding could not be acted on afterwards). ASCII names
// read the same in every encoding the host can use.
std::optional<QString> DecodeName(const char* name, size_t length)
{
    if (IsAscii(name, length))
        return QString::fromLatin1(name, qsizetype(length));
    const bool utf8 = NamesAreUtf8();
    if (utf8) {
        if (std::optional<QString> plain = DecodePlainUtf8(name, length))
            return plain;
    }
    const QByteArray raw = QByteArray::fromRawData(name, qsizetype(length));
    QString decoded = QFile::decodeName(raw);
    const bool roundTrips
        = utf8 ? EncodesToUtf8(decoded, name, length) : QFile::encodeName(decoded) == raw;
    if (!roundTrips)
        return std::nullopt;
    return decoded;
}

void FillFromStat(TFindData& data, const struct stat& info)
{
    const bool folder = data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    if (!(info.st_mode & S_IWUSR))
        data.dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
    data.nFileSize = folder ? 0 : qint64(info.st_size);
    data.ftLastWriteTime = FileTimeFromUnix(info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
    data.HostDevice = quint64(info.st_dev);
    data.HostInode = quint64(info.st_ino);
}

// Attributes known from the listing alone.
quint32 ListedAttributes(bool folder, const char* name)
{
    quint32 attributes = 0;
    if (folder)
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (name[0] == '.')
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    return attributes;
}

struct TLocated {
    QByteArray HostFolder;
    std::shared_ptr<const TBoundaries> Boundaries;
};

std::optional<TLocated> Locate(const QString& windowsFolder)
{
    const TDriveTable table = TDriveTable::Current();
    const std::optional<QString> host = table.HostPathFor(windowsFolder);
    if (!host)
        return std::nullopt;
    return TLocated {QFile::encodeName(*host), BoundariesFor(table.Drives())};
}

} // namespace

// ---- The listing --------------------------------------------------------------------------

// Listing a folder makes no text and no allocation per entry: the names stay the host's bytes
// in one buffer, and a small record per entry is what the sort moves. The find-data record of
// an entry (its text name, attributes, size and time) is made when first asked for; a search
// asks for the matches and the subfolders only.
struct TFolderListing::Impl {
    enum : quint8 {
        kFolder = 1,
        kAscii = 2,
        kDescribed = 4, // Details holds its name and attributes
        kStated = 8, // Details holds its size and time
    };
    struct TSlot {
        // An ASCII name's first 8 bytes upper-cased, first byte highest, zeros after a shorter
        // name: different keys order two ASCII names as AsciiNameLess does.
        quint64 Key = 0;
        quint32 Name = 0; // offset into RawNames
        quint16 Length = 0; // bytes, without the ending zero
        quint8 Flags = 0;
        quint8 LastFolded = 0; // an ASCII name's last byte upper-cased
        qint32 Early = -1; // index into Early, for the entries that need one while listing
    };

    std::string HostFolder;
    std::string RawNames; // names as the host wrote them, each ended by a zero
    std::vector<TSlot> Slots;
    // Made while listing for the few entries that need it then: a name that is not ASCII (its
    // text orders and matches it) or an entry whose kind only a stat could tell.
    std::vector<TFindData> Early;
    // The records of the entries described so far (the matches and the subfolders, rarely the
    // whole folder), found through DetailIndex, one per slot once any entry is described. A
    // deque, so a record handed out stays where it is while others are added.
    std::deque<TFindData> Details;
    std::vector<qint32> DetailIndex;
    // Entries left out because their names have no Windows form.
    struct TUnshowable {
        std::string Name;
        bool Folder = false;
    };
    std::vector<TUnshowable> Unshowable;
    int Fd = -1;
    // How much of HostFolder the walk opened by path (the folder it was asked to read); every
    // folder below it was opened by name from its parent, never through a link.
    size_t StartLength = 0;
    // The folder's own identity, to know it again when it has to be opened anew.
    quint64 FolderDevice = 0;
    quint64 FolderInode = 0;
    std::shared_ptr<const TBoundaries> Boundaries;

    ~Impl() { Close(); }

    void Close()
    {
        if (Fd >= 0) {
            ::close(Fd);
            gOpenListings.fetch_sub(1);
            Fd = -1;
        }
    }

    void Clear()
    {
        Close();
        HostFolder.clear();
        StartLength = 0;
        FolderDevice = FolderInode = 0;
        RawNames.clear();
        Slots.clear();
        Early.clear();
        Details.clear();
        DetailIndex.clear();
        Unshowable.clear();
        Boundaries.reset();
    }

    const char* RawName(const TSlot& slot) const { return RawNames.data() + slot.Name; }

    // A walk makes and drops one listing per folder; the buffers of dropped ones serve the next
    // listings. Only a few, and only of ordinary size, are kept. Shared by all threads, because
    // listings read ahead on one thread are dropped on another.
    static constexpr size_t kPoolSize = 16;
    static constexpr size_t kPooledEntries = 1024;

    struct TPool {
        std::mutex Lock;
        std::vector<std::unique_ptr<Impl>> Kept;
    };
    static TPool& Pool()
    {
        static TPool* const pool = new TPool; // never destroyed: listings may outlive main
        return *pool;
    }

    static std::unique_ptr<Impl> Take()
    {
        TPool& pool = Pool();
        {
            std::lock_guard guard(pool.Lock);
            if (!pool.Kept.empty()) {
                std::unique_ptr<Impl> impl = std::move(pool.Kept.back());
                pool.Kept.pop_back();
                return impl;
            }
        }
        return std::make_unique<Impl>();
    }

    static void Give(std::unique_ptr<Impl> impl)
    {
        impl->Clear();
        TPool& pool = Pool();
        std::lock_guard guard(pool.Lock);
        if (pool.Kept.size() < kPoolSize && impl->Slots.capacity() <= kPooledEntries
            && impl->DetailIndex.capacity() <= kPooledEntries
            && impl->RawNames.capacity() <= kPooledEntries * 16)
            pool.Kept.push_back(std::move(impl));
    }

    TNameUnits UnitsOf(const TSlot& slot) const
    {
        if (slot.Flags & kAscii)
            return {RawName(slot), nullptr, slot.Length};
        const QString& text = Early[size_t(slot.Early)].cFileName;
        return {nullptr, reinterpret_cast<const char16_t*>(text.constData()), text.size()};
    }

    // A new descriptor of the listed folder, opened as the walk reached it: the start by path,
    // then one name at a time without following a link, and only if it is still the folder
    // that was listed. -1 when it cannot be.
    int OpenAgain() const;
    // Makes sure Fd is open, opening the folder again when its descriptor was given back.
    bool Reopen();

    // Lists HostFolder (opened as nameInParent from parentFd when one is given) and sorts the
    // entries; gives up, empty, when *cancel becomes true.
    bool Fill(std::shared_ptr<const TBoundaries> boundaries, int parentFd, const char* nameInParent,
        const std::atomic<bool>* cancel = nullptr);

    // The entry's find-data record with its name and attributes (size and time not yet asked).
    TFindData& Describe(size_t index)
    {
        if (DetailIndex.empty())
            DetailIndex.assign(Slots.size(), -1);
        TSlot& slot = Slots[index];
        if (DetailIndex[index] < 0) {
            DetailIndex[index] = qint32(Details.size());
            Details.emplace_back();
        }
        TFindData& data = Details[size_t(DetailIndex[index])];
        if (!(slot.Flags & kDescribed)) {
            slot.Flags |= kDescribed;
            if (slot.Early >= 0)
                data = Early[size_t(slot.Early)];
            else
                data.dwFileAttributes = ListedAttributes(slot.Flags & kFolder, RawName(slot));
            if (slot.Flags & kAscii)
                data.cFileName = QString::fromLatin1(RawName(slot), slot.Length);
        }
        return data;
    }
};

TFolderListing::TFolderListing()
    : fImpl(Impl::Take())
{
}

TFolderListing::~TFolderListing()
{
    if (fImpl)
        Impl::Give(std::move(fImpl));
}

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
    fImpl->HostFolder.assign(located->HostFolder.constData(), size_t(located->HostFolder.size()));
    fImpl->StartLength = fImpl->HostFolder.size();
    return fImpl->Fill(located->Boundaries, -1, nullptr);
}

bool TFolderListing::ReadSubfolder(const TFolderListing& parent, int index)
{
    if (!fImpl)
        fImpl = std::make_unique<Impl>();
    fImpl->Clear();
    if (&parent == this || !parent.fImpl || index < 0 || index >= parent.Count()
        || !parent.IsFolder(index))
        return false;
    const Impl& from = *parent.fImpl;
    const Impl::TSlot& slot = from.Slots[size_t(index)];
    const char* raw = from.RawName(slot);
    std::string& hostFolder = fImpl->HostFolder;
    hostFolder.assign(from.HostFolder);
    if (hostFolder.empty() || hostFolder.back() != '/')
        hostFolder += '/';
    hostFolder.append(raw, slot.Length);
    fImpl->StartLength = from.StartLength;
    if (from.Fd < 0) {
        // The parent gave its descriptor back: reach it again through the same names, for this
        // one reading only, so a very deep walk still holds a bounded number open.
        const int parentFd = from.OpenAgain();
        if (parentFd < 0) {
            fImpl->Clear();
            return false;
        }
        const bool read = fImpl->Fill(from.Boundaries, parentFd, raw);
        ::close(parentFd);
        return read;
    }
    return fImpl->Fill(from.Boundaries, from.Fd, raw);
}

// A listed folder's own descriptor and place, apart from the listing: a thread reading one of
// its subfolders holds this, so the walk may drop the listing meanwhile without the descriptor
// being closed, or reused for another file, under that thread.
class TOpenFolder {
public:
    TOpenFolder() = default;
    TOpenFolder(const TOpenFolder&) = delete;
    TOpenFolder& operator=(const TOpenFolder&) = delete;
    ~TOpenFolder()
    {
        if (Fd >= 0)
            ::close(Fd);
    }

    int Fd = -1;
    std::string HostFolder;
    size_t StartLength = 0;
    std::shared_ptr<const TBoundaries> Boundaries;
};

std::shared_ptr<const TOpenFolder> TFolderListing::ShareOpenFolder() const
{
    if (!fImpl || fImpl->Fd < 0 || !fImpl->Boundaries)
        return nullptr;
    auto shared = std::make_shared<TOpenFolder>();
    shared->Fd = ::fcntl(fImpl->Fd, F_DUPFD_CLOEXEC, 0);
    if (shared->Fd < 0)
        return nullptr;
    shared->HostFolder = fImpl->HostFolder;
    shared->StartLength = fImpl->StartLength;
    shared->Boundaries = fImpl->Boundaries;
    return shared;
}

std::string_view TFolderListing::HostName(int index) const
{
    const Impl::TSlot& slot = fImpl->Slots[size_t(index)];
    return std::string_view(fImpl->RawName(slot), slot.Length);
}

bool TFolderListing::ReadSubfolder(
    const TOpenFolder& parent, std::string_view hostName, const std::atomic<bool>* cancel)
{
    if (!fImpl)
        fImpl = std::make_unique<Impl>();
    fImpl->Clear();
    // One name inside the parent, never a path to elsewhere.
    if (parent.Fd < 0 || hostName.empty() || hostName == "." || hostName == ".."
        || hostName.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos)
        return false;
    const std::string name(hostName);
    std::string& hostFolder = fImpl->HostFolder;
    hostFolder.assign(parent.HostFolder);
    if (hostFolder.empty() || hostFolder.back() != '/')
        hostFolder += '/';
    hostFolder.append(name);
    fImpl->StartLength = parent.StartLength;
    return fImpl->Fill(parent.Boundaries, parent.Fd, name.c_str(), cancel);
}

bool TFolderListing::Impl::Fill(std::shared_ptr<const TBoundaries> boundaries, int parentFd,
    const char* nameInParent, const std::atomic<bool>* cancel)
{
    TFolderReader reader(HostFolder, *boundaries, parentFd, nameInParent);
    if (!reader.IsOpen()) {
        HostFolder.clear();
        return false;
    }
    const bool complete = reader.ForEach(
        [&](size_t bytes) {
            // A record takes at least 24 bytes and holds its name: enough room for the block
            // in one step, never a regrowth per entry.
            Slots.reserve(Slots.size() + bytes / 24);
            RawNames.reserve(RawNames.size() + bytes);
        },
        [&](const char* name, size_t length, TChildKind kind, const struct stat* known) {
            // No Windows form: a backslash would read as a separator, and bytes the locale
            // cannot decode would not come back to the same name. Kept aside to be reported.
            if (std::memchr(name, '\\', length)) {
                Unshowable.push_back({std::string(name, length), kind == TChildKind::Folder});
                return true;
            }
            TSlot slot;
            slot.Name = quint32(RawNames.size());
            slot.Length = quint16(length);
            const bool folder = kind == TChildKind::Folder;
            if (folder)
                slot.Flags |= kFolder;
            const bool ascii = IsAscii(name, length);
            if (ascii) {
                slot.Flags |= kAscii;
                slot.Key = AsciiSortKey(name, length);
                if (length > 0)
                    slot.LastFolded = quint8(FoldUnit(name[length - 1]));
            }
            if (!ascii || known) {
                TFindData early;
                if (!ascii) {
                    std::optional<QString> decoded = DecodeName(name, length);
                    if (!decoded) {
                        Unshowable.push_back(
                            {std::string(name, length), kind == TChildKind::Folder});
                        return true;
                    }
                    early.cFileName = std::move(*decoded);
                }
                early.dwFileAttributes = ListedAttributes(folder, name);
                if (known) {
                    FillFromStat(early, *known);
                    slot.Flags |= kStated;
                }
                slot.Early = qint32(Early.size());
                Early.push_back(std::move(early));
            }
            RawNames.append(name, length + 1);
            Slots.push_back(slot);
            return true;
        },
        cancel);
    if (!complete) {
        Clear();
        return false;
    }

    std::sort(Slots.begin(), Slots.end(), [this](const TSlot& a, const TSlot& b) {
        if (a.Flags & b.Flags & kAscii) {
            if (a.Key != b.Key)
                return a.Key < b.Key;
            return AsciiNameLess(
                std::string_view(RawName(a), a.Length), std::string_view(RawName(b), b.Length));
        }
        return NameLess(UnitsOf(a), UnitsOf(b));
    });

    Boundaries = std::move(boundaries);
    struct stat self;
    if (::fstat(reader.Fd(), &self) == 0) {
        FolderDevice = quint64(self.st_dev);
        FolderInode = quint64(self.st_ino);
    }
    if (gOpenListings.fetch_add(1) < kMaxOpenListings) {
        Fd = reader.ReleaseFd();
    } else {
        gOpenListings.fetch_sub(1);
    }
    return true;
}

int TFolderListing::Count() const
{
    return fImpl ? int(fImpl->Slots.size()) : 0;
}

const QString& TFolderListing::Name(int index) const
{
    return fImpl->Describe(size_t(index)).cFileName;
}

bool TFolderListing::IsFolder(int index) const
{
    return fImpl->Slots[size_t(index)].Flags & Impl::kFolder;
}

const TFindData& TFolderListing::Entry(int index)
{
    Impl& impl = *fImpl;
    TFindData& data = impl.Describe(size_t(index));
    Impl::TSlot& slot = impl.Slots[size_t(index)];
    if (!(slot.Flags & Impl::kStated)) {
        slot.Flags |= Impl::kStated;
        const char* raw = impl.RawName(slot);
        struct stat info;
        int result;
        if (impl.Fd >= 0) {
            result = ::fstatat(impl.Fd, raw, &info, AT_SYMLINK_NOFOLLOW);
        } else {
            std::string path = impl.HostFolder;
            if (path.empty() || path.back() != '/')
                path += '/';
            path += raw;
            result = ::lstat(path.c_str(), &info);
        }
        // A vanished entry keeps size and time 0; its name and kind are still what was listed.
        if (result == 0)
            FillFromStat(data, info);
    }
    return data;
}

std::vector<int> TFolderListing::Matching(QStringView spec) const
{
    return Matching(TWildcard(spec));
}

std::vector<int> TFolderListing::Matching(const TWildcard& spec) const
{
    std::vector<int> matches;
    if (!fImpl || spec.fShape == TWildcard::TShape::Nothing)
        return matches;
    const Impl& impl = *fImpl;
    const bool everything = spec.fShape == TWildcard::TShape::Everything;
    const char16_t first = spec.fFirst;
    const char16_t last = spec.fLast;
    const size_t count = impl.Slots.size();
    const Impl::TSlot* listed = impl.Slots.data();
    for (size_t i = 0; i < count; ++i) {
        const Impl::TSlot& slot = listed[i];
        bool hit;
        if (slot.Flags & Impl::kAscii) {
            // The first and last units tested here, on the bytes: most names end here.
            if (!everything && slot.Length > 0
                && ((first && char16_t(slot.Key >> 56) != first)
                    || (last && char16_t(slot.LastFolded) != last)))
                continue;
            hit = spec.MatchesAscii(std::string_view(impl.RawName(slot), slot.Length));
        } else {
            hit = spec.Matches(impl.Early[size_t(slot.Early)].cFileName);
        }
        if (hit)
            matches.push_back(int(i));
    }
    return matches;
}

bool HasSubfolder(const QString& windowsFolder)
{
    const std::optional<TLocated> located = Locate(windowsFolder);
    if (!located)
        return false;
    const std::string hostFolder = located->HostFolder.toStdString();
    TFolderReader reader(hostFolder, *located->Boundaries);
    if (!reader.IsOpen())
        return false;
    bool found = false;
    reader.ForEach([](size_t) {},
        [&](const char* name, size_t length, TChildKind kind, const struct stat*) {
            if (kind == TChildKind::Folder && !std::memchr(name, '\\', length)
                && DecodeName(name, length))
                found = true;
            return !found;
        });
    return found;
}

int TFolderListing::Impl::OpenAgain() const
{
    if (HostFolder.empty() || StartLength > HostFolder.size())
        return -1;
    constexpr int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    int fd = ::open(HostFolder.substr(0, StartLength).c_str(), flags);
    size_t at = StartLength;
    while (fd >= 0 && at < HostFolder.size()) {
        if (HostFolder[at] == '/') {
            ++at;
            continue;
        }
        const size_t end = std::min(HostFolder.find('/', at), HostFolder.size());
        const std::string name = HostFolder.substr(at, end - at);
        const int next = ::openat(fd, name.c_str(), flags | O_NOFOLLOW);
        ::close(fd);
        fd = next;
        at = end;
    }
    struct stat self;
    if (fd < 0 || ::fstat(fd, &self) != 0 || quint64(self.st_dev) != FolderDevice
        || quint64(self.st_ino) != FolderInode) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

bool TFolderListing::Impl::Reopen()
{
    if (Fd >= 0)
        return true;
    const int fd = OpenAgain();
    if (fd < 0)
        return false;
    // Kept for the rest of this listing's life, like a descriptor that was never given back.
    gOpenListings.fetch_add(1);
    Fd = fd;
    return true;
}

TFileAnchor TFolderListing::Anchor(int index)
{
    TFileAnchor anchor;
    if (!fImpl || index < 0 || index >= Count() || IsFolder(index))
        return anchor;
    const TFindData& data = Entry(index);
    Impl& impl = *fImpl;
    if (!impl.Reopen())
        return anchor;
    const Impl::TSlot& slot = impl.Slots[size_t(index)];
    anchor.FolderFd = impl.Fd;
    anchor.Name = QByteArray(impl.RawName(slot), slot.Length);
    anchor.HostFolder = QByteArray::fromStdString(impl.HostFolder);
    anchor.Device = data.HostDevice;
    anchor.Inode = data.HostInode;
    anchor.FolderDevice = impl.FolderDevice;
    anchor.FolderInode = impl.FolderInode;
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
    // What can be read is kept; a byte that cannot, and the backslash, are written as <XX>.
    const std::string& raw = fImpl->Unshowable[size_t(index)].Name;
    QString shown;
    size_t at = 0;
    while (at < raw.size()) {
        size_t size = 1;
        const auto lead = static_cast<unsigned char>(raw[at]);
        if (lead >= 0xC0 && lead < 0xF8)
            size = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        std::optional<QString> piece;
        if (at + size <= raw.size() && raw[at] != '\\')
            piece = DecodePlainUtf8(raw.data() + at, size);
        if (piece && !piece->isEmpty() && lead >= 0x20) {
            shown += *piece;
            at += size;
        } else {
            shown += QStringLiteral("<%1>").arg(uint(lead), 2, 16, QLatin1Char('0')).toUpper();
            ++at;
        }
    }
    return shown;
}

TFileAnchor TFolderListing::UnshowableAnchor(int index)
{
    TFileAnchor anchor;
    if (!fImpl || index < 0 || index >= UnshowableCount() || !fImpl->Reopen())
        return anchor;
    Impl& impl = *fImpl;
    const std::string& raw = impl.Unshowable[size_t(index)].Name;
    anchor.FolderFd = impl.Fd;
    anchor.Name = QByteArray(raw.data(), qsizetype(raw.size()));
    anchor.HostFolder = QByteArray::fromStdString(impl.HostFolder);
    anchor.FolderDevice = impl.FolderDevice;
    anchor.FolderInode = impl.FolderInode;
    anchor.Unshowable = true;
    return anchor;
}
