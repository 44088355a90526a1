/*
 * Asks one Save, Discard or Cancel question for the pages that report unsaved input, and carries
 * out the answer on them. mayLeave is the one-page case of mayLeaveAll. The page pointers must not
 * be null.
 */
#include "widgets/UnsavedChanges.h"

#include "widgets/UserPrompts.h"

#include <QStringList>

namespace UnsavedChanges {

namespace {

// "a", "a and b", "a, b and c"
QString spokenList(const QStringList& parts)
{
    // value(0) gives an empty string for an empty list, where last() would need an element.
    if (parts.size() <= 1)
        return parts.value(0);
    return parts.mid(0, parts.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + parts.last();
}

QMessageBox::StandardButton ask(QWidget* parent, const QString& text)
{
    return UserPrompts::choose(parent, questionTitle(), text,
                               {{QMessageBox::Save, QStringLiteral("Save")},
                                {QMessageBox::Discard, QStringLiteral("Discard")},
                                {QMessageBox::Cancel, QStringLiteral("Cancel")}},
                               QMessageBox::Save);
}

} // namespace

QString questionTitle()
{
    return QStringLiteral("Unsaved Changes");
}

bool mayLeave(QWidget* parent, PageWithUnsavedChanges& page)
{
    return mayLeaveAll(parent, {&page}, QString());
}

bool mayLeaveAll(QWidget* parent, const QList<PageWithUnsavedChanges*>& pages, const QString& before)
{
    QList<PageWithUnsavedChanges*> unsaved;
    QStringList named;
    for (PageWithUnsavedChanges* page : pages) {
        // Must come before unsavedChanges(), or text in a cell editor still open would be missed.
        page->commitOpenEdits();
        const QString what = page->unsavedChanges();
        if (what.isEmpty())
            continue;
        unsaved << page;
        named << what;
    }
    if (unsaved.isEmpty())
        return true;
    // Two pages with before set to "before quitting" give "Save changes to trip 27001 and the new
    // trip before quitting?".
    const QString text = QStringLiteral("Save ") + spokenList(named) +
                         (before.isEmpty() ? QString() : QLatin1Char(' ') + before) + QLatin1Char('?');
    switch (ask(parent, text)) {
    case QMessageBox::Save:
        // Pages saved before a failing one stay saved; those after it are not tried.
        for (PageWithUnsavedChanges* page : unsaved)
            if (!page->saveChanges())
                return false; // the page said why; what it holds stays typed
        return true;
    case QMessageBox::Discard:
        for (PageWithUnsavedChanges* page : unsaved)
            page->discardChanges();
        return true;
    // Cancel, or any other answer, leaves the pages' input as it is.
    default:
        return false;
    }
}

} // namespace UnsavedChanges
