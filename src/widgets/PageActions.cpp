/*
 * Keeps one optional action per command for a page and hands it out on request. add fills an
 * entry, and addForButton builds on it by tying the action to a button in both directions: the
 * button's enabled state flows to the action, and triggering the action clicks the button.
 */
#include "widgets/PageActions.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QEvent>

namespace {

// Keeps an action enabled exactly while its button is, whoever disables the button or its parents.
class EnabledMirror : public QObject
{
public:
    // The action is the parent, so the mirror is deleted with it and m_action stays valid for the
    // mirror's life.
    EnabledMirror(QAbstractButton* button, QAction* action) : QObject(action), m_action(action)
    {
        button->installEventFilter(this);
        // The filter reports later changes alone, so the starting state is copied here.
        action->setEnabled(button->isEnabled());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::EnabledChange)
            m_action->setEnabled(static_cast<QWidget*>(watched)->isEnabled());
        return QObject::eventFilter(watched, event);
    }

private:
    QAction* m_action;
};

} // namespace

QAction* PageActions::action(PageAction id) const
{
    const Entry& entry = m_entries[static_cast<size_t>(id)];
    if (!entry.action)
        return nullptr;
    // isVisibleTo ignores whether the page itself is on screen, so a button on a page in the
    // background still counts as shown.
    if (entry.shownWith && !entry.shownWith->isVisibleTo(m_page))
        return nullptr;
    return entry.action;
}

QAction* PageActions::add(PageAction id, const QString& text)
{
    auto* action = new QAction(text, m_page);
    m_entries[static_cast<size_t>(id)] = Entry{action, nullptr};
    return action;
}

QAction* PageActions::addForButton(PageAction id, QAbstractButton* button)
{
    QAction* action = add(id, button->text());
    m_entries[static_cast<size_t>(id)].shownWith = button;
    new EnabledMirror(button, action);
    // the button keeps its own connections: whatever it does, the action does the same
    QObject::connect(action, &QAction::triggered, button, [button] {
        if (button->isEnabled())
            button->click();
    });
    return action;
}

void PageActions::deleteFromList(QAbstractItemView* list)
{
    QAction* remove = m_entries[static_cast<size_t>(PageAction::Delete)].action;
    // The Delete action has to be added before this call; without it, or with a null list, nothing
    // is set up.
    if (!remove || !list)
        return;
    remove->setObjectName(QStringLiteral("deleteShortcutAction"));
    remove->setShortcut(QKeySequence::Delete);
    remove->setShortcutContext(Qt::WidgetShortcut);
    list->addAction(remove);
}
