#pragma once

#include "platform/FileAnchor.h"

#include <QString>

// The file the search worker is handing to its per-file action at this moment, with the open
// folder it was found in. The action keeps its (path, size) form; it asks here for the anchor
// so that it acts inside the folder the walk opened, never on the path resolved again.
//
// Set by the worker on its own thread for the length of one action call.
class TFileInHand {
public:
    TFileInHand(const QString& windowsPath, const TFileAnchor& anchor);
    ~TFileInHand();
    TFileInHand(const TFileInHand&) = delete;
    TFileInHand& operator=(const TFileInHand&) = delete;

    // The anchor of `windowsPath` when that is the file in hand on this thread, else nullptr
    // (an action called directly, outside a search).
    static const TFileAnchor* For(const QString& windowsPath);

private:
    const QString& fPath;
    const TFileAnchor& fAnchor;
    const TFileInHand* fOuter;
};
