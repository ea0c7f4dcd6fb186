#include "engine/FileInHand.h"

namespace {

thread_local const TFileInHand* gInHand = nullptr;

} // namespace

TFileInHand::TFileInHand(const QString& windowsPath, const TFileAnchor& anchor)
    : fPath(windowsPath)
    , fAnchor(anchor)
    , fOuter(gInHand)
{
    gInHand = this;
}

TFileInHand::~TFileInHand()
{
    gInHand = fOuter;
}

const TFileAnchor* TFileInHand::For(const QString& windowsPath)
{
    if (!gInHand || gInHand->fPath != windowsPath)
        return nullptr;
    return &gInHand->fAnchor;
}
