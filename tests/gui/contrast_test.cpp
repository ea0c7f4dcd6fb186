/*
 * Checks ContrastRatio against pairs with known ratios, and checks that ReadableOn picks a shade
 * of a colour reaching at least 4.5 against its background.
 */
#include "gui/Contrast.h"

#include <gtest/gtest.h>

namespace {

TEST(Contrast, RatiosOfKnownPairs)
{
    struct TCase {
        const char* Name;
        QColor First, Second;
        double Ratio;
    };
    // Ratios run from 1 for equal colours to 21 for black and white, in either order; pure red on
    // white stays just under 4.
    const TCase cases[] = {
        {"black on white", Qt::black, Qt::white, 21.0},
        {"order does not matter", Qt::white, Qt::black, 21.0},
        {"same colour", QColor(0x33, 0x66, 0x99), QColor(0x33, 0x66, 0x99), 1.0},
        {"pure red on white falls short", Qt::red, Qt::white, 3.998},
        {"mid grey on white", QColor(0x76, 0x76, 0x76), Qt::white, 4.54},
    };
    for (const TCase& c : cases)
        EXPECT_NEAR(ContrastRatio(c.First, c.Second), c.Ratio, 0.01) << c.Name;
}

TEST(Contrast, ReadableShadeKeepsTheMinimumAndTheHue)
{
    struct TCase {
        const char* Name;
        QColor Colour, Background;
    };
    const TCase cases[] = {
        {"red on white", Qt::red, Qt::white},
        {"red on a dark theme", Qt::red, QColor(0x2a, 0x2e, 0x32)},
        {"dim grey on a dark theme", QColor(0x3b, 0x40, 0x45), QColor(0x2a, 0x2e, 0x32)},
        {"light grey on a light theme", QColor(0xc0, 0xc0, 0xc0), QColor(0xef, 0xef, 0xef)},
        {"grey on mid grey", QColor(0x78, 0x78, 0x78), QColor(0x80, 0x80, 0x80)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QColor shade = ReadableOn(c.Colour, c.Background);
        EXPECT_GE(ContrastRatio(shade, c.Background), 4.5);
        // Greys have no hue, and a shade pushed all the way to white or black loses it, so only
        // other results must keep the colour's hue.
        if (c.Colour.hsvSaturation() > 0 && shade != Qt::white && shade != Qt::black) {
            EXPECT_EQ(shade.hsvHue(), c.Colour.hsvHue());
        }
    }
    // A colour that is legible already stays as it is.
    EXPECT_EQ(ReadableOn(Qt::black, Qt::white), QColor(Qt::black));
}

} // namespace
