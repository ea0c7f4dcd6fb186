#pragma once

// Help topic numbers the program opens: the wizard's pages (3 plus the page index), the Recycle
// Bin messages and the two run summaries. Any other number opens the contents. The core names
// them in its messages; the help window maps them to its pages.
namespace HelpTopics {
constexpr int Contents = 0;
constexpr int WizardName = 3;
constexpr int WizardDirectories = 4;
constexpr int WizardDeletes = 5;
constexpr int WizardProtects = 6;
constexpr int WizardSummary = 7;
constexpr int WizardCounts = 8;
constexpr int RecycleBin = 12;
constexpr int CleanupSummary = 13;
constexpr int TestSummary = 14;
} // namespace HelpTopics
