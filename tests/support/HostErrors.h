#pragma once

#include "platform/ErrorCodes.h"

// Host error codes the tests expect beside the ones the program itself tells apart
// (platform/ErrorCodes.h): errno values on Linux, system error codes on Windows.
#ifdef _WIN32
inline constexpr int ErrorAccessDenied = 5; // ERROR_ACCESS_DENIED
// Windows refuses to delete a folder as a file as it refuses any other access it does not allow.
inline constexpr int ErrorIsFolder = ErrorAccessDenied;
#else
inline constexpr int ErrorAccessDenied = EACCES;
inline constexpr int ErrorIsFolder = EISDIR;
#endif
