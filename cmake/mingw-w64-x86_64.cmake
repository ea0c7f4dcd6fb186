# CMake toolchain file: builds 64-bit Windows programs on Linux with Debian's mingw-w64.
#
#   cmake -S . -B build-windows -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DCMAKE_PREFIX_PATH="$(scripts/build-qt-windows.sh)"
#
# The -posix compilers are used because they are the ones whose C++ runtime has std::thread,
# std::mutex and std::condition_variable (the -win32 ones lack them in Debian 12).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_TARGET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_TARGET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TARGET}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TARGET}-windres)

# The C and C++ runtimes go into the program itself, so a single .exe runs on a Windows without
# mingw's DLLs. A static Qt asks the linker for -Bstatic only, and that still takes libgcc from
# libgcc_s_seh-1.dll.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -static)

# Libraries, headers and CMake packages come only from the mingw-w64 tree and from the prefixes
# named on the command line (the cross-built Qt), never from the Linux system, where a Linux
# Qt or zlib would otherwise be found first. Programs (moc, uic, rcc) are the host's own.
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TARGET})
foreach(prefix IN LISTS CMAKE_PREFIX_PATH)
  list(APPEND CMAKE_FIND_ROOT_PATH "${prefix}")
endforeach()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
