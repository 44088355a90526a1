/*
 * Finds the width a table column needs by measuring its texts with font metrics and asking the
 * delegate about the few that could be widest. widestTextWidth works in two passes: the first
 * records a text width for each shown row, the second takes size hints for the candidates. Its -1
 * means that nothing was measured, and both fitColumnsToWidestTexts and FittedTableView then fall
 * back on the view's own hint.
 */
#include "widgets/FittedTableView.h"

#include <QAbstractItemDelegate>
#include <QFontMetricsF>
#include <QHash>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <algorithm>

namespace {

// what QTableView hands its delegate to measure a cell, built from the view's public state
QStyleOptionViewItem cellOption(const QTableView& view)
{
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.state &= ~(QStyle::State_MouseOver | QStyle::State_HasFocus);
    if (!view.hasFocus())
        option.state &= ~QStyle::State_Active;
    option.font = view.font();
    if (view.iconSize().isValid()) {
        option.decorationSize = view.iconSize();
    } else {
        const int icon = view.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &view);
        option.decorationSize = QSize(icon, icon);
    }
    option.decorationPosition = QStyleOptionViewItem::Left;
    option.decorationAlignment = Qt::AlignCenter;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.textElideMode = view.textElideMode();
    option.rect = QRect();
    option.showDecorationSelected = true;
    if (view.wordWrap())
        option.features = QStyleOptionViewItem::WrapText;
    option.locale = view.locale();
    // Integers the delegate formats with this locale come out as 12345 rather than 12,345, which
    // matches the toString text measured in the first pass.
    option.locale.setNumberOptions(QLocale::OmitGroupSeparator);
    option.widget = &view;
    return option;
}

// a text whose width the font gives alone: no line breaks, tabs or trailing blanks (which layout drops)
bool plainText(const QString& text)
{
    // The empty test must come first, because back() needs at least one character. An empty text
    // counts as plain and has width 0.
    if (!text.isEmpty() && text.back().isSpace())
        return false;
    return std::none_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() < 0x20 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    });
}

} // namespace

namespace FittedColumns {

int widestTextWidth(const QTableView& view, int column)
{
    const QAbstractItemModel* shown = view.model();
    if (!shown)
        return -1;
    const int rowCount = shown->rowCount(view.rootIndex());
    const int precision = view.horizontalHeader()->resizeContentsPrecision();
    // A precision of 0 means the header looks at the visible rows alone, and a negative one means
    // all rows. With a precision of 1000, 1000 rows are measured here and 1001 give -1.
    if (rowCount > 0 && (precision == 0 || (precision > 0 && rowCount > precision)))
        return -1;
    view.ensurePolished();
    QList<QModelIndex> cells;
    QList<qreal> advances;
    qreal widest = 0;
    QFont metricsFont = view.font();
    QFontMetricsF metrics(metricsFont);
    // a week's rows repeat their texts (a carrier %, a payweek, a name): each is shaped once
    QHash<QString, qreal> shaped;
    for (int row = 0; row < rowCount; ++row) {
        if (view.isRowHidden(row))
            continue;
        const QModelIndex cell = shown->index(row, column, view.rootIndex());
        const QString text = cell.data(Qt::DisplayRole).toString();
        const QVariant fontValue = cell.data(Qt::FontRole);
        // resolve fills whatever the cell's font leaves unset, such as its family or size, from
        // the view's font.
        const QFont cellFont =
            fontValue.isValid() ? qvariant_cast<QFont>(fontValue).resolve(view.font()) : view.font();
        if (cellFont != metricsFont) {
            metricsFont = cellFont;
            metrics = QFontMetricsF(metricsFont);
            // The cached widths hold for one font, so a cell in another font starts the cache
            // again.
            shaped.clear();
        }
        // -1 marks a text that is not plain. It cannot raise widest, and the second pass sends
        // such a cell to the delegate regardless.
        qreal advance = -1.0;
        if (plainText(text)) {
            auto known = shaped.constFind(text);
            if (known == shaped.constEnd())
                known = shaped.insert(text, metrics.horizontalAdvance(text));
            advance = *known;
        }
        cells << cell;
        advances << advance;
        widest = std::max(widest, advance);
    }
    const QStyleOptionViewItem option = cellOption(view);
    int hint = 0;
    QList<qreal> measured;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        // With a widest of 80.0, a width of 78.5 is skipped, while 79.25 and 80.0 are each
        // measured once; a second cell at 80.0 is skipped as already covered.
        const qreal advance = advances.at(i);
        // one cell for each width near the widest; a text that is not plain is always measured
        if (advance >= 0 && (advance < widest - 1.0 || measured.contains(advance)))
            continue;
        if (advance >= 0)
            measured << advance;
        hint = std::max(hint, view.itemDelegateForIndex(cells.at(i))->sizeHint(option, cells.at(i)).width());
    }
    // The extra pixel leaves room for the grid line.
    return view.showGrid() ? hint + 1 : hint;
}

} // namespace FittedColumns

void fitColumnsToWidestTexts(QTableView* table)
{
    if (!table || !table->model())
        return;
    QHeaderView* header = table->horizontalHeader();
    // off while the columns take their widths, so that the last one fills the free width again after
    const bool stretch = header->stretchLastSection();
    header->setStretchLastSection(false);
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        int content = FittedColumns::widestTextWidth(*table, column);
        // QTableView declares this method protected, so the call goes through the base class,
        // where it is public. It is still virtual and reaches an override.
        if (content < 0)
            content = static_cast<const QAbstractItemView*>(table)->sizeHintForColumn(column);
        const int title = header->isHidden() ? 0 : header->sectionSizeHint(column);
        // The wider of content and title wins, then the header's limits apply: content 60 and
        // title 85 give 85, unless the minimum is larger or the maximum smaller.
        header->resizeSection(column, std::clamp(std::max(content, title), header->minimumSectionSize(),
                                                 header->maximumSectionSize()));
    }
    header->setStretchLastSection(stretch);
}

int FittedTableView::sizeHintForColumn(int column) const
{
    const int widest = FittedColumns::widestTextWidth(*this, column);
    return widest >= 0 ? widest : QTableView::sizeHintForColumn(column);
}
