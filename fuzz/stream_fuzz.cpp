// Reads junk file type records one after another from arbitrary bytes, as the start-up reads the
// data file: every input must end in records or one of the reader's own errors, never a crash,
// an endless loop or a huge allocation. What was read must also write and read back to the same
// bytes.

#include "model/norvikObjs.h"
#include "platform/TidaxError.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QByteArray Encoded(const TJunkFileObj& record)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    record.SaveToStream(buffer);
    return buffer.data();
}

void CheckRoundTrip(const TJunkFileObj& record)
{
    const QByteArray once = Encoded(record);
    QBuffer buffer;
    buffer.setData(once);
    buffer.open(QIODevice::ReadOnly);
    TJunkFileObj again;
    again.LoadFromStream(buffer);
    if (buffer.pos() != once.size() || Encoded(again) != once)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QBuffer buffer;
    buffer.setData(reinterpret_cast<const char*>(data), qsizetype(size));
    buffer.open(QIODevice::ReadOnly);
    while (buffer.pos() < buffer.size()) {
        const qint64 before = buffer.pos();
        TJunkFileObj record;
        try {
            record.LoadFromStream(buffer);
        } catch (const TidaxError&) {
            break;
        }
        // Every record takes at least one byte, or the load at start would never end.
        if (buffer.pos() <= before)
            std::abort();
        CheckRoundTrip(record);
    }
    return 0;
}
