#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QStackedWidget;
class QWidget;

// The window's pages, each built the first time something asks for it: a start shows one page, not eleven.
// Until then its row of the stack holds an empty stand-in, so rows keep their places.
class LazyPages : public QObject
{
    Q_OBJECT
public:
    using Factory = std::function<QWidget*(QWidget* parent)>;

    explicit LazyPages(QStackedWidget* stack, QObject* parent = nullptr);

    // a page built now (the start screen); returns its row
    int addBuilt(QWidget* page);
    // a page built when first asked for; returns its row
    int addLater(Factory make);
    int count() const { return int(m_pages.size()); }
    // the page of row, built first when it is not yet; nullptr for a row that is none
    QWidget* page(int row);
    // the page of row when it is built, nullptr otherwise
    QWidget* existing(int row) const;

signals:
    // the page is in the stack, in its row; the window connects it here
    void pageBuilt(int row, QWidget* page);

private:
    struct Entry
    {
        Factory make;
        QPointer<QWidget> page;
        QWidget* standIn = nullptr;
    };
    QStackedWidget* m_stack;
    QList<Entry> m_pages;
};

// A member that reads as the page it stands for: using it builds the page, existing() does not.
template <typename Page> class LazyPage
{
public:
    void bind(LazyPages* pages, int row)
    {
        m_pages = pages;
        m_row = row;
    }
    int row() const { return m_row; }
    Page* get() const { return m_pages ? static_cast<Page*>(m_pages->page(m_row)) : nullptr; }
    Page* existing() const { return m_pages ? static_cast<Page*>(m_pages->existing(m_row)) : nullptr; }
    operator Page*() const { return get(); }
    Page* operator->() const { return get(); }
    Page& operator*() const { return *get(); }

private:
    LazyPages* m_pages = nullptr;
    int m_row = -1;
};
