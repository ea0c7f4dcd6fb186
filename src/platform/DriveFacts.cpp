/*
 * Keeps the drive facts a test installed in an atomic pointer, with the host's facts answering
 * while it is null, and mixes a device and inode into a 32-bit volume serial.
 */
#include "platform/DriveFacts.h"

#include <atomic>

namespace {

std::atomic<const IDriveFacts*> gInstalledFacts {nullptr};

} // namespace

const IDriveFacts& CurrentDriveFacts()
{
    const IDriveFacts* installed = gInstalledFacts.load();
    return installed ? *installed : HostDriveFacts();
}

void InstallDriveFacts(const IDriveFacts* facts)
{
    gInstalledFacts.store(facts);
}

quint32 SerialFromIdentity(quint64 device, quint64 inode)
{
    // SplitMix64's finaliser, folded to 32 bits.
    quint64 x = device * 0x9E3779B97F4A7C15ULL ^ inode;
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ULL;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBULL;
    x ^= x >> 31;
    const quint32 serial = quint32(x ^ (x >> 32));
    // Moved to FFFFFFFE, so that one value may stand for two identities.
    return serial == 0xFFFFFFFFu ? 0xFFFFFFFEu : serial;
}
