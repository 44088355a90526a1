#pragma once

#include <QList>
#include <QString>

class QWidget;

// What the window asks of a page that holds what the driver typed: what is not saved yet, and to save
// or forget it before the page shows something else or the program quits.
class PageWithUnsavedChanges
{
public:
    virtual ~PageWithUnsavedChanges() = default;
    // ends a cell edit still open, so what was typed into it counts (and is saved) as typed
    virtual void commitOpenEdits() {}
    // what is unsaved, as a question names it ("changes to trip 27001", "the new trip"); empty when nothing
    virtual QString unsavedChanges() const = 0;
    // the page's own save; true when nothing is left unsaved
    virtual bool saveChanges() = 0;
    // what was typed no longer counts as unsaved (the form is left as it is)
    virtual void discardChanges() = 0;
};

namespace UnsavedChanges {

QString questionTitle();

// Before the page leaves what it shows: asks "Save changes to trip 27001?" when something is unsaved.
// Save runs the page's save, Discard forgets, Cancel stays. True when the caller may go on.
bool mayLeave(QWidget* parent, PageWithUnsavedChanges& page);

// One question for everything unsaved on these pages ("... before quitting?"): Save saves each (and
// stops at the first that fails), Discard forgets them all. True when the caller may go on.
bool mayLeaveAll(QWidget* parent, const QList<PageWithUnsavedChanges*>& pages, const QString& before);

} // namespace UnsavedChanges
