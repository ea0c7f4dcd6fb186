#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

// How far the calling thread stands back from others for the processor, higher meaning a lower
// priority: its nice value on Linux, its thread priority negated on Windows.
inline int CurrentThreadNiceness()
{
#ifdef _WIN32
    return -GetThreadPriority(GetCurrentThread());
#else
    return getpriority(PRIO_PROCESS, id_t(gettid()));
#endif
}

// The niceness past which no thread can be lowered further.
#ifdef _WIN32
inline constexpr int LowestNiceness = -THREAD_PRIORITY_IDLE;
#else
inline constexpr int LowestNiceness = 19;
#endif
