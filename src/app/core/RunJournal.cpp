#include "app/core/RunJournal.h"

#include "platform/DriveTable.h"
#include "platform/ErrorCodes.h"
#include "platform/HostCalls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

constexpr char Suffix[] = ".jsonl";

// Percent-encoding keeps letters, digits and "-._~/" and writes every other byte as %XX, so
// the text is ASCII that JSON needs no escape for and any byte string comes back.
const std::array<bool, 256> kKeptInPercentEncoding = [] {
    std::array<bool, 256> table {};
    for (int c = 0; c < 256; ++c)
        table[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    return table;
}();

// A line under construction: bytes written through a pointer into room the caller reserved up
// front, as one line per file must stay cheap next to the file action itself. The room is a
// buffer the journal keeps, so a line costs no allocation.
class TLine {
public:
    TLine(QByteArray& buffer, qsizetype room)
        : fBuffer(buffer)
    {
        fBuffer.resize(room);
        fEnd = fBuffer.data();
    }
    TLine& operator<<(const char* text)
    {
        while (*text)
            *fEnd++ = *text++;
        return *this;
    }
    TLine& operator<<(char c)
    {
        *fEnd++ = c;
        return *this;
    }
    TLine& operator<<(quint64 value)
    {
        char digits[24];
        int count = 0;
        do {
            digits[count++] = char('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (count > 0)
            *fEnd++ = digits[--count];
        return *this;
    }
    // Host bytes percent-encoded; takes at most three times the bytes' length.
    TLine& Encoded(QByteArrayView hostBytes)
    {
        const char* from = hostBytes.data();
        const char* const end = from + hostBytes.size();
        while (from < end) {
            const char* run
                = CopyWhile(from, end, [](uchar u) { return kKeptInPercentEncoding[u]; });
            if (run == end)
                break;
            Escaped(uchar(*run));
            from = run + 1;
        }
        return *this;
    }
    // The host bytes of the rest of a Windows path, backslashes turned into slashes,
    // percent-encoded; ASCII is encoded as it is read, anything else through the file name
    // encoding. Takes at most nine times the text's length.
    TLine& EncodedWindowsTail(QStringView tail)
    {
        char* const start = fEnd;
        for (const QChar c : tail) {
            const char16_t u = c == u'\\' ? u'/' : c.unicode();
            if (u >= 0x80) {
                fEnd = start;
                QByteArray bytes = QFile::encodeName(tail.toString());
                std::replace(bytes.begin(), bytes.end(), '\\', '/');
                return Encoded(bytes);
            }
            if (kKeptInPercentEncoding[u])
                *fEnd++ = char(u);
            else
                Escaped(uchar(u));
        }
        return *this;
    }
    // A JSON string of the text as UTF-8: quotes, backslashes and control characters escaped.
    // Takes at most eighteen times the text's length and two.
    TLine& Text(QStringView text)
    {
        char* const start = fEnd;
        *fEnd++ = '"';
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u >= 0x80) {
                fEnd = start;
                return Text(text.toUtf8());
            }
            PutJsonChar(uchar(u));
        }
        *fEnd++ = '"';
        return *this;
    }
    // The same of text already in UTF-8; at most six times its length and two.
    TLine& Text(const QByteArray& utf8)
    {
        *fEnd++ = '"';
        const char* from = utf8.constData();
        const char* const end = from + utf8.size();
        while (from < end) {
            const char* run
                = CopyWhile(from, end, [](uchar u) { return u != '"' && u != '\\' && u >= 0x20; });
            if (run == end)
                break;
            PutJsonChar(uchar(*run));
            from = run + 1;
        }
        *fEnd++ = '"';
        return *this;
    }
    QByteArrayView View() const { return {fBuffer.constData(), fEnd - fBuffer.constData()}; }

private:
    void Escaped(uchar u)
    {
        static constexpr char Hex[] = "0123456789ABCDEF";
        *fEnd++ = '%';
        *fEnd++ = Hex[u >> 4];
        *fEnd++ = Hex[u & 15];
    }
    void PutJsonChar(uchar u)
    {
        if (u < 0x20) {
            static constexpr char Hex[] = "0123456789abcdef";
            *this << "\\u00";
            *fEnd++ = Hex[u >> 4];
            *fEnd++ = Hex[u & 15];
        } else {
            if (u == '"' || u == '\\')
                *fEnd++ = '\\';
            *fEnd++ = char(u);
        }
    }
    // Copies bytes up to the first that `plain` refuses, or `end`; returns where it stopped.
    // Text is mostly plain bytes, copied a run at a time.
    template <typename TPlain>
    const char* CopyWhile(const char* from, const char* end, TPlain plain)
    {
        const char* run = from;
        while (run < end && plain(uchar(*run)))
            ++run;
        std::memcpy(fEnd, from, size_t(run - from));
        fEnd += run - from;
        return run;
    }

    QByteArray& fBuffer;
    char* fEnd;
};

QByteArray Encoded(const QByteArray& hostBytes)
{
    QByteArray bytes;
    TLine line(bytes, 3 * hostBytes.size());
    return line.Encoded(hostBytes).View().toByteArray();
}

QByteArray JsonText(const QString& text)
{
    QByteArray bytes;
    TLine line(bytes, 18 * text.size() + 2);
    return line.Text(QStringView(text)).View().toByteArray();
}

QByteArray HostBytesOf(const QJsonObject& line, const char* key)
{
    return QByteArray::fromPercentEncoding(line.value(QLatin1String(key)).toString().toLatin1());
}

quint64 UnsignedOf(const QJsonObject& line, const char* key, bool* ok)
{
    bool fine = false;
    const quint64 value = line.value(QLatin1String(key)).toString().toULongLong(&fine);
    *ok = *ok && fine;
    return value;
}

// A full host path as the backends hand them out: "/..." on Linux, "C:/..." on Windows.
bool IsFullHostPath(const QByteArray& path)
{
#ifdef Q_OS_WIN
    return path.size() >= 3 && QChar::isLetter(uint(uchar(path[0]))) && path[1] == ':'
        && path[2] == '/';
#else
    return path.startsWith('/');
#endif
}

// One file line, or false when it lacks what an undo needs.
bool ParseEntry(const QJsonObject& line, TJournalEntry* entry)
{
    const QString op = line.value(QLatin1String("op")).toString();
    if (op == QLatin1String("trash"))
        entry->Kind = TJournalEntry::TKind::Trashed;
    else if (op == QLatin1String("move"))
        entry->Kind = TJournalEntry::TKind::Moved;
    else if (op == QLatin1String("delete"))
        entry->Kind = TJournalEntry::TKind::Deleted;
    else
        return false;
    bool ok = line.value(QLatin1String("n")).isDouble();
    entry->Seq = line.value(QLatin1String("n")).toInt();
    entry->WindowsPath = line.value(QLatin1String("win")).toString();
    entry->HostPath = HostBytesOf(line, "host");
    entry->File.Device = UnsignedOf(line, "dev", &ok);
    entry->File.Inode = UnsignedOf(line, "ino", &ok);
    entry->File.ModifiedNs = qint64(UnsignedOf(line, "mtime", &ok));
    entry->File.Size = qint64(line.value(QLatin1String("size")).toDouble(-1));
    ok = ok && entry->Seq > 0 && entry->File.Size >= 0 && IsFullHostPath(entry->HostPath)
        && !entry->WindowsPath.isEmpty();
    if (entry->Kind == TJournalEntry::TKind::Trashed) {
        entry->TrashFolder = HostBytesOf(line, "trash");
        entry->TrashedName = HostBytesOf(line, "name");
        ok = ok && IsFullHostPath(entry->TrashFolder) && !entry->TrashedName.isEmpty()
            && !entry->TrashedName.contains('/');
    } else if (entry->Kind == TJournalEntry::TKind::Moved) {
        entry->HeldPath = HostBytesOf(line, "held");
        ok = ok && IsFullHostPath(entry->HeldPath);
    }
    return ok;
}

} // namespace

int TRunRecord::Count(TJournalEntry::TKind kind) const
{
    return int(std::count_if(
        Entries.begin(), Entries.end(), [kind](const TJournalEntry& e) { return e.Kind == kind; }));
}

int TRunRecord::Restorable() const
{
    return int(std::count_if(
        Entries.begin(), Entries.end(), [](const TJournalEntry& e) { return e.Restorable(); }));
}

qint64 TRunRecord::RestorableBytes() const
{
    qint64 bytes = 0;
    for (const TJournalEntry& entry : Entries)
        bytes += entry.Restorable() ? entry.File.Size : 0;
    return bytes;
}

int TRunRecord::Undone() const
{
    return int(std::count_if(
        Entries.begin(), Entries.end(), [](const TJournalEntry& e) { return e.Undone; }));
}

TRunJournal::~TRunJournal() = default;

bool TRunJournal::Open(const QString& dataFolder, const QDateTime& started, QString* error)
{
    std::lock_guard lock(fLock);
    fFailure.clear();
    fNext = 1;
    // The drive table does not change while a run goes on: the header holds it once, and each
    // line's drive root is its letter's folder there.
    QByteArray roots;
    for (QByteArray& root : fRootPaths)
        root.clear();
    for (const TDriveMapping& drive : TDriveTable::Current().Drives()) {
        const QChar letter = drive.Letter.toUpper();
        if (letter < u'A' || letter > u'Z')
            continue;
        fRootPaths[letter.unicode() - u'A'] = QFile::encodeName(drive.HostFolder);
        roots += (roots.isEmpty() ? "\"" : ",\"") + QByteArray(1, char(letter.unicode())) + "\":\""
            + Encoded(QFile::encodeName(drive.HostFolder)) + '"';
    }
    const QString folder = QDir(dataFolder).filePath(FolderName());
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("The folder %1 cannot be created").arg(folder);
        return false;
    }
    // Room for the new journal within the limit.
    const QStringList existing = JournalPaths(dataFolder);
    for (qsizetype i = KeptRuns - 1; i < existing.size(); ++i)
        QFile::remove(existing[i]);

    const QString stamp = started.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int attempt = 1; attempt < 100; ++attempt) {
        const QString id = attempt == 1
            ? stamp
            : stamp + QStringLiteral("-%1").arg(attempt, 2, 10, QLatin1Char('0'));
        const QString path = QDir(folder).filePath(id + QLatin1String(Suffix));
        int code = 0;
        if (!fFile.Create(path, &code) && code == ErrorExists)
            continue;
        if (!fFile.IsOpen()) {
            if (error)
                *error = QString::fromLocal8Bit(std::strerror(code));
            return false;
        }
        fId = id;
        fPath = path;
        break;
    }
    if (!fFile.IsOpen()) {
        if (error)
            *error = QStringLiteral("Too many runs started at %1").arg(stamp);
        return false;
    }
    const QByteArray header = "{\"run\":" + JsonText(fId) + ",\"started\":"
        + JsonText(started.toString(Qt::ISODateWithMs)) + ",\"roots\":{" + roots + "}}\n";
    if (int code = 0; !fFile.Append(header, &code)) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(code));
        fFile.Close();
        QFile::remove(fPath);
        return false;
    }
    return true;
}

void TRunJournal::AppendLine(const char* op, const QString& windowsPath, const QByteArray& hostPath,
    const TFileIdentity& file, const TLineTail& tail)
{
    TLine line(fScratch,
        200 + 18 * windowsPath.size() + 3 * hostPath.size() + 3 * tail.First.size()
            + 3 * tail.Second.size() + 9 * tail.WindowsRest.size());
    line << "{\"n\":" << quint64(fNext++) << ",\"op\":\"" << op << "\",\"win\":";
    line.Text(QStringView(windowsPath)) << ",\"host\":\"";
    line.Encoded(hostPath) << "\",\"size\":" << quint64(file.Size) << ",\"dev\":\"" << file.Device
                           << "\",\"ino\":\"" << file.Inode << "\",\"mtime\":\""
                           << quint64(file.ModifiedNs) << '"';
    if (op[0] == 't') {
        line << ",\"trash\":\"";
        line.Encoded(tail.First) << "\",\"name\":\"";
        line.Encoded(tail.Second) << '"';
    } else if (op[0] == 'm') {
        line << ",\"held\":\"";
        line.Encoded(tail.First).Encoded(tail.Second).EncodedWindowsTail(tail.WindowsRest) << '"';
    }
    line << "}\n";
    Append(line.View());
}

void TRunJournal::Append(QByteArrayView line)
{
    // Each line is the system's as soon as it is appended: after a crash it is whole in the
    // file, or the torn last one, which a reader skips with the zero bytes after it.
    if (int code = 0; fFile.IsOpen() && fFailure.isEmpty() && !fFile.Append(line, &code))
        fFailure = QString::fromLocal8Bit(std::strerror(code));
}

void TRunJournal::Trashed(const QString& windowsPath, const QByteArray& hostPath,
    const QByteArray& trashFolder, const QByteArray& trashedName, const TFileIdentity& file)
{
    std::lock_guard lock(fLock);
    if (fFile.IsOpen())
        AppendLine("trash", windowsPath, hostPath, file, {trashFolder, trashedName, {}});
}

void TRunJournal::Moved(const QString& windowsPath, const QByteArray& hostPath,
    const QString& heldWindowsPath, const TFileIdentity& file)
{
    std::lock_guard lock(fLock);
    if (!fFile.IsOpen())
        return;
    // The holding path on the file's own drive, as the move resolved it: the drive's host
    // folder and the rest of the Windows path.
    const QChar letter = heldWindowsPath.isEmpty() ? QChar() : heldWindowsPath[0].toUpper();
    TLineTail held;
    if (letter >= u'A' && letter <= u'Z' && heldWindowsPath.size() > 3) {
        held.First = fRootPaths[letter.unicode() - u'A'];
        held.Second = held.First.endsWith('/') ? QByteArrayView() : QByteArrayView("/");
        held.WindowsRest = QStringView(heldWindowsPath).mid(3);
    }
    AppendLine("move", windowsPath, hostPath, file, held);
}

void TRunJournal::Deleted(
    const QString& windowsPath, const QByteArray& hostPath, const TFileIdentity& file)
{
    std::lock_guard lock(fLock);
    if (fFile.IsOpen())
        AppendLine("delete", windowsPath, hostPath, file, {});
}

void TRunJournal::Close(const QDateTime& ended)
{
    std::lock_guard lock(fLock);
    if (!fFile.IsOpen())
        return;
    Append("{\"end\":" + JsonText(ended.toString(Qt::ISODateWithMs)) + "}\n");
    if (int code = 0; !fFile.Close(&code) && fFailure.isEmpty())
        fFailure = QString::fromLocal8Bit(std::strerror(code));
}

QString TRunJournal::FailureText() const
{
    std::lock_guard lock(fLock);
    return fFailure;
}

QStringList TRunJournal::JournalPaths(const QString& dataFolder)
{
    const QDir folder(QDir(dataFolder).filePath(FolderName()));
    QStringList names
        = folder.entryList({QStringLiteral("*") + QLatin1String(Suffix)}, QDir::Files);
    // Ids are the start time to the second, then a number for a second run in that second.
    const auto key = [](const QString& name) {
        const QString id = QFileInfo(name).completeBaseName();
        return std::make_pair(id.left(15), id.mid(16).toInt());
    };
    std::sort(names.begin(), names.end(),
        [&](const QString& a, const QString& b) { return key(a) > key(b); });
    QStringList paths;
    for (const QString& name : names)
        paths << folder.filePath(name);
    return paths;
}

TRunRecord TRunJournal::Read(const QString& journalPath)
{
    TRunRecord run;
    run.JournalPath = journalPath;
    run.Id = QFileInfo(journalPath).completeBaseName();
    QFile file(journalPath);
    if (!file.open(QIODevice::ReadOnly)) {
        run.Warnings
            << QStringLiteral("%1 cannot be read: %2").arg(journalPath, file.errorString());
        return run;
    }
    // A run that crashed leaves zero bytes after its last line; no line holds one.
    QByteArray bytes = file.readAll();
    bytes.replace('\0', QByteArrayView());
    std::vector<int> undone;
    QHash<QString, QByteArray> roots;
    int lineNumber = 0;
    for (const QByteArray& line : bytes.split('\n')) {
        ++lineNumber;
        if (line.trimmed().isEmpty())
            continue;
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
        const QJsonObject object = document.object();
        TJournalEntry entry;
        bool understood = document.isObject();
        if (!understood) {
        } else if (object.contains(QLatin1String("n"))) {
            understood = ParseEntry(object, &entry);
            if (understood)
                run.Entries.push_back(entry);
        } else if (object.contains(QLatin1String("undone"))) {
            understood = object.value(QLatin1String("undone")).isDouble();
            undone.push_back(object.value(QLatin1String("undone")).toInt());
        } else if (object.contains(QLatin1String("run"))) {
            run.Started = QDateTime::fromString(
                object.value(QLatin1String("started")).toString(), Qt::ISODateWithMs);
            const QJsonObject table = object.value(QLatin1String("roots")).toObject();
            for (auto drive = table.begin(); drive != table.end(); ++drive)
                roots[drive.key().toUpper()]
                    = QByteArray::fromPercentEncoding(drive.value().toString().toLatin1());
        } else if (object.contains(QLatin1String("end"))) {
            run.Ended = QDateTime::fromString(
                object.value(QLatin1String("end")).toString(), Qt::ISODateWithMs);
        } else {
            understood = false;
        }
        if (!understood)
            run.Warnings << QStringLiteral("Line %1 of %2 is damaged and was skipped")
                                .arg(lineNumber)
                                .arg(QDir::toNativeSeparators(journalPath));
    }
    for (TJournalEntry& entry : run.Entries)
        entry.DriveRoot = roots.value(entry.WindowsPath.left(1).toUpper());
    if (!undone.empty()) {
        // By number, not entry by entry for each: a whole run undone has as many marks as files.
        QHash<int, size_t> bySeq;
        bySeq.reserve(qsizetype(run.Entries.size()));
        for (size_t i = 0; i < run.Entries.size(); ++i)
            bySeq.insert(run.Entries[i].Seq, i);
        for (const int seq : undone) {
            if (const auto found = bySeq.constFind(seq); found != bySeq.constEnd())
                run.Entries[*found].Undone = true;
        }
    }
    return run;
}

QString TRunJournal::Find(const QString& dataFolder, const QString& which)
{
    const QStringList paths = JournalPaths(dataFolder);
    if (paths.isEmpty())
        return {};
    if (which.isEmpty() || which.compare(QLatin1String("last"), Qt::CaseInsensitive) == 0)
        return paths.first();
    bool isNumber = false;
    const int place = which.toInt(&isNumber);
    if (isNumber && which.size() <= 3)
        return place >= 1 && place <= paths.size() ? paths[place - 1] : QString();
    for (const QString& path : paths) {
        if (QFileInfo(path).completeBaseName() == which)
            return path;
    }
    return {};
}

bool TRunJournal::MarkUndone(int journalFd, int seq)
{
    return WriteAll(journalFd, "{\"undone\":" + QByteArray::number(seq) + "}\n");
}
