// The tagged value encoding of a junk file type: one tag byte, then the payload, little-endian.

#include "model/norvikObjs.h"

#include "platform/TidaxError.h"

#include <QIODevice>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Every stored value starts with one of these tag bytes. Booleans are the tag alone; the other
// tags are followed by their payload.
enum : quint8 {
    TagInt8 = 0x02,
    TagInt16 = 0x03,
    TagInt32 = 0x04,
    TagShortAnsi = 0x06,
    TagFalse = 0x08,
    TagTrue = 0x09,
    TagLongAnsi = 0x0C,
    TagDate = 0x11,
    TagUtf16 = 0x12,
    TagInt64 = 0x13,
    TagUtf8 = 0x14,
};

// Buffer size shared by the writer and the reader.
constexpr qsizetype BufferSize = 4096;
// Payloads beyond this size grow as their bytes arrive, so a forged length cannot make the
// reader allocate more than the stream really holds.
constexpr qint64 ChunkSize = 64 * 1024;

// Thrown for a tag, or a length, that the value being read cannot have.
[[noreturn]] void InvalidValue()
{
    throw TidaxError(QStringLiteral("Invalid property value"));
}

// Thrown when the stream yields no bytes while a value is still incomplete.
[[noreturn]] void ReadError()
{
    throw TidaxError(QStringLiteral("Stream read error"));
}

// Collects the values of one record and hands them to the stream 4096 bytes at a time.
class TValueWriter {
public:
    // Keeps a reference to the stream. Nothing reaches the stream until the buffer fills or Finish
    // is called, and the destructor does not flush, so each record must end with Finish.
    explicit TValueWriter(QIODevice& stream)
        : fStream(stream)
    {
    }

    void Finish() { Flush(); }

    // Picks the smallest form that holds the value: 100 takes the tag and 1 byte, 1000 takes 2
    // bytes, 100000 takes 4 bytes.
    void WriteInteger(qint32 value)
    {
        if (value >= -128 && value <= 127) {
            WriteTag(TagInt8);
            WriteLittle<qint8>(qint8(value));
        } else if (value >= -32768 && value <= 32767) {
            WriteTag(TagInt16);
            WriteLittle<qint16>(qint16(value));
        } else {
            WriteTag(TagInt32);
            WriteLittle<qint32>(value);
        }
    }

    void WriteBoolean(bool value) { WriteTag(value ? TagTrue : TagFalse); }

    // The date's raw 8-byte pattern is stored, so it is restored bit for bit.
    void WriteDate(TDateTime value)
    {
        WriteTag(TagDate);
        quint64 bits;
        static_assert(sizeof bits == sizeof value);
        std::memcpy(&bits, &value, sizeof bits);
        WriteLittle<quint64>(bits);
    }

    void WriteText(const QString& text)
    {
        const qsizetype units = text.size();
        // A lone surrogate has no UTF-8 form; only UTF-16 keeps such a text as it is.
        if (QStringView(text).isValidUtf16()) {
            const QByteArray utf8 = text.toUtf8();
            // UTF-8 is chosen only when it is shorter than the UTF-16 form. "abc" gives 3 < 6
            // bytes, is all ASCII, and goes out as a short text with a 1-byte length. Three CJK
            // characters give 9 bytes, not less than 6, and fall through to UTF-16. An empty text
            // gives 0 < 0, which is false, and is also written as UTF-16 with length 0.
            if (utf8.size() < 2 * units) {
                const bool ascii = std::all_of(
                    utf8.cbegin(), utf8.cend(), [](char c) { return quint8(c) < 0x80; });
                if (!ascii) {
                    WriteTag(TagUtf8);
                    WriteLittle<qint32>(qint32(utf8.size()));
                } else if (utf8.size() <= 255) {
                    WriteTag(TagShortAnsi);
                    WriteLittle<quint8>(quint8(utf8.size()));
                } else {
                    WriteTag(TagLongAnsi);
                    WriteLittle<qint32>(qint32(utf8.size()));
                }
                WriteBytes(utf8.constData(), utf8.size());
                return;
            }
        }
        WriteTag(TagUtf16);
        WriteLittle<qint32>(qint32(units));
        for (const QChar c : text)
            WriteLittle<quint16>(c.unicode());
    }

private:
    void WriteTag(quint8 tag) { WriteLittle<quint8>(tag); }

    template <typename T> void WriteLittle(T value)
    {
        char bytes[sizeof(T)];
        qToLittleEndian(value, bytes);
        WriteBytes(bytes, sizeof(T));
    }

    // Copies in pieces of whatever space the buffer has left, flushing whenever it is full.
    void WriteBytes(const char* data, qsizetype size)
    {
        while (size > 0) {
            if (fUsed == BufferSize)
                Flush();
            const qsizetype n = std::min(size, BufferSize - fUsed);
            std::memcpy(fBuffer + fUsed, data, size_t(n));
            fUsed += n;
            data += n;
            size -= n;
        }
    }

    void Flush()
    {
        if (fUsed == 0)
            return;
        // A short write throws before fUsed is reset, so the buffered bytes are kept.
        if (fStream.write(fBuffer, fUsed) != fUsed)
            throw TidaxError(QStringLiteral("Stream write error"));
        fUsed = 0;
    }

    QIODevice& fStream;
    char fBuffer[BufferSize];
    qsizetype fUsed = 0;
};

// Reads values through a read-ahead buffer and puts the bytes it did not use back into the
// stream when it goes, so that the next record starts right behind this one.
class TValueReader {
public:
    // Whether the stream is sequential is read once. It decides both how far Fill reads ahead and
    // whether ReadBytes can check a length in advance.
    explicit TValueReader(QIODevice& stream)
        : fStream(stream)
        , fSequential(stream.isSequential())
    {
    }

    // Also runs while an exception unwinds, so a failed read still returns the read-ahead bytes. A
    // sequential stream never has any left over, because Fill asks it only for what is wanted.
    ~TValueReader()
    {
        const qsizetype unused = fEnd - fPos;
        if (unused > 0)
            fStream.seek(fStream.pos() - unused);
    }

    TValueReader(const TValueReader&) = delete;
    TValueReader& operator=(const TValueReader&) = delete;

    // Any of the three integer widths is accepted, whichever one the writer picked for the value.
    qint32 ReadInteger()
    {
        const quint8 tag = ReadByte();
        if (!IsIntegerTag(tag))
            InvalidValue();
        return ReadIntegerPayload(tag);
    }

    bool ReadBoolean()
    {
        // For a boolean the tag is the whole value; any other tag is refused.
        switch (ReadByte()) {
        case TagFalse:
            return false;
        case TagTrue:
            return true;
        default:
            InvalidValue();
        }
    }

    // Accepts the 8-byte pattern that WriteDate stores, as well as whole-day integers of any
    // width, which are converted to TDateTime.
    TDateTime ReadDate()
    {
        const quint8 tag = ReadByte();
        if (tag == TagDate) {
            const quint64 bits = ReadLittle<quint64>();
            TDateTime value;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
        // Older writers stored whole days as an integer.
        if (tag == TagInt64)
            return TDateTime(ReadLittle<qint64>());
        if (IsIntegerTag(tag))
            return TDateTime(ReadIntegerPayload(tag));
        InvalidValue();
    }

    QString ReadText()
    {
        switch (ReadByte()) {
        // UTF-16 text is rebuilt unit by unit, so a lone surrogate comes back unchanged. units is
        // at most 2^31-1, so 2 * units cannot overflow qint64.
        case TagUtf16: {
            const qint64 units = ReadLength();
            const QByteArray bytes = ReadBytes(2 * units);
            QString text(qsizetype(units), Qt::Uninitialized);
            for (qint64 i = 0; i < units; ++i)
                text[qsizetype(i)] = QChar(qFromLittleEndian<quint16>(bytes.constData() + 2 * i));
            return text;
        }
        case TagUtf8:
            return QString::fromUtf8(ReadBytes(ReadLength()));
        case TagShortAnsi:
            // Both the short and the long length form of this encoding are decoded with the system
            // code page.
            return FromAnsi(ReadBytes(ReadLittle<quint8>()));
        case TagLongAnsi:
            return FromAnsi(ReadBytes(ReadLength()));
        default:
            InvalidValue();
        }
    }

private:
    static bool IsIntegerTag(quint8 tag)
    {
        return tag == TagInt8 || tag == TagInt16 || tag == TagInt32;
    }

    qint32 ReadIntegerPayload(quint8 tag)
    {
        switch (tag) {
        case TagInt8:
            return ReadLittle<qint8>();
        case TagInt16:
            return ReadLittle<qint16>();
        default:
            return ReadLittle<qint32>();
        }
    }

    // A negative length is no valid value, whatever the bytes behind it.
    qint64 ReadLength()
    {
        const qint32 length = ReadLittle<qint32>();
        // Only the sign is checked here; ReadBytes weighs the size against the stream.
        if (length < 0)
            InvalidValue();
        return length;
    }

    static QString FromAnsi(const QByteArray& bytes)
    {
        QStringDecoder decoder(QStringDecoder::System);
        return decoder.decode(bytes);
    }

    quint8 ReadByte() { return ReadLittle<quint8>(); }

    template <typename T> T ReadLittle()
    {
        char bytes[sizeof(T)];
        ReadInto(bytes, sizeof(T));
        return qFromLittleEndian<T>(bytes);
    }

    // On a stream of known size, a claimed length beyond the buffered bytes plus bytesAvailable
    // fails at once. On a sequential stream the bytes arrive in 64 KiB chunks, so a forged 10 MiB
    // length with 100 real bytes fails on the first empty read, holding no more than one chunk.
    QByteArray ReadBytes(qint64 size)
    {
        // A length beyond the end of a stream of known size fails before anything is allocated.
        if (!fSequential && size > (fEnd - fPos) + std::max<qint64>(0, fStream.bytesAvailable()))
            ReadError();
        QByteArray bytes;
        bytes.reserve(qsizetype(std::min(size, ChunkSize)));
        while (bytes.size() < size) {
            const qsizetype start = bytes.size();
            const qsizetype step = qsizetype(std::min<qint64>(size - start, ChunkSize));
            bytes.resize(start + step);
            ReadInto(bytes.data() + start, step);
        }
        return bytes;
    }

    // Refills the buffer only when it is empty. A value may straddle two fills.
    void ReadInto(char* data, qsizetype size)
    {
        while (size > 0) {
            if (fPos == fEnd)
                Fill(size);
            const qsizetype n = std::min(size, fEnd - fPos);
            std::memcpy(data, fBuffer + fPos, size_t(n));
            fPos += n;
            data += n;
            size -= n;
        }
    }

    // A sequential stream cannot take bytes back, so it is read no further than needed.
    void Fill(qsizetype wanted)
    {
        // A stream of known size is read a full buffer ahead; the destructor seeks back over the
        // part this record did not use.
        const qsizetype ask = fSequential ? std::min(wanted, BufferSize) : BufferSize;
        const qint64 got = fStream.read(fBuffer, ask);
        // Both end of stream (0) and a read error (-1) fail the whole value.
        if (got <= 0)
            ReadError();
        fPos = 0;
        fEnd = qsizetype(got);
    }

    QIODevice& fStream;
    const bool fSequential;
    char fBuffer[BufferSize];
    qsizetype fPos = 0;
    qsizetype fEnd = 0;
};

// The number of entries of a list; the most negative count has no negation and is refused
// as the arithmetic overflow it would cause.
qint32 ReadCount(TValueReader& reader)
{
    // Any other negative count passes and makes the loops run zero times, so -5 reads as an empty
    // list.
    const qint32 count = reader.ReadInteger();
    if (count == std::numeric_limits<qint32>::min())
        throw TidaxError(QStringLiteral("Integer overflow"));
    return count;
}

} // namespace

// The field order here is the record format, and LoadFromStream reads it back in exactly this
// order. List counts are written as integers ahead of their entries.
void TJunkFileObj::SaveToStream(QIODevice& S) const
{
    TValueWriter writer(S);
    writer.WriteText(fName);
    writer.WriteBoolean(fChecked);
    writer.WriteInteger(fBacktype);
    writer.WriteInteger(qint32(fDirs.size()));
    for (const TDirEntry& entry : fDirs) {
        writer.WriteText(entry.Folder);
        writer.WriteInteger(entry.Mode);
    }
    writer.WriteInteger(qint32(fDeletes.size()));
    for (const QString& spec : fDeletes)
        writer.WriteText(spec);
    writer.WriteInteger(qint32(fProts.size()));
    for (const QString& spec : fProts)
        writer.WriteText(spec);
    writer.WriteBoolean(fDateRestrict);
    writer.WriteInteger(fDateRestrictType);
    writer.WriteDate(fDateData1);
    writer.WriteDate(fDateData2);
    writer.WriteBoolean(fAgeRestrict);
    writer.WriteInteger(fAgeRestrictType);
    writer.WriteInteger(fAgeData1);
    writer.WriteInteger(fAgeData2);
    writer.WriteBoolean(fSizeRestrict);
    writer.WriteInteger(fSizeRestrictType);
    writer.WriteInteger(fSizeData1);
    writer.WriteInteger(fSizeData2);
    writer.WriteInteger(fSizeUnit);
    // Writes whatever is still buffered; a short write throws.
    writer.Finish();
}

// The reader's block closes before the assignment. Its destructor therefore seeks the stream back
// to the end of this record, both on success and when a read throws.
void TJunkFileObj::LoadFromStream(QIODevice& S)
{
    // Read into a copy so that a record cut short leaves this one as it was.
    TJunkFileObj record(*this);
    {
        TValueReader reader(S);
        record.fName = reader.ReadText();
        record.fChecked = reader.ReadBoolean();
        record.fBacktype = reader.ReadInteger();
        // n is read once, when the loop starts; for fDirs each entry is then a folder text
        // followed by its mode.
        for (qint32 i = 0, n = ReadCount(reader); i < n; ++i) {
            TDirEntry entry;
            entry.Folder = reader.ReadText();
            entry.Mode = reader.ReadInteger();
            record.fDirs.append(entry);
        }
        for (qint32 i = 0, n = ReadCount(reader); i < n; ++i)
            record.fDeletes.append(reader.ReadText());
        for (qint32 i = 0, n = ReadCount(reader); i < n; ++i)
            record.fProts.append(reader.ReadText());
        record.fDateRestrict = reader.ReadBoolean();
        record.fDateRestrictType = reader.ReadInteger();
        record.fDateData1 = reader.ReadDate();
        record.fDateData2 = reader.ReadDate();
        record.fAgeRestrict = reader.ReadBoolean();
        record.fAgeRestrictType = reader.ReadInteger();
        record.fAgeData1 = reader.ReadInteger();
        record.fAgeData2 = reader.ReadInteger();
        record.fSizeRestrict = reader.ReadBoolean();
        record.fSizeRestrictType = reader.ReadInteger();
        record.fSizeData1 = reader.ReadInteger();
        record.fSizeData2 = reader.ReadInteger();
        record.fSizeUnit = reader.ReadInteger();
    }
    *this = std::move(record);
}
