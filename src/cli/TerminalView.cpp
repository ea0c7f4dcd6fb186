/*
 * Shows a clean-up run's progress on one rewritten line of standard error and passes the summary
 * on at the end. ShowFileCount and ShowProgress store their value under fLock and redraw; count
 * redraws are throttled, text changes redraw at once. RunFinished erases the line before any log
 * failure is printed, then calls onFinished.
 */
#include "cli/TerminalView.h"

#include "cli/CliOutput.h"

namespace {

// A terminal is redrawn at most this often while files are counted.
constexpr int RedrawMilliseconds = 100;

} // namespace

TTerminalView::TTerminalView(
    bool showProgress, std::function<void(const TRunSummary& summary)> onFinished)
    : fShowProgress(showProgress)
    , fOnFinished(std::move(onFinished))
{
}

void TTerminalView::ShowFileCount(qint32 count)
{
    std::lock_guard lock(fLock);
    fCount = count;
    // An invalid timer means nothing has been drawn yet, so the first count draws at once. Counts
    // within 100 ms of the last draw only update fCount, which the next draw shows.
    if (fShowProgress && (!fLastDraw.isValid() || fLastDraw.elapsed() >= RedrawMilliseconds))
        Draw();
}

void TTerminalView::ShowProgress(const QString& text)
{
    std::lock_guard lock(fLock);
    fText = text;
    if (fShowProgress)
        Draw();
}

void TTerminalView::Draw()
{
    // Carriage return and "erase to end of line": the line is rewritten in place.
    PrintErr(QStringLiteral("\r\x1b[K%1 %2").arg(fText).arg(fCount));
    fLastDraw.start();
}

int TTerminalView::ExitStatus(const TRunSummary& summary)
{
    return summary.Stopped || summary.CleanErr > 0 || !summary.LogFailure.isEmpty() ? 1 : 0;
}

void TTerminalView::RunFinished(const TRunSummary& summary)
{
    {
        std::lock_guard lock(fLock);
        // Blanks the progress line so that later messages start at the line's beginning.
        if (fShowProgress)
            PrintErr(QStringLiteral("\r\x1b[K"));
    }
    if (!summary.LogFailure.isEmpty())
        PrintErrLine(QStringLiteral("The log file %1 could not be written: %2")
                         .arg(summary.LogPath, summary.LogFailure));
    if (fOnFinished)
        fOnFinished(summary);
}
