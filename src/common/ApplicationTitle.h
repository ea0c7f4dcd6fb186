#pragma once

#include <QString>

// The program's application title: the caption of its message dialogs and the name the about
// box's version line begins with. "Tidax 2013" at start; the main window lengthens it and the
// about box shortens it again for the rest of the run. Kept here rather than as Qt's display
// name, which the window system would append to every window title. Main thread only.
class TApplicationTitle {
public:
    static QString Text();
    static void Set(const QString& title);
};
