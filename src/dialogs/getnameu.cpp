/*
 * Asks for one file to protect, either as a file specification or as a full Windows path, with a
 * status line that advises on the text. Each edit's change handler first replaces the text with
 * its cleaned form, which re-enters the handler, then sets the advice and OK's state. An event
 * filter drops keys the box refuses and selects a box's radio button when that box takes focus.
 * Browsing opens a file dialog at the stored folder in host form and maps the choice back to a
 * Windows path through the drive table. The starting folder is read from the settings file on
 * construction and written back, with the window's placement, on destruction.
 */
#include "dialogs/getnameu.h"

#include "app/core/SpecRules.h"
#include "common/IniFile.h"
#include "common/ProgramFolder.h"
#include "common/specialfolders.h"
#include "dialogs/CleanEditText.h"
#include "dialogs/OkCancelRow.h"
#include "gui/FormPlacement.h"
#include "platform/DriveTable.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace {

const QString SettingsSection = QStringLiteral("NameForm Settings");
const QString InitialDirKey = QStringLiteral("InitialDir");

// True when any character of a key press is refused; other events, and key presses without text
// such as arrows, pass.
bool TypesRefused(QEvent* event, bool (*refused)(QChar))
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const QString text = static_cast<QKeyEvent*>(event)->text();
    return std::any_of(text.begin(), text.end(), refused);
}

// A file, not a folder, at a Windows path; a path on no mapped drive does not exist. A symbolic
// link is a file, whatever its target, as the directory search reports it.
bool WindowsFileExists(const QString& path)
{
    // The drive table maps the Windows path to a host path; with no mapping the file counts as
    // absent.
    const std::optional<QString> host = TDriveTable::Current().HostPathFor(path);
    if (!host)
        return false;
    const QFileInfo info(*host);
    return info.isSymLink() || info.isFile();
}

} // namespace

QString ChooseFileToProtect(QWidget* parent, const QString& hostFolder)
{
    QFileDialog dialog(parent, QStringLiteral("Choose file to protect"), hostFolder,
        QStringLiteral("All files (*)"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // A link is protected as the link itself, the way the search reports it.
    dialog.setOption(QFileDialog::DontResolveSymlinks);
    dialog.setSizeGripEnabled(true);
    // Cancelling gives an empty string, which btnBrowseClick takes as no choice.
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

TNameForm::TNameForm(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , OpenDialog1(ChooseFileToProtect)
{
    setObjectName(QStringLiteral("NameForm"));
    setWindowTitle(QStringLiteral("Tidax 2013 - files to protect"));

    rbSpec = new QRadioButton(QStringLiteral("File &specification"), this);
    rbSpec->setObjectName(QStringLiteral("rbSpec"));
    rbSpec->setChecked(true);
    ebSpec = new QLineEdit(this);
    ebSpec->setObjectName(QStringLiteral("ebSpec"));
    ebSpec->setAccessibleName(QStringLiteral("File specification"));
    rbName = new QRadioButton(QStringLiteral("File &name (full path)"), this);
    rbName->setObjectName(QStringLiteral("rbName"));
    btnBrowse = new QPushButton(QStringLiteral("&Browse..."), this);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnBrowse->setAutoDefault(false);
    ebName = new QLineEdit(this);
    ebName->setObjectName(QStringLiteral("ebName"));
    ebName->setAccessibleName(QStringLiteral("File name (full path)"));

    lblStat = new QLabel(QStringLiteral("Must enter filename"), this);
    lblStat->setObjectName(QStringLiteral("lblStat"));
    lblStat->setAlignment(Qt::AlignCenter);
    const QFontMetrics metrics(lblStat->font());
    // A minimum width taken from that note's text, so shorter advice does not narrow the
    // fixed-size window.
    lblStat->setMinimumWidth(
        metrics.horizontalAdvance(QStringLiteral("Note: Only matches files with no extension"))
        + 16);

    // OK starts disabled; the change handlers enable it.
    QHBoxLayout* buttons = OkCancelRow(this, btnOK, btnCancel);

    // The filter sees focus changes and key presses of both edits; see eventFilter.
    ebSpec->installEventFilter(this);
    ebName->installEventFilter(this);
    connect(ebSpec, &QLineEdit::textChanged, this, &TNameForm::ebSpecChange);
    connect(ebName, &QLineEdit::textChanged, this, &TNameForm::ebNameChange);
    connect(rbSpec, &QRadioButton::clicked, this, &TNameForm::rbSpecClick);
    // Both buttons go to one handler, which asks which is checked now.
    connect(rbName, &QRadioButton::clicked, this, &TNameForm::rbSpecClick);
    connect(btnBrowse, &QPushButton::clicked, this, &TNameForm::btnBrowseClick);

    auto* grid = new QGridLayout(this);
    grid->addWidget(rbSpec, 0, 0, 1, 2);
    grid->addWidget(ebSpec, 1, 0, 1, 2);
    grid->addItem(new QSpacerItem(0, 6), 2, 0);
    grid->addWidget(rbName, 3, 0);
    grid->addWidget(btnBrowse, 3, 1);
    grid->addWidget(ebName, 4, 0, 1, 2);
    grid->addWidget(lblStat, 5, 0, 1, 2);
    grid->addLayout(buttons, 6, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    // The window takes its layout's size and cannot be resized.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    IniName = SettingsFilePath();
    QString stored;
    try {
        // A missing key gives the empty default; InitialDirFromSetting then starts from the
        // program's folder.
        stored = TIniFile(IniName).ReadString(SettingsSection, InitialDirKey, QString());
    } catch (...) {
        // An unreadable settings file leaves the program's folder as the start.
    }
    fInitialDir = InitialDirFromSetting(stored, ProgramFolderWindowsPath());

    RestorePlacement(this, false);
}

TNameForm::~TNameForm()
{
    // A settings file that refuses the write costs the setting, never the program.
    try {
        // Each write has its own try, so a failed setting still lets the placement be saved.
        TIniFile(IniName).WriteString(SettingsSection, InitialDirKey, fInitialDir);
    } catch (...) {
    }
    try {
        SavePlacement(this, false);
    } catch (...) {
    }
}

void TNameForm::SetSpec(const QString& S)
{
    // A colon, as after a drive letter, marks a full path, anything else a specification. The
    // handler is also called directly because setText with unchanged text emits no textChanged.
    if (S.contains(QLatin1Char(':'))) {
        rbName->setChecked(true);
        ebName->setText(S);
        ebNameChange();
    } else {
        rbSpec->setChecked(true);
        ebSpec->setText(S);
        ebSpecChange();
    }
}

QString TNameForm::GetSpec() const
{
    return rbSpec->isChecked() ? ebSpec->text() : ebName->text();
}

void TNameForm::ebSpecChange()
{
    // When cleaning changed the text, setText has already rerun this handler with the clean text,
    // which did the rest.
    if (ReplaceWithCleanText(ebSpec, CleanSpecText))
        return;
    const QString cleaned = ebSpec->text();
    lblStat->setText(SpecAdvice(cleaned));
    UpdateOk();
}

void TNameForm::ebNameChange()
{
    if (ReplaceWithCleanText(ebName, CleanNameText))
        return;
    const QString cleaned = ebName->text();
    // The file is looked up only for a full path, so unfinished text is never looked up.
    lblStat->setText(NameAdvice(cleaned, NameIsFullPath(cleaned) && WindowsFileExists(cleaned)));
    UpdateOk();
}

void TNameForm::UpdateOk()
{
    // Only the checked choice counts: a name needs a full path, whether or not the file exists,
    // and a specification goes by SpecAllowsOk.
    btnOK->setEnabled(
        rbName->isChecked() ? NameIsFullPath(ebName->text()) : SpecAllowsOk(ebSpec->text()));
}

void TNameForm::rbSpecClick()
{
    // Rerunning the checked choice's handler refreshes the advice and OK for that choice.
    if (rbSpec->isChecked())
        ebSpecChange();
    else
        ebNameChange();
}

void TNameForm::ebSpecEnter()
{
    // A box taking focus selects its own choice, unless it is already checked.
    if (rbSpec->isChecked())
        return;
    rbSpec->setChecked(true);
    rbSpecClick();
}

void TNameForm::ebNameEnter()
{
    if (rbName->isChecked())
        return;
    rbName->setChecked(true);
    rbSpecClick();
}

void TNameForm::btnBrowseClick()
{
    if (!OpenDialog1)
        return;
    const TDriveTable drives = TDriveTable::Current();
    // A start folder on no mapped drive opens the dialog with an empty start folder.
    const QString chosen = OpenDialog1(this, drives.HostPathFor(fInitialDir).value_or(QString()));
    if (chosen.isEmpty())
        return;
    rbName->setChecked(true);
    // Mapped back with the same table that gave the start folder.
    const std::optional<QString> path = drives.WindowsPathFor(chosen);
    if (!path) {
        // Without a Windows form the file cannot be named in the list.
        lblStat->setText(QStringLiteral("File is not on a mapped drive"));
        btnOK->setEnabled(false);
        return;
    }
    // setText runs ebNameChange; the direct call covers a choice equal to the text already there.
    ebName->setText(*path);
    ebNameChange();
}

void TNameForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    (rbName->isChecked() ? ebName : ebSpec)->setFocus();
}

bool TNameForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ebSpec) {
        // Focus is handled and still passed on, so the edit takes focus as usual.
        if (event->type() == QEvent::FocusIn)
            ebSpecEnter();
        else if (TypesRefused(event, IsRefusedInSpec))
            return true;
    } else if (watched == ebName) {
        if (event->type() == QEvent::FocusIn)
            ebNameEnter();
        else if (TypesRefused(event, IsRefusedInName))
            return true;
    }
    // Everything not swallowed above goes on to the base class, focus events included.
    return QDialog::eventFilter(watched, event);
}
