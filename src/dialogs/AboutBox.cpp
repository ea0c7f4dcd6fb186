#include "dialogs/AboutBox.h"

#include "common/ApplicationTitle.h"
#include "common/allfuncs.h"
#include "gui/Contrast.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSvgRenderer>
#include <QVBoxLayout>

// Outside any namespace: the macro declares the resource's registration function.
static void LoadSmallDialogResources()
{
    // The resources live in a static library: nothing else would pull them into the program.
    Q_INIT_RESOURCE(smalldialogs);
}

namespace {

const QString LogoPath = QStringLiteral(":/smalldialogs/icons/tidax-logo.svg");
const QString OkGlyphPath = QStringLiteral(":/smalldialogs/icons/about-ok.svg");
constexpr QSize LogoArea(136, 141);

void EnsureResources()
{
    // A function-local static initialised by a lambda runs the registration exactly once, however
    // many calls reach here.
    static const bool loaded = [] {
        LoadSmallDialogResources();
        return true;
    }();
    (void)loaded;
}

// The logo at its largest square inside the picture's area, sharp on high-density screens.
QPixmap LogoPixmap(qreal devicePixelRatio)
{
    EnsureResources();
    // The square fits the label's smaller side less 8 pixels, 4 each side once centred: min(136,
    // 141) - 8 gives a 128-pixel logo.
    const int side = qMin(LogoArea.width(), LogoArea.height()) - 8;
    // The backing store is in device pixels, for example 256 by 256 at ratio 2, and
    // setDevicePixelRatio below makes it lay out as 128 logical pixels.
    QPixmap pixmap(QSize(side, side) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // Starting transparent lets the label's background show around the logo's shape.
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(LogoPath);
    QPainter painter(&pixmap);
    // The target rect is in logical coordinates; the painter scales it by the pixmap's ratio.
    renderer.render(&painter, QRectF(0, 0, side, side));
    return pixmap;
}

} // namespace

const TProgramVersion& ProgramVersion()
{
    // Computed on the first call only; every later call returns this same object.
    static const TProgramVersion version = [] {
        const QString program = QCoreApplication::applicationFilePath();
        TProgramVersion facts;
        facts.Text = FileVersionText(program);
        // A program file gone from under the running program has no version to tell either.
        if (facts.Text == QLatin1String("-1"))
            facts.Text.clear();
        facts.PreRelease = IsPreRelease(program);
        return facts;
    }();
    return version;
}

QString AboutVersionLine(const QString& vTitle, const TProgramVersion& vVersion)
{
    // Without a version number only the title remains, with " beta" added for a pre-release.
    if (vVersion.Text.isEmpty())
        return vVersion.PreRelease ? vTitle + QStringLiteral(" beta") : vTitle;
    return (vVersion.PreRelease ? QStringLiteral("%1 - beta version %2")
                                : QStringLiteral("%1 - version %2"))
        .arg(vTitle, vVersion.Text);
}

QIcon TidaxLogoIcon()
{
    // Registers the resources before the icon's resource path is used.
    EnsureResources();
    return QIcon(LogoPath);
}

// Delegates to the other constructor with the kept facts of the running executable.
TAboutForm::TAboutForm(QWidget* parent)
    : TAboutForm(ProgramVersion(), parent)
{
}

// The flags give a title bar with only a close button and ask for a frame that cannot be resized.
TAboutForm::TAboutForm(const TProgramVersion& vVersion, QWidget* parent)
    : QDialog(parent,
        Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
            | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("AboutForm"));
    QFont formFont(QStringLiteral("Arial"));
    formFont.setPixelSize(13);
    setFont(formFont);
    setWindowIcon(TidaxLogoIcon());

    // Created without a parent; the layouts installed on this dialog below reparent the widgets,
    // so the dialog deletes them.
    img1 = new QLabel;
    img1->setObjectName(QStringLiteral("img1"));
    img1->setFixedSize(LogoArea);
    img1->setAlignment(Qt::AlignCenter);
    img1->setAccessibleName(QStringLiteral("Tidax 2013 logo"));

    lblVersion = new QLabel;
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    QFont versionFont = formFont;
    versionFont.setPixelSize(21);
    lblVersion->setFont(versionFont);
    // The user can select the version text to copy it.
    lblVersion->setTextInteractionFlags(Qt::TextSelectableByMouse);

    lblBuilt = new QLabel(QStringLiteral("Built on: September 9th, 2012"));
    lblBuilt->setObjectName(QStringLiteral("lblBuilt"));

    lblCopyright = new QLabel;
    lblCopyright->setObjectName(QStringLiteral("lblCopyright"));

    btnAboutOK = new QPushButton(QStringLiteral("&OK"));
    btnAboutOK->setObjectName(QStringLiteral("btnAboutOK"));
    btnAboutOK->setIcon(QIcon(OkGlyphPath));
    btnAboutOK->setDefault(true);
    btnAboutOK->setMinimumWidth(88);
    connect(btnAboutOK, &QPushButton::clicked, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(8);
    // Stretch 2 above and 3 below sets the text block a little above the middle of the free
    // height.
    texts->addStretch(2);
    texts->addWidget(lblVersion);
    texts->addSpacing(6);
    texts->addWidget(lblBuilt);
    texts->addWidget(lblCopyright);
    texts->addStretch(3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnAboutOK);
    texts->addLayout(buttons);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 12, 14, 12);
    layout->setSpacing(18);
    layout->addWidget(img1, 0, Qt::AlignVCenter);
    layout->addLayout(texts, 1);

    // Runs after the labels exist, because it writes the picture and texts into them.
    FormCreate(vVersion);

    // Centring below uses this fixed size, so it has to come first.
    setFixedSize(568, 217);
    // Centred on the primary screen's whole geometry; with no screen the window stays where the
    // platform puts it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void TAboutForm::FormCreate(const TProgramVersion& vVersion)
{
    setWindowTitle(QStringLiteral("About Tidax 2013 (x64)"));
    // From here on, message dialogs titled with the application title show the short name.
    TApplicationTitle::Set(QStringLiteral("Tidax 2013"));
    // Rendered at the ratio the widget has at creation.
    img1->setPixmap(LogoPixmap(devicePixelRatioF()));
    if (vVersion.PreRelease) {
        QPalette versionPalette = lblVersion->palette();
        // Pure red is too faint on white and on dark palettes alike; a shade of it is not.
        versionPalette.setColor(QPalette::WindowText,
            ReadableOn(QColor(Qt::red), versionPalette.color(QPalette::Window)));
        lblVersion->setPalette(versionPalette);
    }
    // Reads the title back after Set above, so the line starts with the short name.
    lblVersion->setText(AboutVersionLine(TApplicationTitle::Text(), vVersion));
    lblCopyright->setText(QStringLiteral("Copyright \u00A9 2026 the Tidax 2013 developers"));
}

void TAboutForm::keyPressEvent(QKeyEvent* event)
{
    // OK is the cancel button as well: Esc closes with OK.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // click() emits clicked, so Esc ends through accept as OK does, not through reject.
        btnAboutOK->click();
        return;
    }
    // Other keys, and Esc with a modifier, keep the dialog's own handling, so Return still presses
    // the default OK.
    QDialog::keyPressEvent(event);
}
