/*
 * Reports no host file version on this platform: every path gives nothing.
 */
#include "platform/FileVersion.h"

std::optional<THostFileVersion> HostFileVersion(const QString&)
{
    return std::nullopt;
}
