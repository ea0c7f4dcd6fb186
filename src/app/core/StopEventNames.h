#pragma once

#include <QString>

// Fixed names of the stop events: every count (main window or wizard) shares one, the clean-up
// run has its own.
inline QString CountStopEventName()
{
    return QStringLiteral("Tidax2013.CountStop");
}

inline QString CleanupStopEventName()
{
    return QStringLiteral("Tidax2013.CleanupStop");
}
