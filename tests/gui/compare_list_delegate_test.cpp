/*
 * Paints DrawComparisonItem onto a white image and reads back the red pixels. Indexes 0 to 4 draw
 * a number line of dotted and thick red segments, with 4-by-4 markers, filled or hollow, at the
 * table's positions. Other indexes draw no red at all. The text starts two pixels in and is
 * clipped to the item.
 */
#include "dialogs/CompareListDelegate.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The item rectangle: left 0, top 0, right 100, bottom 18 as the number line measures them.
constexpr int L = 0;
constexpr int R = 100;
constexpr int B = 18;
// The number line's row is 15.
constexpr int Line = B - 3;
constexpr int C = (L + R - 4) / 2; // 48
constexpr int U = (R - L) / 4; // 25

enum TKind { Dotted, Thick };
struct TSegment {
    TKind Kind;
    int From;
    int To; // not included
};
struct TMarker {
    bool Filled;
    int X;
};
struct TLineCase {
    const char* Name;
    int Index;
    std::vector<TSegment> Segments;
    std::vector<TMarker> Markers;
};

// Markers are 4 pixels wide, so a segment resumes at X + 4. For "between" the markers sit at 23
// and 73, and the thick part runs from 27 up to 73.
const TLineCase LineCases[] = {
    {"exactly", 0, {{Dotted, L, C}, {Dotted, C + 4, R}}, {{true, C}}},
    {"before", 1, {{Thick, L, C}, {Dotted, C + 4, R}}, {{false, C}}},
    {"after", 2, {{Dotted, L, C}, {Thick, C + 4, R}}, {{true, C}}},
    {"between", 3, {{Dotted, L, C - U}, {Thick, C - U + 4, C + U}, {Dotted, C + U + 4, R}},
        {{true, C - U}, {false, C + U}}},
    {"not between", 4, {{Thick, L, C - U}, {Dotted, C - U + 4, C + U}, {Thick, C + U + 4, R}},
        {{false, C - U}, {true, C + U}}},
};

QImage Paint(int index)
{
    QImage image(R - L, B, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    DrawComparisonItem(painter, QRect(L, 0, R - L, B), index, QString(), Qt::black, Qt::white);
    return image;
}

bool IsRed(const QImage& image, int x, int y)
{
    return image.pixel(x, y) == qRgb(255, 0, 0);
}

TEST(CompareListDelegate, NumberLineAtTheTablesPositions)
{
    for (const TLineCase& c : LineCases) {
        const QImage image = Paint(c.Index);
        for (const TSegment& s : c.Segments) {
            SCOPED_TRACE(testing::Message() << c.Name << " segment " << s.From << ".." << s.To);
            // Dotted pixels alternate starting at From: red, white, red.
            if (s.Kind == Dotted) {
                // One pixel wide with gaps, on the line's row only.
                EXPECT_TRUE(IsRed(image, s.From, Line));
                EXPECT_FALSE(IsRed(image, s.From + 1, Line));
                EXPECT_TRUE(IsRed(image, s.From + 2, Line));
                EXPECT_FALSE(IsRed(image, s.From, Line - 1));
                EXPECT_FALSE(IsRed(image, s.From, Line + 1));
            } else {
                // Two pixels wide, solid from end to end.
                for (int x : {s.From, (s.From + s.To) / 2, s.To - 1}) {
                    // Thick lines cover rows 14 and 15 but not 16.
                    EXPECT_TRUE(IsRed(image, x, Line)) << x;
                    EXPECT_TRUE(IsRed(image, x, Line - 1)) << x;
                    EXPECT_FALSE(IsRed(image, x, Line + 1)) << x;
                }
            }
        }
        for (const TMarker& m : c.Markers) {
            SCOPED_TRACE(testing::Message() << c.Name << " marker at " << m.X);
            // A square of 4 by 4 from x to x + 4 and from B - 5 to B - 1.
            EXPECT_TRUE(IsRed(image, m.X, B - 5));
            // The corners sit at rows 13 and 16, with rows 12 and 17 clear; the inner pixels are
            // red only for a filled marker.
            EXPECT_TRUE(IsRed(image, m.X + 3, B - 5));
            EXPECT_TRUE(IsRed(image, m.X, B - 2));
            EXPECT_TRUE(IsRed(image, m.X + 3, B - 2));
            EXPECT_FALSE(IsRed(image, m.X + 1, B - 6));
            EXPECT_FALSE(IsRed(image, m.X + 1, B - 1));
            EXPECT_EQ(IsRed(image, m.X + 1, B - 4), m.Filled);
            EXPECT_EQ(IsRed(image, m.X + 2, B - 3), m.Filled);
        }
        // Nothing red above the number line.
        for (int x = 0; x < R; ++x)
            ASSERT_FALSE(IsRed(image, x, B - 7)) << c.Name << " x " << x;
    }
}

TEST(CompareListDelegate, OtherIndexesDrawTheTextOnly)
{
    // Both -1 and 5 lie outside the five line cases.
    for (int index : {-1, 5}) {
        const QImage image = Paint(index);
        for (int y = 0; y < B; ++y)
            for (int x = 0; x < R; ++x)
                ASSERT_FALSE(IsRed(image, x, y)) << index;
    }
}

TEST(CompareListDelegate, TextStartsTwoPixelsInAndStaysInsideTheItem)
{
    QImage image(200, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setFont(ComparisonItemFont(painter.font()));
        // The item starts at x 20 and is 60 wide, so its right edge is column 80. Index 7 draws no
        // number line, and the twenty W's run far wider than the item.
        DrawComparisonItem(painter, QRect(20, 10, 60, kComparisonItemHeight), 7,
            QStringLiteral("WWWWWWWWWWWWWWWWWWWW"), Qt::black, Qt::white);
    }
    int firstInk = -1;
    for (int x = 0; x < image.width() && firstInk < 0; ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                firstInk = x;
                break;
            }
    // Two pixels in from 20 is 22; up to two more are allowed for where the glyph's ink begins.
    EXPECT_GE(firstInk, 22);
    EXPECT_LE(firstInk, 24);
    // Clipped to the item: nothing right of it or below it.
    for (int y = 0; y < image.height(); ++y) {
        // Column 80 is the first past the item's right edge.
        EXPECT_EQ(image.pixel(80, y), qRgb(255, 255, 255)) << y;
        EXPECT_EQ(image.pixel(150, y), qRgb(255, 255, 255)) << y;
    }
    // The row just below the item must stay white too.
    for (int x = 0; x < image.width(); ++x)
        EXPECT_EQ(image.pixel(x, 10 + kComparisonItemHeight), qRgb(255, 255, 255)) << x;
}

} // namespace
