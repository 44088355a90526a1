/*
 * Fills a stacked widget with pages that are either ready or built on first request. A blank
 * widget holds the row of a later page, so row numbers in the list and the stack agree as long as
 * pages are added only through here.
 */
#include "app/LazyPages.h"

#include <QStackedWidget>

LazyPages::LazyPages(QStackedWidget* stack, QObject* parent) : QObject(parent), m_stack(stack) {}

int LazyPages::addBuilt(QWidget* page)
{
    Entry entry;
    entry.page = page;
    m_pages.append(entry);
    m_stack->addWidget(page);
    return count() - 1;
}

int LazyPages::addLater(Factory make)
{
    Entry entry;
    entry.make = std::move(make);
    entry.standIn = new QWidget(m_stack);
    m_pages.append(entry);
    m_stack->addWidget(entry.standIn);
    return count() - 1;
}

QWidget* LazyPages::page(int row)
{
    if (row < 0 || row >= count())
        return nullptr;
    Entry& entry = m_pages[row];
    if (entry.page || !entry.make)
        return entry.page;
    // a page's constructor that asks for itself again (through the window) gets nothing, not a second page
    const Factory make = std::exchange(entry.make, Factory());
    QWidget* built = make(m_stack);
    // Looked up again instead of using entry, because the factory may have added pages and moved
    // the list's storage.
    m_pages[row].page = built;
    QWidget* standIn = std::exchange(m_pages[row].standIn, nullptr);
    const bool wasCurrent = m_stack->currentWidget() == standIn;
    // Inserting first pushes the blank widget to row + 1; removing it then leaves the other rows
    // where they were.
    m_stack->insertWidget(row, built);
    m_stack->removeWidget(standIn);
    delete standIn;
    if (wasCurrent)
        m_stack->setCurrentWidget(built);
    emit pageBuilt(row, built);
    return built;
}

QWidget* LazyPages::existing(int row) const
{
    return row >= 0 && row < count() ? m_pages[row].page.data() : nullptr;
}
