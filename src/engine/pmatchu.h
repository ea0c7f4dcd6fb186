#pragma once

#include <QStringView>

// True when the bare file name matches the wildcard pattern: "*" any run of code units (the
// empty run included), "?" exactly one, every other code unit itself. Only the ASCII letters
// a to z are matched without regard to case. A name without a full stop is matched as if it
// ended in one, so "*." takes the names without an extension and a pattern with neither a
// full stop nor a star matches no name. Runs in time proportional to the product of the two
// lengths at worst, whatever the number of stars.
bool MatchPattern(QStringView name, QStringView pattern);

// True when the text has no extension: no full stop after its last backslash or colon, or a
// full stop that ends the text.
bool HasNoExtension(QStringView s);
