#pragma once

#include <QPointer>

#include <array>

class QAbstractButton;
class QAbstractItemView;
class QAction;
class QWidget;

// The commands the window's menus and keys give to the page on screen.
enum class PageAction { New, Save, Delete, Refresh, Find, OpenFile, ExportCsv, Print, SavePdf };

// What the window asks of a page: the page's own action for a command, or nullptr where the page
// has none (then the window says so, or goes to another page).
class PageWithActions
{
public:
    virtual ~PageWithActions() = default;
    virtual QAction* action(PageAction id) const = 0;
};

// The actions one page owns, made in the page and connected to it.
class PageActions
{
public:
    explicit PageActions(QWidget* page) : m_page(page) {}

    // nullptr where the page has none, or while the widget it acts through is hidden on the page
    QAction* action(PageAction id) const;
    // An action the page connects to its own slot.
    QAction* add(PageAction id, const QString& text);
    // An action that does what button does: enabled while the button is, there while it shows.
    QAction* addForButton(PageAction id, QAbstractButton* button);
    // The Delete key on list gives the page's Delete action, only while the list has the focus.
    void deleteFromList(QAbstractItemView* list);

private:
    struct Entry
    {
        QPointer<QAction> action;
        QPointer<QWidget> shownWith; // the action counts only while this shows on the page
    };
    QWidget* m_page;
    std::array<Entry, static_cast<size_t>(PageAction::SavePdf) + 1> m_entries; // one per command
};
