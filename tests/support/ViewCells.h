#pragma once

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QString>
#include <QVariant>

// Reading a table view back as the driver sees it: the rows and texts in the order shown.
namespace ViewCells {

inline QModelIndex at(const QAbstractItemView* view, int row, int column)
{
    return view->model()->index(row, column);
}

inline QString text(const QAbstractItemView* view, int row, int column)
{
    return at(view, row, column).data(Qt::DisplayRole).toString();
}

inline int rows(const QAbstractItemView* view)
{
    return view->model()->rowCount();
}

inline int columns(const QAbstractItemView* view)
{
    return view->model()->columnCount();
}

inline QString header(const QAbstractItemView* view, int column)
{
    return view->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

} // namespace ViewCells
