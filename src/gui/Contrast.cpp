/*
 * Measures colours by sRGB relative luminance and the WCAG contrast ratio; ReadableOn uses that
 * ratio with Blend to find a legible shade.
 */
#include "gui/Contrast.h"

#include <QtMath>

#include <algorithm>

namespace {

double Linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : qPow((channel + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& colour)
{
    // Alpha is ignored, so the colours are taken as opaque.
    return 0.2126 * Linear(colour.redF()) + 0.7152 * Linear(colour.greenF())
        + 0.0722 * Linear(colour.blueF());
}

} // namespace

double ContrastRatio(const QColor& first, const QColor& second)
{
    const double a = Luminance(first);
    const double b = Luminance(second);
    // The 0.05 offsets set the ends of the range: white on black gives (1 + 0.05) / (0 + 0.05) =
    // 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor ReadableOn(const QColor& colour, const QColor& background, double minimum)
{
    if (ContrastRatio(colour, background) >= minimum)
        return colour;
    // Walk from the colour toward white or black, whichever stands further from the background;
    // the hue survives the first steps, so a red stays recognisably red.
    const QColor end = Luminance(background) < 0.18 ? QColor(Qt::white) : QColor(Qt::black);
    // Twenty steps of 5%. Step 20 is the end colour itself, so the final return is reached only
    // when even white or black misses the minimum.
    for (int step = 1; step <= 20; ++step) {
        const QColor shade = Blend(colour, end, step / 20.0);
        if (ContrastRatio(shade, background) >= minimum)
            return shade;
    }
    return end;
}

QColor Blend(const QColor& text, const QColor& background, double towardBackground)
{
    // Values outside 0 to 1 are clamped, so the result never overshoots either colour.
    const double t = std::clamp(towardBackground, 0.0, 1.0);
    const auto mix = [t](double a, double b) { return a + (b - a) * t; };
    return QColor::fromRgbF(float(mix(text.redF(), background.redF())),
        float(mix(text.greenF(), background.greenF())),
        float(mix(text.blueF(), background.blueF())));
}
