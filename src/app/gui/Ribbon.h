#pragma once

#include <QList>
#include <QTabWidget>

class QAction;
class QBoxLayout;
class QLabel;
class QToolButton;

// The main window's ribbon: one tab "Menu" whose groups hold large buttons, each bound to an
// action (caption, icon, hint, enabled state), and the ribbon's caption at the right of the tab
// bar. When the window is too narrow for the captions, the buttons show their icons only and
// keep their captions as tool tips and accessible names.
class TRibbon : public QTabWidget {
    Q_OBJECT

public:
    explicit TRibbon(QWidget* parent = nullptr);

    void SetCaption(const QString& caption);
    QString Caption() const;

    // Appends a group titled `title` with one large button per action, in order.
    void AddGroup(const QString& title, const QList<QAction*>& actions);
    // The button bound to the action, nullptr when the ribbon has none.
    QToolButton* ButtonFor(const QAction* action) const;
    // True while the buttons show icons only.
    bool Compact() const { return fCompact; }
    // The width at which every button shows its caption.
    int FullWidth() const;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void SetCompact(bool compact);
    // The groups' captions in a colour taken from the palette, legible on light and dark ones.
    void ShowGroupCaptions();

    QWidget* fPage;
    QBoxLayout* fGroups;
    QLabel* fCaption;
    QList<QToolButton*> fButtons;
    QList<QLabel*> fGroupCaptions;
    bool fCompact = false;
};
