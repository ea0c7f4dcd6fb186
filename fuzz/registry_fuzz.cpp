// Reads arbitrary bytes as the registry stand-in file, as the Recycle Bin check does: every input
// must end in keys and values or the reader's own error, never a crash or an endless loop. Every
// key and value it reports must be found again by name.

#include "platform/RegistryExport.h"
#include "platform/TidaxError.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TRegistryExport reg;
    try {
        reg = TRegistryExport::Parse(bytes);
    } catch (const TidaxError&) {
        return 0;
    }
    for (const QString& path : reg.KeyPaths()) {
        const std::optional<TRegistryKey> key = reg.Key(path);
        if (!key)
            std::abort();
        for (const QString& name : key->ValueNames()) {
            if (!key->ValueExists(name))
                std::abort();
            try {
                const std::optional<QByteArray> raw = key->ReadBinaryData(name, 72);
                if (!raw || raw->size() > 72)
                    std::abort();
            } catch (const TidaxError&) {
            }
        }
    }
    return 0;
}
