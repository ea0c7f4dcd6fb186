#pragma once

#include <QComboBox>
#include <QStyledItemDelegate>

class QPainter;

// The comparison lists of the wizard (exactly, before or less than, after or greater than,
// between, not between) show each item's text with a small red number line along its bottom
// that pictures the comparison: markers for the bounds, thick segments for the values taken.

// Draws item `index` with its text into rect, on the background unless it is transparent. The
// number line lies on the row rect.bottom() - 2 (three rows above the rect's end); its markers are
// 4 by 4 pixels on the rows above the last. Any index but 0 to 4 draws the text only.
void DrawComparisonItem(QPainter& painter, const QRect& rect, int index, const QString& text,
    const QColor& textColor, const QColor& background);

// Height of one item of a comparison list, and the font its text uses.
inline constexpr int kComparisonItemHeight = 18;
QFont ComparisonItemFont(const QFont& base);

// Draws the items of a comparison list's drop-down.
class TCompareListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// A drop-down list of comparisons: the closed box shows the chosen item as its list does.
class TComparisonComboBox : public QComboBox {
public:
    explicit TComparisonComboBox(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
