/*
 * Paints the items of comparison drop-downs: each item's text at its top, and along its bottom a
 * red number line of dotted and thick segments with filled and open 4-pixel markers.
 * DrawComparisonItem does all the drawing, choosing the picture from the item's row index. The
 * delegate calls it for each row of the open list with selection colours; the combo box calls it
 * for its closed face with focus colours, after the style has drawn an empty frame. Both use the
 * same 10-pixel font and item height.
 */
#include "dialogs/CompareListDelegate.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStylePainter>

namespace {

const QColor Red(255, 0, 0);

// A dotted segment: every other pixel of the line's row, from x1 up to x2 (not included).
void Dotted(QPainter& p, int x1, int x2, int y)
{
    // x steps by 2: from 0 up to 7 it sets pixels 0, 2, 4 and 6.
    for (int x = x1; x < x2; x += 2)
        p.fillRect(x, y, 1, 1, Red);
}

// A thick segment: two rows, the line's row and the one above it.
void Thick(QPainter& p, int x1, int x2, int y)
{
    // An empty or reversed range draws nothing rather than a rect of negative width.
    if (x2 > x1)
        p.fillRect(x1, y - 1, x2 - x1, 2, Red);
}

void FilledMarker(QPainter& p, int x, int bottom)
{
    // The square covers rows bottom-5 to bottom-2, so it straddles the line drawn at bottom-3.
    p.fillRect(x, bottom - 5, 4, 4, Red);
}

void OpenMarker(QPainter& p, int x, int bottom)
{
    // The outline of the same square: top and bottom rows, then the two side columns between them.
    p.fillRect(x, bottom - 5, 4, 1, Red);
    p.fillRect(x, bottom - 2, 4, 1, Red);
    p.fillRect(x, bottom - 4, 1, 2, Red);
    p.fillRect(x + 3, bottom - 4, 1, 2, Red);
}

} // namespace

void DrawComparisonItem(QPainter& painter, const QRect& rect, int index, const QString& text,
    const QColor& textColor, const QColor& background)
{
    // Left, top, right and bottom as the number line measures them: right and bottom lie just
    // outside the rect.
    const int L = rect.left();
    const int T = rect.top();
    // A rect at left 10 and width 100 gives R = 110.
    const int R = rect.left() + rect.width();
    const int B = rect.top() + rect.height();

    painter.save();
    // The clip keeps long text and markers inside the item.
    painter.setClipRect(rect);
    if (background.alpha() > 0)
        painter.fillRect(rect, background);
    painter.setPen(textColor);
    painter.drawText(QRect(L + 2, T, R - L - 2, B - T), Qt::AlignLeft | Qt::AlignTop, text);

    const int y = B - 3;
    // c is the left column of a centred marker: for L 0 and R 100 it is 48, so the marker covers
    // 48 to 51 around 50.
    const int c = (L + R - 4) / 2;
    // u is a quarter of the width, each bound's distance from the centre in the two-bound cases;
    // for width 100 the markers sit at 23 and 73.
    const int u = (R - L) / 4;
    switch (index) {
    case 0: // exactly
        // Each segment after a marker starts 4 pixels on so it does not draw over the marker.
        Dotted(painter, L, c, y);
        FilledMarker(painter, c, B);
        Dotted(painter, c + 4, R, y);
        break;
    case 1: // before, older than, less than
        Thick(painter, L, c, y);
        OpenMarker(painter, c, B);
        Dotted(painter, c + 4, R, y);
        break;
    case 2: // after, newer than, greater than
        Dotted(painter, L, c, y);
        FilledMarker(painter, c, B);
        Thick(painter, c + 4, R, y);
        break;
    case 3: // between
        Dotted(painter, L, c - u, y);
        FilledMarker(painter, c - u, B);
        Thick(painter, c - u + 4, c + u, y);
        OpenMarker(painter, c + u, B);
        Dotted(painter, c + u + 4, R, y);
        break;
    case 4: // not between
        Thick(painter, L, c - u, y);
        OpenMarker(painter, c - u, B);
        Dotted(painter, c - u + 4, c + u, y);
        FilledMarker(painter, c + u, B);
        Thick(painter, c + u + 4, R, y);
        break;
    default:
        break;
    }
    painter.restore();
}

QFont ComparisonItemFont(const QFont& base)
{
    // Small enough that the text stays clear of the number line below it.
    QFont font = base;
    font.setPixelSize(10);
    return font;
}

void TCompareListDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& palette = option.palette;
    painter->save();
    painter->setFont(ComparisonItemFont(option.font));
    // The row number picks the picture, so the list's rows keep the order 0 to 4.
    DrawComparisonItem(*painter, option.rect, index.row(), index.data(Qt::DisplayRole).toString(),
        palette.color(selected ? QPalette::HighlightedText : QPalette::Text),
        palette.color(selected ? QPalette::Highlight : QPalette::Base));
    painter->restore();
}

QSize TCompareListDelegate::sizeHint(
    const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Each row is kComparisonItemHeight high whatever the style suggests, which leaves room for
    // the line under the text.
    size.setHeight(kComparisonItemHeight);
    return size;
}

TComparisonComboBox::TComparisonComboBox(QWidget* parent)
    : QComboBox(parent)
{
    // The combo box is the delegate's parent and deletes it.
    setItemDelegate(new TCompareListDelegate(this));
    // Six pixels over the item height leave room for the frame around the item.
    setMinimumHeight(kComparisonItemHeight + 6);
}

void TComparisonComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // With text and icon cleared the style draws only the frame and arrow; the item is painted
    // over them below.
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // With no current item the box stays empty.
    if (currentIndex() < 0)
        return;
    QRect field
        = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // The item keeps its list height, centred in the field.
    const int height = std::min(kComparisonItemHeight, field.height());
    // For a field 24 high the item starts (24 - 18) / 2 = 3 rows down and takes rows 3 to 20.
    field = QRect(field.left(), field.top() + (field.height() - height) / 2, field.width(), height);
    // An editable box shows its own line edit, so only a non-editable box with focus gets the
    // highlight.
    const bool focused = hasFocus() && !isEditable();
    const QPalette& pal = palette();
    painter.setFont(ComparisonItemFont(font()));
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Normal : QPalette::Disabled;
    DrawComparisonItem(painter, field, currentIndex(), currentText(),
        pal.color(group, focused ? QPalette::HighlightedText : QPalette::ButtonText),
        focused ? pal.color(group, QPalette::Highlight) : QColor(Qt::transparent));
}
