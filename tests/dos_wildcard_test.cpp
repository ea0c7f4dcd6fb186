/*
 * Checks DOS-style wildcard matching in two ways. The first way creates files in folders on a
 * mapped drive, lists each folder with TFolderListing, and compares the names TWildcard selects
 * with an expected set. The second way calls MatchesWildcard on single pairs of name and
 * specification. The folder test also checks that MatchesWildcard agrees with the search on every
 * listed name, so both paths share one table of expectations. On Windows the expected set grows by
 * the names whose 8.3 short name matches. A last test checks that a specification too long for a
 * Windows path matches nothing.
 */
#include "platform/DirectorySearch.h"
#include "platform/DosWildcard.h"
#include "support/MappedDrives.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// One row of the folder search. Present are the files created in the folder, and Taken is the
// subset the specification should select. Name labels failures through SCOPED_TRACE.
struct TSearchCase {
    const char* Name;
    QString Spec;
    QStringList Present;
    QStringList Taken;
};

// Gives a string of count copies of c, used for long stems and long runs of wildcards.
QString Repeated(char c, int count)
{
    return QString(count, QChar::fromLatin1(c));
}

// What a folder search takes, as FindFirstFileW takes it on Windows: each row lists the names in
// a folder and the names the specification takes from them.
TEST(DosWildcardTest, SearchTakesWhatWindowsTakes)
{
    const QString longStem = Repeated('x', 70);
    // Each Taken list must be a subset of Present, because the per-name check further down
    // compares MatchesWildcard with Taken.contains only for the Present names. As an example of
    // the trailing rules, "*. " drops the space and then the dot, leaving "*", while "* ." drops
    // the dot and the space before it is kept out of the pattern, leaving "*.".
    const TSearchCase cases[] = {
        // Ordinary specifications.
        {"an extension", "*.tmp", {"a.tmp", "B.TMP", "x.y.tmp", "a.tmp.bak", "a.tmp1", "tmp"},
            {"a.tmp", "B.TMP", "x.y.tmp"}},
        {"a tilde and any", "~*.*", {"~WRL0001.tmp", "~lock", "~$doc.docx", "a~.tmp"},
            {"~WRL0001.tmp", "~lock", "~$doc.docx"}},
        {"two characters and a dollar", "*.??$",
            {"setup.ex$", "a.bc$", "x.y.in$", "a.b$", "a.bcd$", "ab$", "a.b.c$"},
            {"setup.ex$", "a.bc$", "x.y.in$"}},
        {"three question marks", "file???._dd",
            {"file123._dd", "FILE001._DD", "file1234._dd", "file123.dd", "file123._dd.bak"},
            {"file123._dd", "FILE001._DD"}},
        {"star", "*", {"a", "a.txt", ".bashrc", "a b"}, {"a", "a.txt", ".bashrc", "a b"}},
        {"star dot", "*.", {"README", "x y", "a.txt", ".bashrc"}, {"README", "x y"}},
        {"star dot star", "*.*", {"README", "a.txt", ".bashrc", "a.b.c"},
            {"README", "a.txt", ".bashrc", "a.b.c"}},
        {"several dots", "*.tar.gz", {"a.tar.gz", "x.y.tar.gz", "a.tar.gz.part", "b.gz"},
            {"a.tar.gz", "x.y.tar.gz"}},
        {"a literal name", "thumbs.db", {"Thumbs.db", "thumbs.db.bak", "thumbs.d"}, {"Thumbs.db"}},
        {"a name and any extension", "chklist.*",
            {"chklist", "CHKLIST.MS", "chklist.a.b", "chklists"},
            {"chklist", "CHKLIST.MS", "chklist.a.b"}},
        {"a name starting with a dot", "*.bashrc", {".bashrc", "x.bashrc", "bashrc"},
            {".bashrc", "x.bashrc"}},
        {"dot star takes only names starting with a dot", ".*",
            {".bashrc", ".a.b", "a.b", "bashrc"}, {".bashrc", ".a.b"}},
        {"names with spaces", "* *", {"a b.txt", " lead", "ab.txt", "new file"},
            {"a b.txt", " lead", "new file"}},
        {"a space inside the spec", "new *.tmp", {"new file.tmp", "new .tmp", "newfile.tmp"},
            {"new file.tmp", "new .tmp"}},

        // Trailing dots and spaces of the specification are dropped.
        {"a trailing space", "*.tmp ", {"a.tmp", "b.txt", "c.tmp1"}, {"a.tmp"}},
        {"two trailing dots are star dot", "*..", {"README", "a.txt"}, {"README"}},
        {"space then dot is star dot", "* .", {"README", "a.txt"}, {"README"}},
        {"dot then space is star", "*. ", {"README", "a.txt"}, {"README", "a.txt"}},
        {"a name with dots and spaces after it", "thumbs.db.. ", {"Thumbs.db", "thumbs.db.bak"},
            {"Thumbs.db"}},
        {"only dots and spaces", ". .", {"a", ".b"}, {}},

        // "?" before a dot or at the end may match nothing, and never matches a dot.
        {"two question marks and a dot", "??.", {"a", "aa", "aaa", "a.b", "ab.c"}, {"a", "aa"}},
        {"fewer characters before the dot", "file???._dd",
            {"file._dd", "file1._dd", "file12._dd", "file123._dd", "file1234._dd"},
            {"file._dd", "file1._dd", "file12._dd", "file123._dd"}},
        {"question marks at the end", "???", {"a", "abc", "abcd", "a.b"}, {"a", "abc"}},
        {"question mark before a dot", "?.x", {".x", "a.x", "ab.x"}, {".x", "a.x"}},
        {"question mark is not a dot", "a?c", {"abc", "a.c", "ac"}, {"abc"}},

        // A dot before "*" or "?" may match the end of the name.
        {"star dot star dot star", "*.*.*", {"a", "a.b", "a.b.c", ".a"},
            {"a", "a.b", "a.b.c", ".a"}},
        {"dot star dot star", ".*.*", {".a", ".a.b", "a", "a.b"}, {".a", ".a.b"}},
        {"star dot question mark", "*.?", {"a", "a.b", "x.y.z", "a.bc"}, {"a", "a.b", "x.y.z"}},

        // DOS_STAR typed as such takes the name's last dot as its last character.
        {"DOS_STAR over the last dot", "ab<exe", {"ab.exe", "abcd.exe", "abcdexe", "acd.exe"},
            {"ab.exe", "abcd.exe", "abcdexe"}},
        {"a form longer than one machine word", longStem + QStringLiteral("???.tmp"),
            {longStem + QStringLiteral("ab.tmp"), longStem + QStringLiteral(".tmp"),
                longStem + QStringLiteral("abcd.tmp")},
            {longStem + QStringLiteral("ab.tmp"), longStem + QStringLiteral(".tmp")}},
    };

    // Maps drive C to a host folder through the current drive table while this object lives, so
    // the C: paths below resolve on the host.
    MappedDrives drives({'C'});
    int row = 0;
    for (const TSearchCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh folder per row (row0, row1, ...) keeps names from earlier rows out of later
        // listings.
        const QString folder = QStringLiteral("C:\\row%1").arg(row++);
        drives.MakeFolder(folder);
        for (const QString& name : c.Present)
            drives.MakeFile(folder + u'\\' + name, 1);
        TFolderListing listing;
        // Comparing the count with Present shows every file was really made; a name the host could
        // not create would otherwise only look unmatched.
        ASSERT_TRUE(listing.Read(folder));
        ASSERT_EQ(listing.Count(), c.Present.size());

        const QString& spec = c.Spec;
        QStringList taken;
        // Matching yields indexes into the listing, which are turned back into names for the
        // comparison.
        for (const int index : listing.Matching(TWildcard(spec)))
            taken.append(listing.Name(index));
        QStringList expected = c.Taken;
#ifdef _WIN32
        // Windows also takes a name through its 8.3 short name, where the volume keeps one.
        for (const QString& name : c.Present) {
            const QString shortPath = ShortPathName(folder + u'\\' + name);
            // Keeps only the last component of the short path, so it is tested against the same
            // specification as a bare name.
            const QString shortName = shortPath.mid(shortPath.lastIndexOf(u'\\') + 1);
            // Only names not yet expected are added, so a name whose long and short forms both
            // match appears once.
            if (!expected.contains(name) && MatchesWildcard(shortName, spec))
                expected.append(name);
        }
#endif
        // Sorting both lists makes the comparison independent of listing order.
        taken.sort();
        expected.sort();
        EXPECT_EQ(taken, expected) << "spec \"" << spec.toStdString() << '"';

        // This check uses the unexpanded Taken list, because MatchesWildcard sees only the long
        // name.
        for (const QString& name : c.Present) {
            EXPECT_EQ(MatchesWildcard(name, spec), c.Taken.contains(name))
                << '"' << spec.toStdString() << "\" on \"" << name.toStdString() << '"';
        }
    }
}

// A name and a specification, both as UTF-8 text, and whether MatchesWildcard should accept the
// pair.
struct TWildcardCase {
    const char* Name;
    const char* FileName;
    const char* Spec;
    bool Matches;
};

TEST(DosWildcardTest, MatchesOneNameAtATime)
{
    const TWildcardCase cases[] = {
        {"star-dot-star takes a dotted name", "a.txt", "*.*", true},
        {"star-dot-star takes a name without dot", "Makefile", "*.*", true},
        {"star-dot-star takes a dot name", ".bashrc", "*.*", true},
        {"star-dot takes a name without dot", "README", "*.", true},
        {"star-dot refuses a dotted name", "a.txt", "*.", false},
        {"star alone", "x.y.z", "*", true},
        {"extension", "report.TMP", "*.tmp", true},
        {"extension is whole", "report.tmp1", "*.tmp", false},
        {"extension before another", "a.tmp.bak", "*.tmp", false},
        {"prefix and any", "~WRL0001.tmp", "~*.*", true},
        {"question mark is one character", "a", "?", true},
        {"question mark is not two", "ab", "?", false},
        {"question mark before a dot may be none", ".x", "?.x", true},
        {"question marks with dot", "abc.l", "???.?", true},
        {"question mark before added dot", "abc", "???.", true},
        {"letter case ignored", "Thumbs.DB", "thumbs.db", true},
        {"non-ASCII case ignored", "\xc3\xa9t\xc3\xa9.LOG", "\xc3\x89T\xc3\x89.log", true},
        {"non-ASCII in a general form", "\xc3\xa9t\xc3\xa9.LOG", "?T\xc3\x89.l?g", true},
        {"literal differs", "a.log", "b.log", false},
        {"spec longer than name", "a", "ab", false},
        {"star in the middle", "backup-2020.zip", "backup*.zip", true},
        {"several stars", "a-b-c-d", "*-*-*-*", true},
        {"several stars, one short", "a-b-c", "*-*-*-*", false},
        {"many stars do not blow up", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab",
            "*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*c", false},
        {"empty spec", "a", "", false},
        {"empty name", "", "*", false},
        // A folder in a specification would search another folder under this folder's name.
        {"a separator in the spec matches no name", "x.tmp", "Temp\\*.tmp", false},
        {"a star does not cross a separator", "x.tmp", "*\\*.tmp", false},
    };
    for (const TWildcardCase& c : cases) {
        // Both strings pass through QString::fromUtf8, so the non-ASCII rows compare decoded
        // characters.
        EXPECT_EQ(
            MatchesWildcard(QString::fromUtf8(c.FileName), QString::fromUtf8(c.Spec)), c.Matches)
            << c.Name;
    }
}

// On Windows the folder, a backslash and the specification must fit in a path of 260 units.
TEST(DosWildcardTest, SpecTooLongForAWindowsPathMatchesNothing)
{
    // 204 units: 200 letters and ".tmp".
    const QString name = Repeated('a', 200) + QStringLiteral(".tmp");
    // 205 units that still match: the star takes nothing and the 200 marks take the 200 letters.
    EXPECT_TRUE(
        MatchesWildcard(name, QStringLiteral("*") + Repeated('?', 200) + QStringLiteral(".tmp")));
    // 257 stars would match any name by pattern alone, so the false result can only come from the
    // path-length limit stated above.
    EXPECT_FALSE(MatchesWildcard(name, Repeated('*', 257)));
}

} // namespace
