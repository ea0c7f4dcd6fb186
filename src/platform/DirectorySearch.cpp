#include "platform/DirectorySearch.h"

#include "platform/DriveTable.h"
#include "platform/FileTime.h"
#include "platform/MountTable.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>

namespace {

// ---- Names without case -------------------------------------------------------------------

inline char16_t FoldUnit(char16_t c)
{
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
    const char32_t upper = QChar::toUpper(char32_t(c));
    return upper <= 0xFFFF ? char16_t(upper) : c;
}

// Upper-cased code units compared as numbers: the order an NTFS folder keeps. Names equal but
// for case fall back to their exact units, so the order never depends on what came first.
bool NameLess(const QString& a, const QString& b)
{
    const char16_t* pa = reinterpret_cast<const char16_t*>(a.constData());
    const char16_t* pb = reinterpret_cast<const char16_t*>(b.constData());
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (pa[i] == pb[i])
            continue;
        const char16_t fa = FoldUnit(pa[i]);
        const char16_t fb = FoldUnit(pb[i]);
        if (fa != fb)
            return fa < fb;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return std::u16string_view(pa, a.size()) < std::u16string_view(pb, b.size());
}

// ---- Wildcards ----------------------------------------------------------------------------

// Greedy match with one remembered star: each star only moves forward, so the work is bounded
// by name length times spec length whatever the number of stars. The spec comes folded.
template <bool kWithTrailingDot> bool MatchFolded(QStringView name, std::u16string_view spec)
{
    const char16_t* units = reinterpret_cast<const char16_t*>(name.data());
    const qsizetype nameLength = name.size() + (kWithTrailingDot ? 1 : 0);
    const qsizetype specLength = qsizetype(spec.size());
    auto unitAt = [&](qsizetype i) -> char16_t {
        if (kWithTrailingDot && i == name.size())
            return u'.';
        return FoldUnit(units[i]);
    };
    qsizetype n = 0;
    qsizetype s = 0;
    qsizetype starSpec = -1;
    qsizetype starName = 0;
    while (n < nameLength) {
        if (s < specLength) {
            const char16_t p = spec[s];
            if (p == u'*') {
                starSpec = s++;
                starName = n;
                continue;
            }
            if (p == u'?' || p == unitAt(n)) {
                ++s;
                ++n;
                continue;
            }
        }
        if (starSpec < 0)
            return false;
        s = starSpec + 1;
        n = ++starName;
    }
    while (s < specLength && spec[s] == u'*')
        ++s;
    return s == specLength;
}

// A specification folded once and sorted by shape: "*" and "*.*" take every name, "*" followed
// by plain text (the usual "*.tmp") is a suffix test; the rest goes through the matcher.
class TCompiledSpec {
public:
    explicit TCompiledSpec(QStringView spec)
        : fFolded(size_t(spec.size()), u'\0')
    {
        for (qsizetype i = 0; i < spec.size(); ++i)
            fFolded[size_t(i)] = FoldUnit(spec[i].unicode());
        const std::u16string_view tail
            = std::u16string_view(fFolded).substr(fFolded.empty() ? 0 : 1);
        if (fFolded == u"*" || fFolded == u"*.*")
            fShape = TShape::Everything;
        else if (!fFolded.empty() && fFolded[0] == u'*'
            && tail.find_first_of(u"*?") == std::u16string_view::npos)
            fShape = TShape::Suffix;
    }

    bool Matches(QStringView name) const
    {
        switch (fShape) {
        case TShape::Everything:
            return true;
        case TShape::Suffix:
            return EndsWith(name, false)
                || (EndsWithDot() && !name.contains(u'.') && EndsWith(name, true));
        case TShape::General:
            break;
        }
        if (MatchFolded<false>(name, fFolded))
            return true;
        // A name without a dot is also tried as if it ended in one: "*." takes it.
        return !name.contains(u'.') && MatchFolded<true>(name, fFolded);
    }

    const std::u16string& Folded() const { return fFolded; }

private:
    enum class TShape { General, Everything, Suffix };

    bool EndsWithDot() const { return fFolded.back() == u'.'; }

    // Whether the name (with a dot added when asked) ends with the text after the star.
    bool EndsWith(QStringView name, bool withTrailingDot) const
    {
        const std::u16string_view literal = std::u16string_view(fFolded).substr(1);
        const qsizetype length = name.size() + (withTrailingDot ? 1 : 0);
        if (length < qsizetype(literal.size()))
            return false;
        const char16_t* units = reinterpret_cast<const char16_t*>(name.data());
        qsizetype n = length - 1;
        for (qsizetype l = qsizetype(literal.size()) - 1; l >= 0; --l, --n) {
            const char16_t unit = (withTrailingDot && n == name.size()) ? u'.' : FoldUnit(units[n]);
            if (unit != literal[size_t(l)])
                return false;
        }
        return true;
    }

    std::u16string fFolded;
    TShape fShape = TShape::General;
};

// ---- Where a walk stops -------------------------------------------------------------------

QByteArray RealPathOf(const QByteArray& path)
{
    char real[PATH_MAX];
    if (::realpath(path.constData(), real))
        return QByteArray(real);
    return path;
}

// The folders a listing never reports: mount points of pseudo, network and removable file
// systems and the roots of the mapped drives, as real host paths. Their last names let a
// listing test a child by name first and look at the real path only for the rare candidate.
struct TBoundaries {
    QList<TDriveMapping> Mappings;
    quint64 MountGeneration = 0;
    std::unordered_set<std::string> Paths;
    std::unordered_set<std::string> Names;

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
    for (const TMountPoint& mount : TMountTable::Host()->Mounts())
        kinds[mount.MountPoint.toStdString()] = mount.Kind;
    for (const auto& [point, kind] : kinds) {
        if (kind != TMountKind::Local)
            boundaries->Add(QByteArray::fromStdString(point));
    }
    for (const TDriveMapping& mapping : mappings)
        boundaries->Add(RealPathOf(QFile::encodeName(mapping.HostFolder)));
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
    TFolderReader(const QByteArray& hostFolder, const TBoundaries& boundaries, int parentFd = -1,
        const char* nameInParent = nullptr)
        : fHostFolder(hostFolder)
        , fBoundaries(boundaries)
    {
        constexpr int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
        // The name was a folder, not a link, when the parent was listed; a link put in its
        // place since must not lead the walk elsewhere.
        fFd = parentFd >= 0 ? ::openat(parentFd, nameInParent, flags | O_NOFOLLOW)
                            : ::open(hostFolder.constData(), flags);
    }
    ~TFolderReader()
    {
        if (fFd >= 0)
            ::close(fFd);
    }
    TFolderReader(const TFolderReader&) = delete;
    TFolderReader& operator=(const TFolderReader&) = delete;

    bool IsOpen() const { return fFd >= 0; }
    int ReleaseFd() { return std::exchange(fFd, -1); }

    // Calls visit(name, length, kind, statOrNull) for each entry until it returns false.
    // False when the folder could not be read through.
    template <typename Visit> bool ForEach(Visit&& visit)
    {
        thread_local std::unique_ptr<char[]> buffer(new char[kBufferSize]);
        for (;;) {
            const ssize_t got = ::getdents64(fFd, buffer.get(), kBufferSize);
            if (got == 0)
                return true;
            if (got < 0)
                return false;
            for (ssize_t at = 0; at < got;) {
                const auto* record = reinterpret_cast<const struct dirent64*>(buffer.get() + at);
                at += record->d_reclen;
                const char* name = record->d_name;
                if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                    continue;
                const size_t length = std::strlen(name);
                // No Windows form: the backslash would read as a separator.
                if (std::memchr(name, '\\', length))
                    continue;
                struct stat info;
                const struct stat* known = nullptr;
                TChildKind kind = TChildKind::File;
                unsigned char type = record->d_type;
                if (type == DT_UNKNOWN) {
                    if (::fstatat(fFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                        continue; // gone already
                    known = &info;
                    type = S_ISDIR(info.st_mode) ? DT_DIR : DT_REG;
                }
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
        if (fBoundaries.Names.find(std::string(name, length)) == fBoundaries.Names.end())
            return false;
        if (fRealFolder.isEmpty())
            fRealFolder = RealPathOf(fHostFolder);
        std::string child = fRealFolder.toStdString();
        if (child != "/")
            child += '/';
        child.append(name, length);
        return fBoundaries.Paths.count(child) > 0;
    }

    QByteArray fHostFolder;
    QByteArray fRealFolder;
    const TBoundaries& fBoundaries;
    int fFd = -1;
};

bool IsAscii(const char* text, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return false;
    }
    return true;
}

// The name as the program's text, or nothing when it would not come back to the same bytes
// (a name not valid in the locale's encoding could not be acted on afterwards).
std::optional<QString> DecodeName(const char* name, size_t length)
{
    const QByteArray raw = QByteArray::fromRawData(name, qsizetype(length));
    QString decoded = QFile::decodeName(raw);
    if (!IsAscii(name, length) && QFile::encodeName(decoded) != raw)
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

bool MatchesWildcard(QStringView name, QStringView spec)
{
    return TCompiledSpec(spec).Matches(name);
}

// ---- The listing --------------------------------------------------------------------------

struct TFolderListing::Impl {
    struct TEntry {
        TFindData Data;
        quint32 RawName = 0; // offset into RawNames
        bool Folder = false;
        bool Stated = false;
    };

    QByteArray HostFolder;
    std::string RawNames; // names as the host wrote them, each ended by a zero
    std::vector<TEntry> Entries;
    int Fd = -1;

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
        RawNames.clear();
        Entries.clear();
        Boundaries.reset();
    }

    // Lists hostFolder (opened from parentFd when one is given) and sorts the entries.
    bool Fill(const QByteArray& hostFolder, std::shared_ptr<const TBoundaries> boundaries,
        int parentFd, const char* nameInParent);

    std::shared_ptr<const TBoundaries> Boundaries;
};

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
    return fImpl->Fill(located->HostFolder, located->Boundaries, -1, nullptr);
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
    const char* raw = from.RawNames.data() + from.Entries[size_t(index)].RawName;
    QByteArray hostFolder = from.HostFolder;
    if (!hostFolder.endsWith('/'))
        hostFolder += '/';
    hostFolder += raw;
    return fImpl->Fill(hostFolder, from.Boundaries, from.Fd, raw);
}

bool TFolderListing::Impl::Fill(const QByteArray& hostFolder,
    std::shared_ptr<const TBoundaries> boundaries, int parentFd, const char* nameInParent)
{
    Impl& impl = *this;
    TFolderReader reader(hostFolder, *boundaries, parentFd, nameInParent);
    if (!reader.IsOpen())
        return false;
    const bool complete = reader.ForEach(
        [&](const char* name, size_t length, TChildKind kind, const struct stat* known) {
            std::optional<QString> decoded = DecodeName(name, length);
            if (!decoded)
                return true;
            Impl::TEntry entry;
            entry.RawName = quint32(impl.RawNames.size());
            impl.RawNames.append(name, length + 1);
            entry.Folder = kind == TChildKind::Folder;
            entry.Data.cFileName = std::move(*decoded);
            if (entry.Folder)
                entry.Data.dwFileAttributes |= FILE_ATTRIBUTE_DIRECTORY;
            if (name[0] == '.')
                entry.Data.dwFileAttributes |= FILE_ATTRIBUTE_HIDDEN;
            if (known) {
                FillFromStat(entry.Data, *known);
                entry.Stated = true;
            }
            impl.Entries.push_back(std::move(entry));
            return true;
        });
    if (!complete) {
        impl.Clear();
        return false;
    }

    std::sort(
        impl.Entries.begin(), impl.Entries.end(), [](const Impl::TEntry& a, const Impl::TEntry& b) {
            return NameLess(a.Data.cFileName, b.Data.cFileName);
        });

    impl.HostFolder = hostFolder;
    impl.Boundaries = std::move(boundaries);
    if (gOpenListings.fetch_add(1) < kMaxOpenListings) {
        impl.Fd = reader.ReleaseFd();
    } else {
        gOpenListings.fetch_sub(1);
    }
    return true;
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
    Impl::TEntry& entry = fImpl->Entries[size_t(index)];
    if (!entry.Stated) {
        entry.Stated = true;
        const char* raw = fImpl->RawNames.data() + entry.RawName;
        struct stat info;
        int result;
        if (fImpl->Fd >= 0) {
            result = ::fstatat(fImpl->Fd, raw, &info, AT_SYMLINK_NOFOLLOW);
        } else {
            const QByteArray path = fImpl->HostFolder + (fImpl->HostFolder.endsWith('/') ? "" : "/")
                + QByteArray(raw);
            result = ::lstat(path.constData(), &info);
        }
        // A vanished entry keeps size and time 0; its name and kind are still what was listed.
        if (result == 0)
            FillFromStat(entry.Data, info);
    }
    return entry.Data;
}

std::vector<int> TFolderListing::Matching(QStringView spec) const
{
    std::vector<int> matches;
    if (!fImpl)
        return matches;
    const TCompiledSpec compiled(spec);
    // A literal first or last unit of the spec must be the name's own first or last unit (the
    // last may also be the dot a name without one is tried with): a cheap test that turns most
    // names away before the full match.
    const auto isLiteral = [](char16_t c) { return c != u'*' && c != u'?'; };
    const std::u16string& folded = compiled.Folded();
    const char16_t first = !folded.empty() && isLiteral(folded.front()) ? folded.front() : 0;
    const char16_t last = !folded.empty() && isLiteral(folded.back()) ? folded.back() : 0;
    const auto& entries = fImpl->Entries;
    for (size_t i = 0; i < entries.size(); ++i) {
        const QString& name = entries[i].Data.cFileName;
        if (name.isEmpty())
            continue;
        if (first && FoldUnit(name.front().unicode()) != first)
            continue;
        if (last && FoldUnit(name.back().unicode()) != last && last != u'.')
            continue;
        if (compiled.Matches(name))
            matches.push_back(int(i));
    }
    return matches;
}

bool HasSubfolder(const QString& windowsFolder)
{
    const std::optional<TLocated> located = Locate(windowsFolder);
    if (!located)
        return false;
    TFolderReader reader(located->HostFolder, *located->Boundaries);
    if (!reader.IsOpen())
        return false;
    bool found = false;
    reader.ForEach([&](const char* name, size_t length, TChildKind kind, const struct stat*) {
        if (kind == TChildKind::Folder && DecodeName(name, length))
            found = true;
        return !found;
    });
    return found;
}
