#include "support/TestEnvironment.h"

#include "platform/HostCalls.h"

#include <QApplication>
#include <QFont>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The offscreen platform of Windows reads its fonts from one folder and finds none by itself:
// every glyph is then a box as wide as the font is high, and a window sized to its text grows
// past the screen. It gets the system's fonts instead, as the Windows platform has them.
void GiveOffscreenTheSystemFonts()
{
#ifdef _WIN32
    if (qEnvironmentVariableIsEmpty("QT_QPA_FONTDIR"))
        qputenv("QT_QPA_FONTDIR", qgetenv("SystemRoot") + "\\Fonts");
#endif
}

void UseTheSystemsDialogFonts()
{
#ifdef _WIN32
    // The offscreen theme asks for "Sans Serif", a family Windows does not have: take the one a
    // Windows dialog shows. Wine has Arial's metric twin in place of Arial.
    QFont::insertSubstitutions(
        QStringLiteral("Sans Serif"), {QStringLiteral("Segoe UI"), QStringLiteral("Tahoma")});
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
#endif
}

} // namespace

int main(int argc, char** argv)
{
    // Test discovery runs this binary at build time, often without a display.
    if (!std::getenv("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    IsolateFromUserFolders();
    GiveOffscreenTheSystemFonts();
    QApplication app(argc, argv);
    UseTheSystemsDialogFonts();
    ::testing::InitGoogleTest(&argc, argv);
    return FinishProcess(RUN_ALL_TESTS());
}
