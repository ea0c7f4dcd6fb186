#pragma once

#include <cerrno>

// The error codes the layers above tell apart, in the numbering of the host's own codes (the ones
// the platform functions hand out and SysErrorMessage reads): errno values on Linux, system
// error codes on Windows.
#ifdef _WIN32
inline constexpr int ErrorNotFound = 2; // ERROR_FILE_NOT_FOUND
inline constexpr int ErrorExists = 80; // ERROR_FILE_EXISTS
// The name now stands for another file than the one that was found: "the opened file is no
// longer valid".
inline constexpr int ErrorNotSameFile = 1006; // ERROR_FILE_INVALID
#else
inline constexpr int ErrorNotFound = ENOENT;
inline constexpr int ErrorExists = EEXIST;
inline constexpr int ErrorNotSameFile = ESTALE;
#endif
