#include "cli/StopSignal.h"

TStopSignal::TStopSignal(std::function<void()> onStop)
    : fOnStop(std::move(onStop))
    , fPipe(
          [this] {
              // One stop per run: the halt line is written once.
              if (fStopAsked)
                  return;
              fStopAsked = true;
              if (fOnStop)
                  fOnStop();
          },
          true)
{
}
