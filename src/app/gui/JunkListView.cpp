#include "app/gui/JunkListView.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>

QRect TJunkListView::CheckBoxRect(int row) const
{
    const QListWidgetItem* item = this->item(row);
    if (!item)
        return {};
    // Laid out as the item delegate lays out a row with a check box and a caption, so the
    // rectangle is the one a click toggles.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualItemRect(item);
    option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.checkState = item->checkState();
    option.text = item->text();
    return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
}

void TJunkListView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    QListWidget::mouseReleaseEvent(event);
    emit MouseUp(position);
}
