// Every button of every page, pressed on files a driver might really have lying around: none at all,
// text files with a database's name, empty databases, a trips table that lacks its columns, and a
// year of real data. The window must keep running (the sanitizer build checks memory as it goes),
// explain failures in boxes and never freeze on a dialog.

#include "app/QuillmereDesk.h"

#include "common/AppSettings.h"
#include "data/DatabaseLocator.h"
#include "demo/DemoData.h"
#include "support/TestDatabases.h"
#include "totals/PayTotalsPage.h"
#include "widgets/UserPrompts.h"

#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

namespace {

// One value for each state of the folder the window starts in. makeFiles writes nothing for None
// and DemoYear: the first stays without databases, the second is filled later by the test through
// DemoData.
enum class Files { None, TextFiles, EmptyDatabases, TablesWithoutColumns, DemoYear };

void makeFiles(TestDatabases& folder, Files files)
{
    const QString trips = folder.filePath(QStringLiteral("trips.db"));
    const QString locations = folder.filePath(QStringLiteral("locations.db"));
    switch (files) {
    case Files::None:
        break;
    case Files::TextFiles:
        QVERIFY(Fixture::writeTextFile(trips, "payweek,trip\n01/05/2024,1234\n"));
        QVERIFY(Fixture::writeTextFile(locations, "not a database either"));
        break;
    case Files::EmptyDatabases:
        QVERIFY(Fixture::writeTextFile(trips, QByteArray()));
        QVERIFY(Fixture::writeTextFile(locations, QByteArray()));
        break;
    case Files::TablesWithoutColumns: {
        QSqlDatabase db;
        QString error;
        QVERIFY(DatabaseLocator::openNamedConnection(db, QStringLiteral("thin_trips"), trips, error));
        QVERIFY(Fixture::exec(db, QStringLiteral("CREATE TABLE trips (id INTEGER PRIMARY KEY)")));
        QVERIFY(Fixture::exec(db, QStringLiteral("INSERT INTO trips DEFAULT VALUES")));
        QVERIFY(Fixture::exec(
            db, QStringLiteral("CREATE TABLE settlement_non_trip_items (id INTEGER PRIMARY KEY)")));
        QVERIFY(Fixture::exec(db, QStringLiteral("CREATE TABLE trip_stops (id INTEGER PRIMARY KEY)")));
        DatabaseLocator::closeNamedConnection(db, QStringLiteral("thin_trips"));
        QVERIFY(DatabaseLocator::openNamedConnection(db, QStringLiteral("thin_locations"), locations, error));
        QVERIFY(Fixture::exec(db, QStringLiteral("CREATE TABLE locations (code TEXT)")));
        DatabaseLocator::closeNamedConnection(db, QStringLiteral("thin_locations"));
        break;
    }
    case Files::DemoYear:
        break;
    }
}

} // namespace

// Lets Files travel through QTest::addColumn and QFETCH. It has to stand outside the unnamed
// namespace, because the macro specializes a Qt template.
Q_DECLARE_METATYPE(Files)

class TestRobustness : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { AppSettings::saveUiScalePercent(100); }
    // The handler captures a local counter of the test by reference, so it must be gone before
    // another window can prompt.
    void cleanup() { UserPrompts::setHandler({}); }

    void everyButtonOnEveryPage_data()
    {
        QTest::addColumn<Files>("files");
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::newRow("no databases, answering No") << Files::None << QMessageBox::No;
        QTest::newRow("text files named trips.db, answering No") << Files::TextFiles << QMessageBox::No;
        QTest::newRow("text files named trips.db, answering Yes") << Files::TextFiles << QMessageBox::Yes;
        QTest::newRow("empty databases, answering Yes") << Files::EmptyDatabases << QMessageBox::Yes;
        QTest::newRow("tables without their columns, answering Yes")
            << Files::TablesWithoutColumns << QMessageBox::Yes;
        QTest::newRow("a year of data, answering No") << Files::DemoYear << QMessageBox::No;
        QTest::newRow("a year of data, answering Yes") << Files::DemoYear << QMessageBox::Yes;
    }
    void everyButtonOnEveryPage()
    {
        QFETCH(Files, files);
        QFETCH(QMessageBox::StandardButton, answer);
        TestDatabases folder(files == Files::DemoYear);
        makeFiles(folder, files);
        if (files == Files::DemoYear) {
            DemoData::Counts counts;
            QString error;
            DemoData::Options options;
            QVERIFY2(DemoData::fillTrips(folder.trips(), options, counts, error), qPrintable(error));
            QVERIFY2(DemoData::fillLocations(folder.locations(), counts, error), qPrintable(error));
            folder.closeConnections();
        }
        WorkingDirectory cwd(folder.dir());

        int prompts = 0;
        UserPrompts::setHandler([&prompts, answer](const UserPrompts::Prompt& prompt) {
            ++prompts;
            UserPrompts::Answer reply;
            if (prompt.kind == UserPrompts::Kind::OpenFile || prompt.kind == UserPrompts::Kind::SaveFile)
                return reply; // every file dialog is cancelled
            if (prompt.buttons & answer)
                reply.button = answer;
            else if (prompt.buttons & QMessageBox::Cancel)
                reply.button = QMessageBox::Cancel;
            else
                reply.button = QMessageBox::Ok;
            return reply;
        });

        QuillmereDesk window;
        window.payTotalsPage()->dialogRunner = [](QDialog& dialog) { dialog.reject(); };
        window.resize(1400, 950);
        window.show();
        for (int row = 0; row < window.navigationList()->count(); ++row) {
            window.navigationList()->setCurrentRow(row);
            QWidget* page = window.pageStack()->currentWidget();
            // every button a driver can reach, the ones on each tab of the page too
            QPointer<QTabWidget> tabs = page->findChild<QTabWidget*>();
            for (int tab = 0; tab < (tabs ? tabs->count() : 1); ++tab) {
                if (tabs)
                    tabs->setCurrentIndex(tab);
                QCoreApplication::processEvents();
                QList<QPointer<QPushButton>> buttons;
                for (QPushButton* button : page->findChildren<QPushButton*>())
                    buttons << button;
                for (const QPointer<QPushButton>& button : buttons) {
                    if (!button || !button->isVisible() || !button->isEnabled())
                        continue;
                    QTest::mouseClick(button, Qt::LeftButton);
                    QCoreApplication::processEvents();
                }
                if (window.pageStack()->currentWidget() != page || !tabs)
                    break;
            }
            // then every choice box through its first entries, and a click on the first rows of every table
            QList<QPointer<QComboBox>> combos;
            for (QComboBox* combo : page->findChildren<QComboBox*>())
                combos << combo;
            for (const QPointer<QComboBox>& combo : combos) {
                for (int i = 0; combo && i < std::min(combo->count(), 4); ++i) {
                    if (combo->isVisible() && combo->isEnabled())
                        combo->setCurrentIndex(i);
                    QCoreApplication::processEvents();
                }
            }
            QCOMPARE(window.pageStack()->currentWidget(), page);
            // (a click on a trip number or a payweek may open another page: that is its job)
            QList<QPointer<QTableView>> tables;
            for (QTableView* table : page->findChildren<QTableView*>())
                tables << table;
            for (const QPointer<QTableView>& table : tables) {
                for (int r = 0; table && table->model() && r < std::min(table->model()->rowCount(), 3); ++r) {
                    // the first shown column: a list may hide its id column
                    int column = 0;
                    while (column < table->model()->columnCount() && table->isColumnHidden(column))
                        ++column;
                    const QModelIndex index = table->model()->index(r, column);
                    if (!table->isVisible() || !index.isValid())
                        continue;
                    const QRect cell = table->visualRect(index);
                    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
                    QCoreApplication::processEvents();
                }
            }
        }
        // back to the start screen: the window still answers
        window.navigationList()->setCurrentRow(0);
        // (rows added on the way and kept by Cancel mark the title as unsaved)
        QCOMPARE(window.windowTitle().remove(QStringLiteral("[*]")),
                 QStringLiteral("Quillmere Trip Organizer"));
        QVERIFY(prompts > 0);
        // a text file with a database's name is never changed by any of this
        if (files == Files::TextFiles) {
            QFile trips(folder.filePath(QStringLiteral("trips.db")));
            QVERIFY(trips.open(QIODevice::ReadOnly));
            QCOMPARE(trips.readAll(), QByteArray("payweek,trip\n01/05/2024,1234\n"));
        }
    }
};

// The moc include after this line is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestRobustness)
#include "tst_robustness.moc"
