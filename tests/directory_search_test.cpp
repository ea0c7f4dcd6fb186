/*
 * Tests the folder listing, the subfolder probe, wildcard matching and the mount table on drives
 * that MappedDrives sets up or that a swapped-in drive table points at host folders. A
 * TFolderListing is filled by Read on a drive path, or by ReadSubfolder from an index in a parent
 * listing. It is then queried by index through Name, IsFolder, Entry and Matching. The tests pin
 * down the listing's order, which host entries it leaves out and what it reports for each entry.
 * Platform blocks check Windows attributes on one side, and Linux-only behaviour (undecodable
 * names, entries that vanish after a read, mountinfo parsing) on the other.
 */
#include "platform/DirectorySearch.h"
#include "platform/DriveTable.h"
#include "platform/FileTime.h"
#include "platform/MountTable.h"
#include "support/MappedDrives.h"
#include "support/QtPrinting.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Collects the names in listing order, so a whole listing can be compared as one QStringList.
QStringList NamesOf(const TFolderListing& listing)
{
    QStringList names;
    for (int i = 0; i < listing.Count(); ++i)
        names.append(listing.Name(i));
    return names;
}

// Returns -1 when the name is absent, as QStringList::indexOf does; the /proc test relies on that
// value.
int IndexOf(const TFolderListing& listing, const QString& name)
{
    return int(NamesOf(listing).indexOf(name));
}

TEST(FolderListingTest, SortsByNameWithoutCaseFoldersAmongFiles)
{
    // Only drive C is set up, so other drive letters stay unmapped for this test.
    MappedDrives drives({'C'});
    drives.MakeFile(QStringLiteral("C:\\b"), 1);
    drives.MakeFile(QStringLiteral("C:\\C"), 1);
    drives.MakeFolder(QStringLiteral("C:\\A"));
    drives.MakeFile(QStringLiteral("C:\\a_"), 1);
    drives.MakeFile(QStringLiteral("C:\\_z"), 1);

    TFolderListing listing;
    // A bare drive "C:" with no backslash is read as that drive's root.
    ASSERT_TRUE(listing.Read(QStringLiteral("C:")));
    // Upper-cased "_" (0x5F) sorts after the letters, as on NTFS.
    EXPECT_EQ(NamesOf(listing),
        QStringList({QStringLiteral("A"), QStringLiteral("a_"), QStringLiteral("b"),
            QStringLiteral("C"), QStringLiteral("_z")}));
    // Index 0 is folder A and index 2 is file b, which shows that folders are sorted among files
    // rather than grouped first.
    EXPECT_TRUE(listing.IsFolder(0));
    EXPECT_FALSE(listing.IsFolder(2));
}

TEST(FolderListingTest, ReportsSizeTimeAndAttributes)
{
    MappedDrives drives({'C'});
    // A UTC time keeps the expected file time independent of the machine's time zone.
    const QDateTime time(QDate(2020, 2, 3), QTime(4, 5, 6), Qt::UTC);
    drives.MakeFile(QStringLiteral("C:\\Temp\\data.bin"), 5000000000LL, time);
    const QString hidden = drives.MakeFile(QStringLiteral("C:\\Temp\\.hidden"), 3);
#ifdef Q_OS_WIN
    // A leading dot hides a file only on Linux; Windows keeps the attribute itself.
    ASSERT_TRUE(SetFileAttributesW(
        reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(hidden).utf16()),
        FILE_ATTRIBUTE_HIDDEN));
    // A file just written carries the archive attribute.
    constexpr quint32 written = 0x20; // FILE_ATTRIBUTE_ARCHIVE
#else
    // Without an archive bit, a plain file written here reports attributes 0.
    constexpr quint32 written = 0;
#endif
    const QString locked = drives.MakeFile(QStringLiteral("C:\\Temp\\locked.txt"), 7);
    // Read-only for owner, group and others must surface as FILE_ATTRIBUTE_READONLY.
    ASSERT_TRUE(QFile::setPermissions(
        locked, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    drives.MakeFolder(QStringLiteral("C:\\Temp\\sub"));

    TFolderListing listing;
    ASSERT_TRUE(listing.Read(QStringLiteral("C:\\Temp")));
    // Four entries: data.bin, .hidden, locked.txt and sub. The dot file is listed, not skipped.
    ASSERT_EQ(listing.Count(), 4);

    const TFindData& data = listing.Entry(IndexOf(listing, QStringLiteral("data.bin")));
    EXPECT_EQ(data.cFileName, QStringLiteral("data.bin"));
    EXPECT_EQ(data.nFileSize, 5000000000LL);
    // 5000000000 = 1 × 4294967296 + 705032704, so the upper 32-bit half of the size is 1.
    EXPECT_EQ(data.nFileSizeHigh(), 1u);
    EXPECT_EQ(data.ftLastWriteTime, FileTimeFromUnix(time.toSecsSinceEpoch(), 0));
    EXPECT_EQ(data.dwFileAttributes, written);

    EXPECT_EQ(listing.Entry(IndexOf(listing, QStringLiteral(".hidden"))).dwFileAttributes,
        quint32(FILE_ATTRIBUTE_HIDDEN) | written);
    EXPECT_EQ(listing.Entry(IndexOf(listing, QStringLiteral("locked.txt"))).dwFileAttributes,
        quint32(FILE_ATTRIBUTE_READONLY) | written);
    const TFindData& folder = listing.Entry(IndexOf(listing, QStringLiteral("sub")));
    // A folder reports the directory attribute alone, with no archive bit, and size 0.
    EXPECT_EQ(folder.dwFileAttributes, quint32(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(folder.nFileSize, 0);
}

TEST(FolderListingTest, LinksAreFilesAndNeverFollowed)
{
    // Skipped where the host cannot create symbolic links.
    if (!MappedDrives::SymlinksCanBeMade())
        GTEST_SKIP() << "no symbolic links can be made here";
    MappedDrives drives({'C'});
    drives.MakeFile(QStringLiteral("C:\\target\\big.dat"), 100000);
    const QString target = drives.HostPath(QStringLiteral("C:\\target"));
    drives.MakeSymlink(QStringLiteral("C:\\Temp\\to-folder"), target);
    drives.MakeSymlink(
        QStringLiteral("C:\\Temp\\to-file.dat"), target + QStringLiteral("/big.dat"));
    // The target does not exist, yet the link must still be listed because it is not followed.
    drives.MakeSymlink(QStringLiteral("C:\\Temp\\dangling"), QStringLiteral("/no/such/thing"));

    TFolderListing listing;
    ASSERT_TRUE(listing.Read(QStringLiteral("C:\\Temp")));
    // All three links appear, including the dangling one.
    ASSERT_EQ(listing.Count(), 3);
    for (int i = 0; i < listing.Count(); ++i) {
        EXPECT_FALSE(listing.IsFolder(i)) << listing.Name(i).toStdString();
        const TFindData& data = listing.Entry(i);
        EXPECT_FALSE(data.IsFolder());
#ifndef Q_OS_WIN
        struct stat own;
        // lstat reads the link itself rather than its target, so the entry must carry the link's
        // size and not the target's 100000 bytes.
        ASSERT_EQ(::lstat(QFile::encodeName(
                              drives.HostPath(QStringLiteral("C:\\Temp\\") + data.cFileName))
                              .constData(),
                      &own),
            0);
        EXPECT_EQ(data.nFileSize, qint64(own.st_size)) << "the link's own size";
#endif
    }
    // The link to a folder does not make C:\Temp count as having a subfolder.
    EXPECT_FALSE(HasSubfolder(QStringLiteral("C:\\Temp")));
    // Upper-cased, the order is DANGLING, TO-FILE.DAT, TO-FOLDER ("I" before "O"). So only index 1
    // matches, and it matches on the link's own name.
    EXPECT_EQ(listing.Matching(u"*.dat"), std::vector<int> {1});
}

TEST(FolderListingTest, AnotherDrivesRootIsNotAFolderOfThisOne)
{
    QTemporaryDir root;
    // QTemporaryDir deletes this tree when it goes out of scope.
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("inner/deeper")));
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("plain")));
    const TDriveTable previous = TDriveTable::Current();
    // D: points at C:'s "inner" folder, so one host folder is both C:\inner and the root of D:.
    TDriveTable::SetCurrent(TDriveTable(
        {{QChar(u'C'), root.path()}, {QChar(u'D'), root.path() + QStringLiteral("/inner")}}));

    TFolderListing listing;
    EXPECT_TRUE(listing.Read(QStringLiteral("C:")));
    // "inner" is left out of C: because it is another drive's root, and "plain" remains.
    EXPECT_EQ(NamesOf(listing), QStringList {QStringLiteral("plain")});
    EXPECT_TRUE(listing.Read(QStringLiteral("D:")));
    // D: lists the contents of its own root.
    EXPECT_EQ(NamesOf(listing), QStringList {QStringLiteral("deeper")});
    // "plain" is what makes HasSubfolder true for C:.
    EXPECT_TRUE(HasSubfolder(QStringLiteral("C:")));
    EXPECT_FALSE(HasSubfolder(QStringLiteral("C:\\plain")));

    // Only "inner" remains, and it belongs to D:.
    ASSERT_TRUE(QDir(root.path()).rmdir(QStringLiteral("plain")));
    // Once "plain" is removed, the only host subfolder left is D:'s root, so C: reports none.
    EXPECT_FALSE(HasSubfolder(QStringLiteral("C:")));
    // Restores the drive table so later tests see the one they started with.
    TDriveTable::SetCurrent(previous);
}

TEST(FolderListingTest, PseudoFileSystemsAreNotFoldersOfTheRoot)
{
    const std::shared_ptr<const TMountTable> mounts = TMountTable::Host();
    const TMountPoint* proc = mounts->MountHolding("/proc");
    // Skips unless /proc is itself a pseudo mount point, not just a path inside some other mount.
    if (!proc || proc->MountPoint != "/proc" || proc->Kind != TMountKind::Pseudo)
        GTEST_SKIP() << "no proc file system at /proc here";
    const TDriveTable previous = TDriveTable::Current();
    TDriveTable::SetCurrent(TDriveTable({{QChar(u'C'), QStringLiteral("/")}}));
    TFolderListing listing;
    ASSERT_TRUE(listing.Read(QStringLiteral("C:")));
    // -1 means the pseudo file system was dropped from the root's listing.
    EXPECT_EQ(IndexOf(listing, QStringLiteral("proc")), -1);
    const int usr = IndexOf(listing, QStringLiteral("usr"));
    ASSERT_GE(usr, 0);
    // An ordinary folder of the same root is kept and still reads as a folder.
    EXPECT_TRUE(listing.IsFolder(usr));
    TDriveTable::SetCurrent(previous);
}

// A Windows name can hold neither a backslash nor bytes that are no text.
#ifndef Q_OS_WIN
TEST(FolderListingTest, LeavesOutNamesWithoutAWindowsForm)
{
    MappedDrives drives({'C'});
    drives.MakeFile(QStringLiteral("C:\\ok.txt"), 1);
    const QByteArray host = QFile::encodeName(drives.HostFolder(u'C'));
    // Linux allows a backslash inside a name, which no Windows path can hold. The open QFile
    // creates the file and keeps it open until the end of the test.
    QFile backslash(QFile::decodeName(host + "/a\\b.txt"));
    ASSERT_TRUE(backslash.open(QIODevice::WriteOnly));
    const QByteArray invalid = host + "/bad\xff.txt";
    // If the locale decodes this byte to text that encodes back to the same byte, the name would
    // rightly be kept, so the file is made only when the round trip fails.
    const bool invalidRoundTrips
        = QFile::encodeName(QFile::decodeName(QByteArray("\xff"))) == QByteArray("\xff");
    if (!invalidRoundTrips) {
        // ::creat takes the raw bytes directly, which QFile would not do for a name that does not
        // round-trip.
        const int fd = ::creat(invalid.constData(), 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }

    TFolderListing listing;
    ASSERT_TRUE(listing.Read(QStringLiteral("C:")));
    // Only ok.txt survives; both other names are dropped.
    EXPECT_EQ(NamesOf(listing), QStringList {QStringLiteral("ok.txt")});
    // QDir cannot name it to remove it.
    ::unlink(invalid.constData());
}
#endif

// Windows hands out size and time with the name; only Linux looks them up afterwards.
#ifndef Q_OS_WIN
TEST(FolderListingTest, VanishedEntryKeepsItsNameWithSizeAndTimeZero)
{
    MappedDrives drives({'C'});
    const QString gone = drives.MakeFile(QStringLiteral("C:\\gone.tmp"), 50);
    drives.MakeFile(QStringLiteral("C:\\kept.tmp"), 60);
    TFolderListing listing;
    ASSERT_TRUE(listing.Read(QStringLiteral("C:")));
    // The file is removed after Read but before its entry is first asked for, so the later lookup
    // of its size and time finds nothing.
    ASSERT_TRUE(QFile::remove(gone));

    // gone.tmp sorts before kept.tmp, so index 0 is the removed file. It keeps its name while its
    // size and time read 0.
    const TFindData& data = listing.Entry(0);
    EXPECT_EQ(data.cFileName, QStringLiteral("gone.tmp"));
    EXPECT_EQ(data.nFileSize, 0);
    EXPECT_EQ(data.ftLastWriteTime, 0);
    // The other entry still gets its real size, so one failed lookup does not spoil the rest.
    EXPECT_EQ(listing.Entry(1).nFileSize, 60);
}
#endif

TEST(FolderListingTest, ReadFailsWithAnEmptyListing)
{
    MappedDrives drives({'C'});
    drives.MakeFile(QStringLiteral("C:\\file.txt"), 1);
    TFolderListing listing;
    ASSERT_TRUE(listing.Read(QStringLiteral("C:")));
    // Each path fails for its own reason: a folder that does not exist, a file, the unmapped drive
    // X, a relative path and a UNC path.
    for (const char* folder : {"C:\\missing", "C:\\file.txt", "X:\\", "relative", "\\\\srv\\x"}) {
        EXPECT_FALSE(listing.Read(QString::fromUtf8(folder))) << folder;
        // A failed Read also empties a listing that previously held file.txt.
        EXPECT_EQ(listing.Count(), 0) << folder;
        EXPECT_FALSE(HasSubfolder(QString::fromUtf8(folder))) << folder;
    }
}

TEST(FolderListingTest, MatchingServesEverySpecFromOneListing)
{
    MappedDrives drives({'C'});
    for (const char* name : {"a.tmp", "B.TMP", "c.log", "README", "~d.tmp"})
        drives.MakeFile(QStringLiteral("C:\\") + QString::fromUtf8(name), 1);
    drives.MakeFolder(QStringLiteral("C:\\folder.tmp"));
    TFolderListing listing;
    ASSERT_TRUE(listing.Read(QStringLiteral("C:")));
    // Order: a.tmp B.TMP c.log folder.tmp README ~d.tmp
    EXPECT_EQ(listing.Matching(u"*.tmp"), (std::vector<int> {0, 1, 3, 5}));
    // "*." matches only names with no extension, here README.
    EXPECT_EQ(listing.Matching(u"*."), std::vector<int> {4});
    EXPECT_EQ(listing.Matching(u"~*.*"), std::vector<int> {5});
    // "*.*" matches all six entries, including README, which has no dot.
    EXPECT_EQ(listing.Matching(u"*.*").size(), 6u);
    EXPECT_TRUE(listing.Matching(u"*.bak").empty());
}

TEST(FolderListingTest, SubfolderReadFromItsParentListsWhatAFullReadLists)
{
    MappedDrives drives({'C'});
    drives.MakeFile(QStringLiteral("C:\\Temp\\Sub\\b.tmp"), 5);
    drives.MakeFile(QStringLiteral("C:\\Temp\\Sub\\A.log"), 6);
    drives.MakeFolder(QStringLiteral("C:\\Temp\\Sub\\inner"));
    // "Swapped" exists only to be replaced by a link at the end of the test.
    drives.MakeFolder(QStringLiteral("C:\\Temp\\Swapped"));
    drives.MakeFile(QStringLiteral("C:\\Temp\\file.txt"), 1);

    TFolderListing parent;
    ASSERT_TRUE(parent.Read(QStringLiteral("C:\\Temp")));
    const int sub = IndexOf(parent, QStringLiteral("Sub"));
    TFolderListing child;
    // Reads the entry at index sub of parent, which must list what a direct Read of the same path
    // lists.
    ASSERT_TRUE(child.ReadSubfolder(parent, sub));
    TFolderListing full;
    ASSERT_TRUE(full.Read(QStringLiteral("C:\\Temp\\Sub")));
    EXPECT_EQ(NamesOf(child), NamesOf(full));
    EXPECT_EQ(child.Entry(IndexOf(child, QStringLiteral("b.tmp"))).nFileSize, 5);
    TFolderListing grandchild;
    // ReadSubfolder also works from a listing that was itself made by ReadSubfolder.
    EXPECT_TRUE(grandchild.ReadSubfolder(child, IndexOf(child, QStringLiteral("inner"))));

    // A file's index fails and leaves child empty.
    EXPECT_FALSE(child.ReadSubfolder(parent, IndexOf(parent, QStringLiteral("file.txt"))));
    EXPECT_EQ(child.Count(), 0);
    // An index one past the end fails as well.
    EXPECT_FALSE(child.ReadSubfolder(parent, parent.Count()));

    // A folder swapped for a link after the listing is not entered, also by a parent that
    // gave its descriptor back because too many listings were open.
    std::vector<TFolderListing> holdingDescriptors(300);
    // Holding 300 listings open makes parentWithoutDescriptor, as the comment above describes, a
    // parent that has given its descriptor back.
    for (TFolderListing& held : holdingDescriptors)
        ASSERT_TRUE(held.Read(QStringLiteral("C:\\Temp")));
    TFolderListing parentWithoutDescriptor;
    ASSERT_TRUE(parentWithoutDescriptor.Read(QStringLiteral("C:\\Temp")));
    // The skip comes after both parents are read, so each still lists Swapped as a folder.
    if (!MappedDrives::SymlinksCanBeMade())
        GTEST_SKIP() << "no symbolic links can be made here to swap for the folder";
    const QString swapped = drives.HostPath(QStringLiteral("C:\\Temp\\Swapped"));
    ASSERT_TRUE(QDir(swapped).removeRecursively());
    // Swapped now links to drive C's host root, which must not be entered as a subfolder.
    drives.MakeSymlink(QStringLiteral("C:\\Temp\\Swapped"), drives.HostFolder(u'C'));
    // Both parents list Swapped as a folder from before the swap, and each read must refuse it.
    for (const TFolderListing* from : {&parent, &parentWithoutDescriptor}) {
        EXPECT_FALSE(child.ReadSubfolder(*from, IndexOf(*from, QStringLiteral("Swapped"))));
        EXPECT_EQ(child.Count(), 0);
    }
}

// ASCII names are ordered and matched on their bytes, other names on their text; both must give
// one order and one set of matches, also where a non-ASCII character folds to an ASCII letter.
TEST(FolderListingTest, AsciiAndOtherNamesShareOneOrderAndOneMatching)
{
    MappedDrives drives({'C'});
    // In the order the listing must give: upper-cased UTF-16 units, exact units on a tie.
    const QStringList ordered = {
        QStringLiteral("a"), QStringLiteral("ab"), QStringLiteral("abcdefg"),
        QStringLiteral("abcdefgh"), QStringLiteral("B"), QStringLiteral("fileZ"),
        QStringLiteral("file_"), // "_" (0x5F) after "Z" (0x5A)
        QString::fromUtf8("file\xc3\xa9"), // é, upper-cased É (0xC9)
        QString::fromUtf8("\xc4\xb1"), // dotless ı: upper-cased "I"
        QStringLiteral("K"),
#ifndef Q_OS_WIN
        QStringLiteral("k"), // one file with "K" where names keep no case
#endif
        QStringLiteral("Report-2020-a"), // the same first 8 units as the next, then A < B
        QStringLiteral("report-2020-B"), QStringLiteral("Z"), QStringLiteral("~t"),
        QString::fromUtf8("\xc3\xa9"),
        QString::fromUtf8("\xc3\x89"
                          "a"),
        QString::fromUtf8("\xf0\x9f\x98\x80.tmp"), // two UTF-16 units
    };
    // Files are created in reverse order, so the listing's order cannot come from creation order.
    QStringList shuffled = ordered;
    std::reverse(shuffled.begin(), shuffled.end());
    for (const QString& name : shuffled)
        drives.MakeFile(QStringLiteral("C:\\") + name, 1);

    TFolderListing listing;
    ASSERT_TRUE(listing.Read(QStringLiteral("C:")));
    // ASSERT rather than EXPECT, because the cases below assume exactly this order.
    ASSERT_EQ(NamesOf(listing), ordered);

    struct TCase {
        const char* Spec;
        QStringList Expected;
    };
    const TCase cases[] = {
        {"I*", {QString::fromUtf8("\xc4\xb1")}},
        {"\xc4\xb1*", {QString::fromUtf8("\xc4\xb1")}}, // a spec folding to ASCII "I*"
        {"*\xc3\xa9", {QString::fromUtf8("file\xc3\xa9"), QString::fromUtf8("\xc3\xa9")}},
        {"?",
            {QStringLiteral("a"), QStringLiteral("B"), QString::fromUtf8("\xc4\xb1"),
                QStringLiteral("K"),
#ifndef Q_OS_WIN
                QStringLiteral("k"),
#endif
                QStringLiteral("Z"), QString::fromUtf8("\xc3\xa9")}},
        {"file?",
            {QStringLiteral("fileZ"), QStringLiteral("file_"), QString::fromUtf8("file\xc3\xa9")}},
        {"??.TMP", {QString::fromUtf8("\xf0\x9f\x98\x80.tmp")}},
        {"?.tmp", {}},
        {"REPORT-2020-?", {QStringLiteral("Report-2020-a"), QStringLiteral("report-2020-B")}},
        {"*.", {ordered.mid(0, ordered.size() - 1)}},
    };
    for (const TCase& c : cases) {
        const QString spec = QString::fromUtf8(c.Spec);
        QStringList matched;
        // Matching returns indices in listing order, so matched keeps the order of ordered.
        for (const int index : listing.Matching(spec))
            matched.append(listing.Name(index));
        EXPECT_EQ(matched, c.Expected) << c.Spec;
        // The one-name test agrees with the listing's.
        for (const QString& name : ordered)
            EXPECT_EQ(MatchesWildcard(name, spec), c.Expected.contains(name))
                << c.Spec << " on " << name.toStdString();
    }
}

// Windows names are text; only Linux ones can be bytes that decode to none.
#ifndef Q_OS_WIN
// A name is kept, as the text the locale decodes, exactly when that text encodes back to the
// host's bytes; well-formed UTF-8 takes a shorter way there that must agree.
TEST(FolderListingTest, KeepsExactlyTheNamesThatComeBackToTheirBytes)
{
    MappedDrives drives({'C'});
    const QByteArray host = QFile::encodeName(drives.HostFolder(u'C'));
    // Each entry is a raw byte name; the comments beside them say which form each takes.
    const QByteArray names[] = {
        "caf\xc3\xa9.txt", // two-byte sequence
        "\xe2\x82\xac"
        "uro", // three bytes
        "\xf0\x9f\x98\x80", // four bytes, a surrogate pair in UTF-16
        "\xef\xbb\xbf"
        "bom.txt", // begins with a byte order mark
        "mid\xef\xbb\xbf"
        "dle", // one inside
        "non\xef\xbf\xbe", // the noncharacter U+FFFE
        "over\xc0\xaf", // overlong "/"
        "sur\xed\xa0\x80", // an encoded surrogate
        "cut\xe2\x82", // sequence cut short
        "high\xf4\x90\x80\x80", // above U+10FFFF
    };
    QStringList expected;
    for (const QByteArray& raw : names) {
        // ::creat is given the raw bytes, because QFile would re-encode the name.
        const int fd = ::creat((host + '/' + raw).constData(), 0644);
        ASSERT_GE(fd, 0) << raw.toHex().toStdString();
        ::close(fd);
        const QString decoded = QFile::decodeName(raw);
        // Builds expected with the same decode-then-encode round trip that the listing is required
        // to apply.
        if (QFile::encodeName(decoded) == raw)
            expected.append(decoded);
    }

    TFolderListing listing;
    ASSERT_TRUE(listing.Read(QStringLiteral("C:")));
    QStringList listed = NamesOf(listing);
    // Both lists are sorted with QStringList::sort, so the check compares sets and ignores the
    // listing's own order.
    listed.sort();
    expected.sort();
    EXPECT_EQ(listed, expected);
    EXPECT_GE(expected.size(), 4); // at least the well-formed ones
    // QDir cannot name the ill-formed ones to remove them.
    for (const QByteArray& raw : names)
        ::unlink((host + '/' + raw).constData());
}
#endif

TEST(FolderListingTest, MovedListingKeepsItsEntries)
{
    MappedDrives drives({'C'});
    drives.MakeFile(QStringLiteral("C:\\one.txt"), 11);
    TFolderListing first;
    ASSERT_TRUE(first.Read(QStringLiteral("C:")));
    // The moved-to listing still reports entry 0 with its size of 11.
    TFolderListing second(std::move(first));
    ASSERT_EQ(second.Count(), 1);
    EXPECT_EQ(second.Entry(0).nFileSize, 11);
}

// The mount table read from /proc/self/mountinfo is Linux's; Windows lists its drive letters.
#ifndef Q_OS_WIN
// A fake removable test: 8:16 is a removable disk, 8:17 its partition.
bool FakeRemovable(quint32 major, quint32 minor)
{
    // Only devices 8:16 and 8:17 count as removable; the /media/usb line uses 8:17.
    return major == 8 && (minor == 16 || minor == 17);
}

TEST(MountTableTest, ClassifiesEachMount)
{
    // Mountinfo fields are mount id, parent id, major:minor, root, mount point, options and
    // optional fields up to "-", then the file system type and the source. A space in a mount
    // point is written as \040, and the garbage line lacks these fields.
    const QByteArray text = "21 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                            "22 21 0:20 / /proc rw,nosuid shared:5 - proc proc rw\n"
                            "23 21 0:21 / /sys rw shared:6 - sysfs sysfs rw\n"
                            "24 21 0:5 / /dev rw shared:2 - devtmpfs udev rw\n"
                            "25 24 0:22 / /dev/pts rw shared:3 - devpts devpts rw\n"
                            "26 21 0:23 / /tmp rw shared:7 - tmpfs tmpfs rw\n"
                            "27 21 0:24 / /mnt/nfs\\040share rw - nfs4 server:/export rw\n"
                            "28 21 8:17 / /media/usb rw shared:9 master:2 - vfat /dev/sdb1 rw\n"
                            "29 21 0:25 / /run/user/1000/gvfs rw - fuse.gvfsd-fuse gvfsd-fuse rw\n"
                            "30 21 0:26 / /mnt/share rw - cifs //host/share rw\n"
                            "31 21 0:27 / /home/ann/remote rw - fuse.sshfs ann@host: rw\n"
                            "32 23 0:28 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
                            "33 21 0:29 / /run rw - tmpfs tmpfs rw\n"
                            "garbage line\n"
                            "34 21 0:30 / /mnt/nfs\\040share rw - ext4 /dev/sdc1 rw\n";
    // The removable test is passed in, so Parse consults no real device.
    const TMountTable table = TMountTable::Parse(text, FakeRemovable);

    struct TKindCase {
        const char* Path;
        QByteArray MountPoint;
        TMountKind Kind;
    };
    // MountHolding picks the deepest mount point that contains the path on whole components. So
    // /tmpfile falls under /, not /tmp, and /run/user falls under /run rather than the deeper gvfs
    // mount.
    const TKindCase cases[] = {
        {"/usr/bin", "/", TMountKind::Local},
        {"/proc/self", "/proc", TMountKind::Pseudo},
        {"/sys", "/sys", TMountKind::Pseudo},
        {"/sys/fs/cgroup/x", "/sys/fs/cgroup", TMountKind::Pseudo},
        {"/dev/pts/0", "/dev/pts", TMountKind::Pseudo},
        {"/dev/null", "/dev", TMountKind::Pseudo},
        {"/tmp/a", "/tmp", TMountKind::Local},
        {"/tmpfile", "/", TMountKind::Local},
        {"/media/usb/DCIM", "/media/usb", TMountKind::Removable},
        {"/run/user/1000/gvfs/x", "/run/user/1000/gvfs", TMountKind::Network},
        {"/run/user", "/run", TMountKind::Local},
        {"/mnt/share/a", "/mnt/share", TMountKind::Network},
        {"/home/ann/remote/a", "/home/ann/remote", TMountKind::Network},
        // Mounted over the NFS share: the later mount hides it.
        {"/mnt/nfs share/a", "/mnt/nfs share", TMountKind::Local},
    };
    for (const TKindCase& c : cases) {
        const TMountPoint* mount = table.MountHolding(c.Path);
        ASSERT_NE(mount, nullptr) << c.Path;
        EXPECT_EQ(mount->MountPoint, c.MountPoint) << c.Path;
        EXPECT_EQ(mount->Kind, c.Kind) << c.Path;
    }
    // 14 of the 15 lines parse.
    EXPECT_EQ(table.Mounts().size(), 14u) << "the garbage line is skipped";
    EXPECT_EQ(table.Mounts()[6].Kind, TMountKind::Network) << "the hidden NFS mount itself";
    // The source is the field after the file system type.
    EXPECT_EQ(table.Mounts()[6].Source, QStringLiteral("server:/export"));
}

TEST(MountTableTest, PseudoMeansKernelStateOnly)
{
    for (const char* type : {"proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2", "debugfs",
             "tracefs", "securityfs", "pstore", "bpf", "configfs", "fusectl", "mqueue", "hugetlbfs",
             "binfmt_misc", "autofs", "efivarfs"})
        EXPECT_EQ(ClassifyFileSystem(QString::fromUtf8(type)), TMountKind::Pseudo) << type;
    // tmpfs and ramfs count as Local, unlike the kernel-state types, so for example /tmp above is
    // listed.
    for (const char* type : {"tmpfs", "ext4", "xfs", "btrfs", "overlay", "vfat", "ramfs"})
        EXPECT_EQ(ClassifyFileSystem(QString::fromUtf8(type)), TMountKind::Local) << type;
    // A FUSE type is matched with its subtype, as in fuse.sshfs.
    for (const char* type :
        {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "9p", "ceph", "glusterfs", "afs"})
        EXPECT_EQ(ClassifyFileSystem(QString::fromUtf8(type)), TMountKind::Network) << type;
}

TEST(MountTableTest, DecodesOctalEscapes)
{
    // Three octal digits after a backslash make one byte: 040 space, 011 tab, 134 backslash, 012
    // newline.
    EXPECT_EQ(DecodeMountinfoEscapes("/a\\040b\\011c\\134d\\012"), QByteArray("/a b\tc\\d\n"));
    // Fewer than three octal digits, or a non-octal digit, are left exactly as written.
    EXPECT_EQ(DecodeMountinfoEscapes("/a\\0x\\9"), QByteArray("/a\\0x\\9")) << "not an escape";
}
#endif

} // namespace
