#include "dialogs/propu.h"

#include "gui/DescriptionDocument.h"
#include "gui/FormPlacement.h"
#include "model/norvikObjs.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QVBoxLayout>

TPropForm::TPropForm(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("PropForm"));
    setWindowTitle(QStringLiteral("Tidax 2013 - junk file type properties"));
    QFont formFont(QStringLiteral("Arial"));
    formFont.setPixelSize(13);
    setFont(formFont);

    btnOK = new QPushButton(QStringLiteral("Done"));
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);

    Panel1 = new QWidget;
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(4, 3, 4, 3);
    bar->addWidget(btnOK);
    bar->addStretch();

    reProps = new QTextEdit;
    reProps->setObjectName(QStringLiteral("reProps"));
    reProps->setAccessibleName(QStringLiteral("Description"));
    reProps->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(reProps, 1);

    setMinimumSize(305, 219);
    resize(305, 219);
    fSizeSaved = HasSavedSize(this);
    RestorePlacement(this, true);
}

TPropForm::~TPropForm()
{
    try {
        SavePlacement(this, true);
    } catch (...) {
        // A settings file that refuses the write costs the placement, never the program.
    }
}

void TPropForm::SetFromObj(const TJunkFileObj& TJ)
{
    REDisplay(*reProps, TJ);
    if (!fSizeSaved) {
        // Until the user chooses a size, the view opens as large as its text needs (the design
        // size at least, the screen at most), centred as before.
        QSize wanted = DescriptionViewSize(*reProps, TJ.REDisplay());
        wanted.rheight() += Panel1->sizeHint().height();
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect room = screen->availableGeometry();
            wanted = wanted.boundedTo(QSize(room.width() - 40, room.height() * 3 / 4));
        }
        resize(wanted.expandedTo(minimumSize()));
        RestorePlacement(this, true);
    }
    // The user may mark up or type notes over the text; nothing of it is kept.
    reProps->setReadOnly(false);
}

void TPropForm::keyPressEvent(QKeyEvent* event)
{
    // Done is the cancel button as well: Esc closes with OK.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        btnOK->click();
        return;
    }
    QDialog::keyPressEvent(event);
}
