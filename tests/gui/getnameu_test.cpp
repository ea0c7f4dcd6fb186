/*
 * Tests TNameForm, the dialog for a file to protect, which takes either a specification (rbSpec,
 * ebSpec) or a full path (rbName, ebName). The advice in lblStat and the enabled state of btnOK
 * follow the text of whichever kind is active. A full path must begin with one drive letter, and
 * its advice says whether a file entry exists there on the mapped drives. The fixture maps drives
 * C and D onto host folders, makes two files and, where the host allows, a link. It removes the
 * settings file around each test, since the form keeps its starting folder and position there.
 */
#include "common/IniFile.h"
#include "common/specialfolders.h"
#include "dialogs/getnameu.h"
#include "support/MappedDrives.h"
#include "support/QtPrinting.h"

#include <QApplication>
#include <QFile>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString Section = QStringLiteral("NameForm Settings");
const QString Key = QStringLiteral("InitialDir");
#ifdef _WIN32
const char* const OtherCaseAdvice = "File exists"; // Windows names have no case
#else
const char* const OtherCaseAdvice = "File does not exist"; // host names keep their case
#endif

// C:\boot.ini and C:\Temp\a.tmp exist; C:\Temp is a folder, C:\TempLink a link to it.
class NameFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EnsureDataFolder());
        QFile::remove(SettingsFilePath());
        // Both files get 10 bytes; only their existence matters here.
        drives.MakeFile(QStringLiteral("C:\\boot.ini"), 10);
        drives.MakeFile(QStringLiteral("C:\\Temp\\a.tmp"), 10);
        // Without link support no link is made, and the cases that name it are skipped below.
        if (MappedDrives::SymlinksCanBeMade())
            drives.MakeSymlink(
                QStringLiteral("C:\\TempLink"), drives.HostPath(QStringLiteral("C:\\Temp")));
    }
    void TearDown() override { QFile::remove(SettingsFilePath()); }

    // Only C and D are mapped, so any path on E finds nothing.
    MappedDrives drives {'C', 'D'};
};

TEST_F(NameFormTest, OpensOnTheSpecificationKind)
{
    TNameForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Tidax 2013 - files to protect"));
    // The form opens on the specification kind with an empty box, hence the advice and the
    // disabled OK.
    EXPECT_TRUE(form.rbSpec->isChecked());
    EXPECT_EQ(form.lblStat->text(), QStringLiteral("Must enter filename"));
    EXPECT_FALSE(form.btnOK->isEnabled());
}

TEST_F(NameFormTest, FullPathAdviceAndOk)
{
    struct TCase {
        const char* Typed;
        const char* Advice;
        bool Ok;
    };
    // One drive letter, a colon and a backslash make a full path; relative names, UNC paths,
    // two-letter drives and empty text are refused. A path that finds no file still enables OK,
    // with only the advice telling the difference.
    const TCase cases[] = {
        {"C:\\boot.ini", "File exists", true},
        {"c:\\BOOT.INI", OtherCaseAdvice, true},
        {"C:\\none.txt", "File does not exist", true},
        {"C:\\Temp", "File does not exist", true}, // a folder is not a file
        {"C:\\TempLink", "File exists", true}, // a link is a file entry, whatever its target
        {"E:\\boot.ini", "File does not exist", true}, // no such drive
        {"boot.ini", "Enter full path", false},
        {"\\\\server\\share\\a.txt", "Enter full path", false},
        {"CC:\\boot.ini", "Enter full path", false},
        {"", "Enter full path", false},
    };
    TNameForm form;
    // The click switches to the full-path kind before any text is typed.
    form.rbName->click();
    for (const TCase& c : cases) {
        // Where no link can be made there is no link entry to judge.
        if (!MappedDrives::SymlinksCanBeMade()
            && QLatin1String(c.Typed).endsWith(QLatin1String("Link")))
            continue;
        // setText alone updates the advice and OK; nothing else has to be called.
        form.ebName->setText(QString::fromLatin1(c.Typed));
        EXPECT_EQ(form.lblStat->text(), QString::fromLatin1(c.Advice)) << c.Typed;
        EXPECT_EQ(form.btnOK->isEnabled(), c.Ok) << c.Typed;
    }
    // The specification kind keeps the rules of the process dialog.
    form.rbSpec->click();
    form.ebSpec->setText(QStringLiteral("*.*"));
    // The specification kind gives the same advice as TSpecForm: "*.*" warns but is allowed, and
    // ".txt", having no name part, keeps OK disabled.
    EXPECT_EQ(form.lblStat->text(), QStringLiteral("Warning: Matches all files!"));
    EXPECT_TRUE(form.btnOK->isEnabled());
    form.ebSpec->setText(QStringLiteral(".txt"));
    EXPECT_FALSE(form.btnOK->isEnabled());
}

TEST_F(NameFormTest, RefusedCharactersInTheFullPath)
{
    TNameForm form;
    for (const QChar c : QStringView(u"\"*<>?|")) {
        // Each refused character arrives as a typed key and is dropped, so the box stays empty.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(form.ebName, &press);
    }
    EXPECT_EQ(form.ebName->text(), QString());
    form.ebName->setText(QStringLiteral("C:\\Temp"));
    form.ebName->setCursorPosition(2);
    // Inserted text loses its refused characters, and the caret goes to the end of "C:\Temp",
    // position 7, not after the insertion point.
    form.ebName->insert(QStringLiteral("*?"));
    EXPECT_EQ(form.ebName->text(), QStringLiteral("C:\\Temp"));
    EXPECT_EQ(form.ebName->cursorPosition(), 7);
    // SetSpec cleans its text too: "<" and ">" drop, leaving C:\a.tmp.
    form.SetSpec(QStringLiteral("C:\\<a>.tmp"));
    EXPECT_EQ(form.GetSpec(), QStringLiteral("C:\\a.tmp"));
}

TEST_F(NameFormTest, KindFollowsTheEntryTheRadioButtonsAndTheFocus)
{
    TNameForm form;
    // SetSpec picks the kind from the text: a path with a drive selects the name kind, and "*.bak"
    // selects the specification kind with no advice.
    form.SetSpec(QStringLiteral("C:\\boot.ini"));
    EXPECT_TRUE(form.rbName->isChecked());
    EXPECT_EQ(form.lblStat->text(), QStringLiteral("File exists"));
    EXPECT_EQ(form.GetSpec(), QStringLiteral("C:\\boot.ini"));

    form.SetSpec(QStringLiteral("*.bak"));
    EXPECT_TRUE(form.rbSpec->isChecked());
    EXPECT_EQ(form.lblStat->text(), QString());
    EXPECT_EQ(form.GetSpec(), QStringLiteral("*.bak"));

    // The other box keeps its text; entering it switches kind, advice and OK at once.
    form.ebName->setText(QStringLiteral("boot.ini"));
    form.rbSpec->click();
    EXPECT_TRUE(form.btnOK->isEnabled());
    QFocusEvent focusIn(QEvent::FocusIn, Qt::MouseFocusReason);
    // The focus event is sent straight to the box; the form need not be shown.
    QApplication::sendEvent(form.ebName, &focusIn);
    EXPECT_TRUE(form.rbName->isChecked());
    EXPECT_EQ(form.lblStat->text(), QStringLiteral("Enter full path"));
    EXPECT_FALSE(form.btnOK->isEnabled());
    EXPECT_EQ(form.GetSpec(), QStringLiteral("boot.ini"));

    form.rbSpec->click();
    EXPECT_EQ(form.lblStat->text(), QString());
    EXPECT_TRUE(form.btnOK->isEnabled());
    EXPECT_EQ(form.GetSpec(), QStringLiteral("*.bak"));
}

TEST_F(NameFormTest, BrowseGivesTheWindowsPathOfTheChosenFile)
{
    // The stored starting folder ends with a backslash, yet the browse dialog starts in its host
    // folder without it.
    TIniFile(SettingsFilePath()).WriteString(Section, Key, QStringLiteral("C:\\Temp\\"));
    QTemporaryDir outside;
    const QString outsideFile = outside.path() + QStringLiteral("/x.txt");
    QFile(outsideFile).open(QIODevice::WriteOnly);

    TNameForm form;
    QString startedIn;
    QString answer;
    form.OpenDialog1 = [&](QWidget*, const QString& hostFolder) {
        startedIn = hostFolder;
        return answer;
    };

    // The answer is a host path; the form turns it back into the Windows path C:\Temp\a.tmp.
    answer = drives.HostPath(QStringLiteral("C:\\Temp\\a.tmp"));
    form.btnBrowse->click();
    EXPECT_EQ(startedIn, drives.HostPath(QStringLiteral("C:\\Temp")));
    EXPECT_TRUE(form.rbName->isChecked());
    EXPECT_EQ(form.ebName->text(), QStringLiteral("C:\\Temp\\a.tmp"));
    EXPECT_EQ(form.lblStat->text(), QStringLiteral("File exists"));
    EXPECT_TRUE(form.btnOK->isEnabled());

    // Cancelled: nothing changes.
    form.rbSpec->click();
    answer.clear();
    form.btnBrowse->click();
    EXPECT_TRUE(form.rbSpec->isChecked());
    EXPECT_EQ(form.ebName->text(), QStringLiteral("C:\\Temp\\a.tmp"));

    // Outside every drive there is no Windows path to protect.
    answer = outsideFile;
    form.btnBrowse->click();
    EXPECT_TRUE(form.rbName->isChecked());
    EXPECT_EQ(form.lblStat->text(), QStringLiteral("File is not on a mapped drive"));
    EXPECT_FALSE(form.btnOK->isEnabled());
    EXPECT_EQ(form.InitialDir(), QStringLiteral("C:\\Temp"));
}

TEST_F(NameFormTest, InitialFolderIsReadAndWrittenBack)
{
    TIniFile ini(SettingsFilePath());
    // "D:" is read as "D:\", and that form is written back when the form is destroyed.
    ini.WriteString(Section, Key, QStringLiteral("D:"));
    {
        TNameForm form;
        EXPECT_EQ(form.InitialDir(), QStringLiteral("D:\\"));
    }
    EXPECT_EQ(ini.ReadString(Section, Key, QString()), QStringLiteral("D:\\"));

    // A trailing backslash is dropped when the folder is written back on destruction.
    ini.WriteString(Section, Key, QStringLiteral("C:\\Temp\\"));
    {
        TNameForm form;
        form.move(30, 40);
    }
    EXPECT_EQ(ini.ReadString(Section, Key, QString()), QStringLiteral("C:\\Temp"));
    // The same section holds the position, without the size.
    EXPECT_EQ(ini.ReadInteger(Section, QStringLiteral("Left"), 0), 30);
    // The -1 default comes back because no Right key is written for this form.
    EXPECT_EQ(ini.ReadInteger(Section, QStringLiteral("Right"), -1), -1);
}

} // namespace
