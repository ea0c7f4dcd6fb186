/*
 * Shows the lines of a list file in a resizable tool window under a bar with one Done button.
 * ListFileLines decodes the bytes by their byte-order mark and splits them at any line end;
 * SetData reads the file, measures the widest line and hands that width to the list's delegate
 * before adding the rows. Because the list uses uniform item sizes, the delegate pads each row's
 * width up to the widest text, so the horizontal scroll range covers the longest line. Escape and
 * Done both accept, and the window's placement is restored on construction and saved on
 * destruction.
 */
#include "dialogs/FoundU.h"

#include "gui/FormPlacement.h"
#include "platform/TidaxError.h"

#include <QFile>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QStringDecoder>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// Every row as wide as the widest text, so the horizontal scrolling extent is the widest item's
// whichever row the list measures for its uniform row size.
class TWidestRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Set by SetData before rows are added; 0 leaves the style's width unchanged.
    int TextWidth = 0;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const int own = option.fontMetrics.horizontalAdvance(index.data().toString());
        // Adds only the shortfall: with TextWidth 300 and a row text of 120, the row grows by 180;
        // a wider row keeps its own width.
        size.setWidth(size.width() + qMax(0, TextWidth - own));
        return size;
    }
};

} // namespace

QStringList ListFileLines(const QByteArray& bytes)
{
    // Without a byte-order mark the bytes are read in the system's locale encoding and nothing is
    // skipped.
    QStringDecoder::Encoding encoding = QStringDecoder::System;
    qsizetype skip = 0;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        encoding = QStringDecoder::Utf8;
        skip = 3;
    } else if (bytes.startsWith("\xFF\xFE")) {
        encoding = QStringDecoder::Utf16LE;
        skip = 2;
    } else if (bytes.startsWith("\xFE\xFF")) {
        encoding = QStringDecoder::Utf16BE;
        skip = 2;
    }
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    // sliced drops the mark so it does not become a character of the first line.
    const QString text = decoder.decode(QByteArrayView(bytes).sliced(skip));

    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines << text.mid(start, i - start);
        // CR directly followed by LF is one line end, while CR CR ends two lines: "a\r\nb\n\nc"
        // gives "a", "b", "" and "c".
        if (c == u'\r' && i + 1 < size && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    // Text after the last line end is the last line; a trailing line end leaves start at size and
    // adds nothing, and empty input gives no lines.
    if (start < size)
        lines << text.mid(start);
    return lines;
}

TFoundForm::TFoundForm(QWidget* parent)
    : QDialog(parent, Qt::Tool)
    , ListBox1(new QListWidget(this))
    , Panel1(new QWidget(this))
    , btnOK(new QPushButton(QStringLiteral("Done"), Panel1))
{
    setObjectName(QStringLiteral("FoundForm"));
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    setFont(font);
    setSizeGripEnabled(true);

    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(28);
    auto* bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(4, 2, 4, 2);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnOK->setAutoDefault(true);
    bar->addWidget(btnOK);
    bar->addStretch(1);
    // The dialog's Escape key rejects; "Done" is also the cancel button, so both end with OK.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);

    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setAccessibleName(QStringLiteral("Files found"));
    ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ListBox1->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // With uniform sizes the view asks only one row for its size, which is why every row is padded
    // to the widest.
    ListBox1->setUniformItemSizes(true);
    // Owned by the list; SetData casts the list's delegate back to this type.
    ListBox1->setItemDelegate(new TWidestRowDelegate(ListBox1));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(Panel1);
    column->addWidget(ListBox1, 1);

    resize(425, 192);
    setMinimumSize(300, 200);
    // Restored after the default size is set, so a stored placement wins over it.
    RestorePlacement(this, false);
}

TFoundForm::~TFoundForm()
{
    try {
        SavePlacement(this, false);
    } catch (const TidaxError&) {
        // A settings file that refuses the position costs only the position.
    }
}

void TFoundForm::SetData(const QString& fName, const QString& Capn)
{
    QFile file(fName);
    // Both checks throw before the list is touched, so a failed call leaves the previous contents.
    if (!file.open(QIODevice::ReadOnly))
        throw TidaxError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(fName, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw TidaxError(
            QStringLiteral("Cannot read file \"%1\". %2").arg(fName, file.errorString()));
    const QStringList lines = ListFileLines(bytes);

    // Measured with the list's own font, the one its rows are drawn in.
    const QFontMetrics metrics(ListBox1->font());
    fExtent = 0;
    for (const QString& line : lines)
        fExtent = qMax(fExtent, metrics.horizontalAdvance(line));
    ListBox1->clear();
    // The width reaches the delegate before the rows are added, so the first size query already
    // sees it.
    static_cast<TWidestRowDelegate*>(ListBox1->itemDelegate())->TextWidth = fExtent;
    ListBox1->addItems(lines);
    setWindowTitle(QStringLiteral("Files for \"%1\"").arg(Capn));
}

void TFoundForm::reject()
{
    // Escape and the close button end the viewer as Accepted, as Done does.
    accept();
}
