#pragma once

#include "data/DatabaseSession.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabases.h"
#include "support/TestStorage.h"
#include "trips/ItemsEditor.h"
#include "trips/TripListModel.h"
#include "trips/TripsPage.h"
#include "widgets/FigureLabel.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

// As the driver adds a cost row, types its name, Tabs on and types the amount: the amount's editor is
// left open, its text not yet in the cell. False when a cell opens no editor of its kind.
inline bool typeCostItemLeavingAmountOpen(TripsPage& page, const QString& name, const QString& amount)
{
    QTableWidget* table = page.costItemsEditor()->table();
    page.showEditorOf(table);
    auto* add = page.findChild<QPushButton*>(QStringLiteral("costItemsAddButton"));
    if (!add)
        return false;
    add->click();
    const int row = table->rowCount() - 1;
    table->setCurrentCell(row, ItemsEditor::NameColumn);
    table->editItem(table->item(row, ItemsEditor::NameColumn));
    auto* combo = qobject_cast<QComboBox*>(table->cellWidget(row, ItemsEditor::NameColumn));
    if (!combo)
        return false;
    combo->setEditText(name);
    QAbstractItemDelegate* names = table->itemDelegateForColumn(ItemsEditor::NameColumn);
    emit names->commitData(combo);
    emit names->closeEditor(combo, QAbstractItemDelegate::EditNextItem);
    // Tab has gone on to the amount and opened it for typing
    if (!table->cellWidget(row, ItemsEditor::AmountColumn)) {
        table->setCurrentCell(row, ItemsEditor::AmountColumn);
        table->editItem(table->item(row, ItemsEditor::AmountColumn));
    }
    auto* typed = qobject_cast<QLineEdit*>(table->cellWidget(row, ItemsEditor::AmountColumn));
    if (!typed)
        return false;
    typed->selectAll();
    QTest::keyClicks(typed, amount);
    return table->item(row, ItemsEditor::NameColumn)->text() == name && typed->text() == amount;
}

// A Trips page on temporary trips.db/locations.db files, with every prompt scripted and every status
// text recorded.
struct TripsPageFixture
{
    // The order of these members matters. They are built from the top down and destroyed from the
    // bottom up, so the page goes first, while its session, the status list its callback writes
    // to, the prompts and the files still exist.
    TestDatabases dbs;
    WorkingDirectory cwd{dbs.dir()};
    ScriptedPrompts prompts;
    QStringList statuses;
    DatabaseSession pageSession;
    TripsPage page{&pageSession};

    TripsPageFixture()
    {
        QObject::connect(&page, &TripsPage::statusMessage, &page,
                         [this](const QString& text) { statuses << text; });
        // the page asks for the title the window shows; here the page is the window
        QObject::connect(&page, &TripsPage::windowTitleRequested, &page, &QWidget::setWindowTitle);
        page.resize(1200, 900);
        page.show();
    }

    bool open()
    {
        page.autoOpenDatabases();
        return page.tripsDatabase().isOpen();
    }
    // The page on this storage instead: the fixture's files, or the office database on the test cluster.
    bool openOn(TestStorage::Kind kind) { return useStorage(kind) && open(); }
    // the storage db() writes into before the page opens
    bool useStorage(TestStorage::Kind kind)
    {
        if (kind == TestStorage::Kind::Sqlite)
            return true;
        server = std::make_unique<TestStorage>(kind);
        return server->isValid() && server->attach(pageSession);
    }
    QSqlDatabase& db() { return server ? server->trips() : dbs.trips(); }
    std::unique_ptr<TestStorage> server;

    template <typename T> T* child(const char* name) const
    {
        T* widget = page.findChild<T*>(QString::fromLatin1(name));
        if (!widget)
            qWarning("no child named %s", name);
        return widget;
    }
    QLineEdit* edit(const char* name) const { return child<QLineEdit>(name); }
    FigureLabel* figure(const char* name) const { return child<FigureLabel>(name); }
    QTableWidget* table(const char* name) const { return child<QTableWidget>(name); }
    QPushButton* button(const char* name) const { return child<QPushButton>(name); }
    // the editors sit on tabs: a driver brings the tab forward before pressing what is on it
    void reveal(const QWidget* widget) const
    {
        const_cast<TripsPage&>(page).showEditorOf(widget);
        QCoreApplication::processEvents();
    }
    void click(const char* name) const
    {
        QPushButton* b = button(name);
        reveal(b);
        QTest::mouseClick(b, Qt::LeftButton);
    }

    QTableView* tripList() const { return child<QTableView>("tripsTable"); }
    void clickCell(QTableView* t, int row, int column) const
    {
        reveal(t);
        const QModelIndex index = t->model()->index(row, column);
        t->scrollTo(index);
        const QRect rect = t->visualRect(index);
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, rect.center());
    }
    void clickHeader(QTableView* t, int column) const
    {
        QHeaderView* header = t->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
    // row of the trip list whose hidden id column holds the id
    int listRowOf(qint64 id) const
    {
        const QAbstractItemModel* m = tripList()->model();
        for (int row = 0; row < m->rowCount(); ++row)
            if (m->index(row, 0).data().toString() == QString::number(id))
                return row;
        return -1;
    }
    int listRows() const { return tripList()->model()->rowCount(); }
    QString listCell(int row, int column) const
    {
        return tripList()->model()->index(row, column).data().toString();
    }
    QString listHeader(int column) const
    {
        return tripList()->model()->headerData(column, Qt::Horizontal).toString();
    }
    int listCurrentRow() const { return tripList()->currentIndex().row(); }
    QStringList column(const char* tableName, int column) const
    {
        QStringList texts;
        if (QString::fromLatin1(tableName) == QLatin1String("tripsTable")) {
            for (int row = 0; row < listRows(); ++row)
                texts << listCell(row, column);
            return texts;
        }
        QTableWidget* t = table(tableName);
        for (int row = 0; row < t->rowCount(); ++row)
            texts << (t->item(row, column) ? t->item(row, column)->text() : QString());
        return texts;
    }
    // what a choice, name or code cell shows: the value its combo box opens with
    QString comboText(const char* tableName, int row, int column) const
    {
        const QTableWidgetItem* item = table(tableName)->item(row, column);
        return item ? item->text() : QString();
    }
    // the combo box a cell opens when the driver starts editing it; null where the cell cannot be edited
    QComboBox* openCombo(const char* tableName, int row, int column) const
    {
        QTableWidget* t = table(tableName);
        reveal(t);
        t->setCurrentCell(row, column);
        t->editItem(t->item(row, column));
        return qobject_cast<QComboBox*>(t->cellWidget(row, column)); // the open editor sits in the cell
    }
    // as a driver picks or types a value in the cell's combo box and goes on to another field
    void setComboText(const char* tableName, int row, int column, const QString& text) const
    {
        QComboBox* combo = openCombo(tableName, row, column);
        QVERIFY2(combo, "the cell opens no combo box");
        if (combo->isEditable())
            combo->setEditText(text);
        else
            combo->setCurrentIndex(combo->findText(text));
        // what the delegate does when its editor loses the focus
        QAbstractItemDelegate* delegate = table(tableName)->itemDelegateForColumn(column);
        emit delegate->commitData(combo);
        emit delegate->closeEditor(combo);
        QVERIFY(!table(tableName)->cellWidget(row, column)); // the edit has ended
    }
    // a check cell: ticked, and ticked or cleared as the driver does with the space bar
    bool ticked(const char* tableName, int row, int column) const
    {
        const QTableWidgetItem* item = table(tableName)->item(row, column);
        return item && item->checkState() == Qt::Checked;
    }
    void tick(const char* tableName, int row, int column) const
    {
        QTableWidget* t = table(tableName);
        reveal(t);
        t->setCurrentCell(row, column);
        QTest::keyClick(t, Qt::Key_Space);
    }
    void setCell(const char* tableName, int row, int column, const QString& text) const
    {
        table(tableName)->item(row, column)->setText(text);
    }
    // loads the trip into the form as a click on its row would
    void load(qint64 id)
    {
        page.refreshTrips();
        const int row = listRowOf(id);
        QVERIFY2(row >= 0, "trip not listed");
        clickCell(tripList(), row, 1);
    }
    QStringList titles(UserPrompts::Kind kind) const
    {
        QStringList result;
        for (const UserPrompts::Prompt& prompt : prompts.promptsOfKind(kind))
            result << prompt.title;
        return result;
    }
};
