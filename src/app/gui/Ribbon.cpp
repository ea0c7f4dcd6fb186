#include "app/gui/Ribbon.h"

#include "gui/Contrast.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kIconSize = 32;
// How much narrower a captioned button is than the style makes it: eleven commands and their
// captions fit in the window's design width.
constexpr int kTighten = 4;

class TRibbonButton : public QToolButton {
public:
    using QToolButton::QToolButton;
    QSize sizeHint() const override
    {
        QSize size = QToolButton::sizeHint();
        if (toolButtonStyle() == Qt::ToolButtonTextUnderIcon)
            size.rwidth() -= kTighten;
        return size;
    }
};

// The caption without its access-key marks, as a screen reader should read it.
QString PlainCaption(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

} // namespace

TRibbon::TRibbon(QWidget* parent)
    : QTabWidget(parent)
    , fPage(new QWidget)
    , fGroups(new QHBoxLayout(fPage))
    , fCaption(new QLabel)
{
    setObjectName(QStringLiteral("rbn1"));
    setDocumentMode(true);
    fGroups->setContentsMargins(4, 4, 4, 2);
    fGroups->setSpacing(4);
    fGroups->addStretch(1);
    // The window decides the ribbon's width; narrow windows get the compact buttons instead of
    // a minimum width that would keep the window wide.
    fPage->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    addTab(fPage, QStringLiteral("Menu"));

    fCaption->setObjectName(QStringLiteral("lblRibbonCaption"));
    fCaption->setContentsMargins(8, 0, 8, 0);
    QFont captionFont = fCaption->font();
    captionFont.setBold(true);
    fCaption->setFont(captionFont);
    setCornerWidget(fCaption, Qt::TopRightCorner);
}

void TRibbon::SetCaption(const QString& caption)
{
    fCaption->setText(caption);
    setAccessibleName(caption);
}

QString TRibbon::Caption() const
{
    return fCaption->text();
}

void TRibbon::AddGroup(const QString& title, const QList<QAction*>& actions)
{
    auto* group = new QFrame(fPage);
    group->setObjectName(QStringLiteral("grp") + PlainCaption(title));
    group->setAccessibleName(title);
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(2, 0, 2, 0);
    column->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setSpacing(1);
    for (QAction* action : actions) {
        auto* button = new TRibbonButton(group);
        button->setObjectName(QStringLiteral("btn") + action->objectName());
        button->setDefaultAction(action);
        button->setAutoRaise(true);
        button->setIconSize(QSize(kIconSize, kIconSize));
        button->setToolButtonStyle(fCompact ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextUnderIcon);
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        // A tool button shows its action's caption without the access key; the caption as
        // written gives the button its Alt key and its underlined letter.
        const auto showCaption = [button, action] {
            button->setText(action->text());
            button->setAccessibleName(PlainCaption(action->text()));
        };
        showCaption();
        connect(action, &QAction::changed, button, showCaption);
        row->addWidget(button);
        fButtons.append(button);
    }
    column->addLayout(row, 1);
    auto* label = new QLabel(title, group);
    label->setObjectName(QStringLiteral("lblGroupCaption"));
    label->setAlignment(Qt::AlignHCenter);
    column->addWidget(label);
    fGroupCaptions.append(label);
    ShowGroupCaptions();

    // Groups are set apart by a thin line, as on a ribbon.
    const int at = fGroups->count() - 1; // before the closing stretch
    if (at > 0) {
        auto* line = new QFrame(fPage);
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        fGroups->insertWidget(at, line);
    }
    fGroups->insertWidget(fGroups->count() - 1, group);
    SetCompact(width() > 0 && width() < FullWidth());
}

QToolButton* TRibbon::ButtonFor(const QAction* action) const
{
    for (QToolButton* button : fButtons)
        if (button->defaultAction() == action)
            return button;
    return nullptr;
}

int TRibbon::FullWidth() const
{
    // Measured with the captions shown, whatever the buttons show now.
    int total = fGroups->contentsMargins().left() + fGroups->contentsMargins().right();
    for (int i = 0; i < fGroups->count(); ++i) {
        QWidget* item = fGroups->itemAt(i)->widget();
        if (!item)
            continue;
        if (auto* frame = qobject_cast<QFrame*>(item);
            frame && frame->frameShape() == QFrame::VLine) {
            total += item->sizeHint().width() + fGroups->spacing();
            continue;
        }
        const QMargins margins = item->layout()->contentsMargins();
        int groupWidth = margins.left() + margins.right();
        const QList<QToolButton*> buttons = item->findChildren<QToolButton*>();
        for (QToolButton* button : buttons) {
            const Qt::ToolButtonStyle style = button->toolButtonStyle();
            button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            groupWidth += button->sizeHint().width() + 1;
            button->setToolButtonStyle(style);
        }
        total
            += qMax(groupWidth, item->layout()->itemAt(1)->sizeHint().width()) + fGroups->spacing();
    }
    return total;
}

void TRibbon::SetCompact(bool compact)
{
    fCompact = compact;
    for (QToolButton* button : fButtons)
        button->setToolButtonStyle(compact ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextUnderIcon);
}

void TRibbon::ShowGroupCaptions()
{
    // Quieter than the buttons' captions, yet legible: a palette's own placeholder colour can
    // all but vanish on a dark background.
    const QColor background = palette().color(QPalette::Window);
    const QColor caption
        = ReadableOn(Blend(palette().color(QPalette::WindowText), background, 0.3), background);
    for (QLabel* label : std::as_const(fGroupCaptions)) {
        QPalette colours = label->palette();
        colours.setColor(QPalette::WindowText, caption);
        label->setPalette(colours);
    }
}

void TRibbon::changeEvent(QEvent* event)
{
    QTabWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        ShowGroupCaptions();
}

void TRibbon::resizeEvent(QResizeEvent* event)
{
    QTabWidget::resizeEvent(event);
    const bool compact = event->size().width() < FullWidth();
    if (compact != fCompact)
        SetCompact(compact);
}
