/*
 * Reads the fixed version block of an executable or library at a host path and returns its four
 * version parts and its valid flags. A missing resource, a failed query or a wrong signature gives
 * nullopt.
 */
#include "platform/FileVersion.h"

#include <QDir>

#include <vector>

#include <windows.h>

std::optional<THostFileVersion> HostFileVersion(const QString& hostPath)
{
    const std::wstring path = QDir::toNativeSeparators(hostPath).toStdWString();
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0)
        return std::nullopt;
    std::vector<unsigned char> block(size);
    if (!::GetFileVersionInfoW(path.c_str(), 0, size, block.data()))
        return std::nullopt;
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &length)
        || length < sizeof(VS_FIXEDFILEINFO) || info->dwSignature != VS_FFI_SIGNATURE)
        return std::nullopt;
    THostFileVersion version;
    // Each 32-bit field holds two parts, high word first: an MS of 0x00010002 and an LS of
    // 0x00030004 give the parts 1, 2, 3, 4.
    version.Parts = {HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS),
        HIWORD(info->dwFileVersionLS), LOWORD(info->dwFileVersionLS)};
    // Only the flags that the mask marks as valid are kept.
    version.Flags = info->dwFileFlags & info->dwFileFlagsMask;
    return version;
}
