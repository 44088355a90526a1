#include "app/QuillmereDesk.h"
#include "csvimport/CsvImportPage.h"
#include "data/DatabaseSession.h"
#include "data/ServerBackups.h"
#include "locations/LocationsRepository.h"
#include "trips/TripsPage.h"
#include "widgets/PageConnection.h"

#include "support/ScriptedPrompts.h"
#include "support/TestDatabases.h"
#include "support/TestStorage.h"
#include "support/ViewCells.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QColor>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace CsvImportRepository;

class TestCsvImportPage : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void matchedFileIsCheckedRowByRow();
    void unmatchedFileIsMatchedByHandAndRemembered();
    void fixingARefusedCellLetsTheRowIn();
    void purchaseNoTripCoversIsPlacedWithOneClick();
    void tripsSheetThenCardExportNeedNoHandWork();
    void applyAsksThenWritesAndTellsTheWindow_data();
    void applyAsksThenWritesAndTellsTheWindow();
    void failedApplySaysNothingWasImported();
    void mainWindowOffersThePageAfterTheOtherImports();
    void exportedYearComesBackThroughThePage();
    void hostileFileIsRefusedAndNothingIsWritten_data();
    void hostileFileIsRefusedAndNothingIsWritten();
    void largeFileAsksFirst_data();
    void largeFileAsksFirst();
    void largeFileFillsTheGridWithoutAPause();
    void fileThatIsNotUtf8IsReadInTheChosenEncoding();
    void cancelledReadLeavesThePageAsItWas();
};

namespace {

// The outcome of a row depends on what is stored. With trip 1001 stored beforehand the rows come
// out as duplicate, refused and new; with an empty trips table 1001 is new as well, so two rows go
// in. Row 1002 is refused for the decimal comma in $900,00. The (25.00) of row 1003 is a negative
// amount, which lowers that trip's revenue.
const QByteArray
    kTrips("Trip #;Settlement Date;Deadhead;Loaded Miles;Line Haul;FSC;Carrier %;Pay: Detention\n"
           "1001;01/05/2024;50;500;$1,000.00;$200.00;25;50\n"
           "1002;1/5/24;40;400;\"$900,00\";$180.00;25;\n"
           "1003;2024-01-05;30;300;$700.00;$150.00;25;(25.00)\n");

// Reads a file as the page does, in the background, and waits for the read to end.
bool load(CsvImportPage& page, const QString& path)
{
    QSignalSpy read(&page, &CsvImportPage::sourceRead);
    if (!page.loadFile(path) || !read.wait(5000))
        return false;
    return read.first().first().toBool();
}

// The column counts from 0 in the order of the file's headers. Grid columns are one higher,
// because grid column 0 holds the verdicts.
QComboBox* fieldCombo(CsvImportPage& page, int column)
{
    return page.findChild<QComboBox*>(QStringLiteral("fieldCombo%1").arg(column));
}

QAbstractItemView* grid(CsvImportPage& page)
{
    return page.findChild<QAbstractItemView*>(QStringLiteral("importGrid"));
}

QString checkText(CsvImportPage& page, int dataRow)
{
    return ViewCells::text(grid(page), dataRow, 0);
}

// Types a cell's new text into the grid's editor and presses Return, as a driver fixes a cell.
bool typeIntoCell(CsvImportPage& page, int row, int column, const QString& text)
{
    QAbstractItemView* view = grid(page);
    const QModelIndex cell = ViewCells::at(view, row, column);
    view->setCurrentIndex(cell);
    view->edit(cell);
    auto* editor = view->viewport()->findChild<QLineEdit*>();
    if (!editor)
        return false;
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the editor hands its text over once back in the event loop
    return ViewCells::text(view, row, column) == text;
}

// The bytes of trips.db and of its journals: equal before and after when nothing was written.
QByteArray storedState(const QString& tripsPath)
{
    QByteArray state;
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-journal")}) {
        QFile file(tripsPath + suffix);
        if (file.open(QIODevice::ReadOnly))
            state += QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1) + suffix.toUtf8();
    }
    return state;
}

bool buttonEnabled(CsvImportPage& page, const char* name)
{
    return page.findChild<QPushButton*>(QLatin1String(name))->isEnabled();
}

// With QUILLMERE_SCREENSHOT_DIR set, the page as a driver sees it is saved there.
void picture(QWidget& page, const QString& name)
{
    const QString dir = qEnvironmentVariable("QUILLMERE_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    page.resize(1100, 680);
    page.show();
    // Lets the pending resize and show events run, so that the grab sees the page laid out at its
    // new size.
    QCoreApplication::processEvents();
    page.grab().save(dir + QLatin1Char('/') + name);
}

} // namespace

void TestCsvImportPage::init()
{
    // QtTest runs this before each test function and each data row. Column matches are remembered
    // between pages, so one left by an earlier test would change how the next file is matched.
    QSettings().clear();
}

void TestCsvImportPage::matchedFileIsCheckedRowByRow()
{
    TestDatabases db;
    Fixture::insertTrip(db.trips(), QStringLiteral("1001"), QStringLiteral("01/05/2024"));
    CsvImportPage page(nullptr);
    page.setTripsPath(db.tripsPath());
    QVERIFY(load(page, Fixture::writeFileIn(db.dir(), QStringLiteral("carrier trips.csv"), kTrips)));
    QCOMPARE(page.findChild<QComboBox*>(QStringLiteral("delimiterCombo"))->currentText(),
             QStringLiteral("Semicolon"));
    QCOMPARE(page.findChild<QLabel*>(QStringLiteral("matchLabel"))->text(),
             QStringLiteral("8 of 8 columns matched by their headers; check them in the first grid row."));
    QCOMPARE(fieldCombo(page, 1)->currentText(), QStringLiteral("Payweek"));
    QCOMPARE(fieldCombo(page, 7)->currentText(), QStringLiteral("Pay Item: Detention"));

    ScriptedPrompts prompts;
    QTest::mouseClick(page.findChild<QPushButton*>(QStringLiteral("dryRunButton")), Qt::LeftButton);
    QVERIFY2(prompts.prompts().isEmpty(), qPrintable(prompts.describe()));
    QCOMPARE(checkText(page, 1), QStringLiteral("Already stored: trip 1001 of payweek 01/05/2024"));
    QCOMPARE(checkText(page, 2), QStringLiteral("Refused: Linehaul '$900,00' is no amount."));
    QCOMPARE(checkText(page, 3), QStringLiteral("New"));
    QCOMPARE(page.findChild<QLabel*>(QStringLiteral("summaryLabel"))->text(),
             QStringLiteral("Dry run: 1 new, 1 already stored, 1 refused."));
    QCOMPARE(Fixture::scalar(db.trips(), QStringLiteral("SELECT COUNT(*) FROM trips")).toInt(), 1);
    picture(page, QStringLiteral("csv-import-matched.png"));
}

void TestCsvImportPage::unmatchedFileIsMatchedByHandAndRemembered()
{
    TestDatabases db;
    const QString path =
        Fixture::writeFileIn(db.dir(), QStringLiteral("export.csv"), "Wk,Ref,Dollars\n01/05/2024,A1,950\n");
    {
        CsvImportPage page(nullptr);
        page.setTripsPath(db.tripsPath());
        QVERIFY(load(page, path));
        QCOMPARE(
            page.findChild<QLabel*>(QStringLiteral("matchLabel"))->text(),
            QStringLiteral("No column header was recognised: choose the field of each column in the first "
                           "grid row."));
        picture(page, QStringLiteral("csv-import-unmatched.png"));
        fieldCombo(page, 0)->setCurrentText(QStringLiteral("Payweek"));
        fieldCombo(page, 1)->setCurrentText(QStringLiteral("Trip #"));
        fieldCombo(page, 2)->setCurrentText(QStringLiteral("Linehaul"));
        ScriptedPrompts prompts;
        page.previewImport();
        QCOMPARE(checkText(page, 1), QStringLiteral("New"));
    }
    CsvImportPage next(nullptr);
    next.setTripsPath(db.tripsPath());
    QVERIFY(load(next, path));
    QCOMPARE(next.findChild<QLabel*>(QStringLiteral("matchLabel"))->text(),
             QStringLiteral("Columns matched as last time for this file's headers (your own choice); "
                            "Match by Headers forgets it."));
    QCOMPARE(fieldCombo(next, 0)->currentText(), QStringLiteral("Payweek"));
    QCOMPARE(fieldCombo(next, 1)->currentText(), QStringLiteral("Trip #"));
    QCOMPARE(fieldCombo(next, 2)->currentText(), QStringLiteral("Linehaul"));
}

void TestCsvImportPage::fixingARefusedCellLetsTheRowIn()
{
    TestDatabases db;
    CsvImportPage page(nullptr);
    page.setTripsPath(db.tripsPath());
    QVERIFY(load(page, Fixture::writeFileIn(db.dir(), QStringLiteral("trips.csv"), kTrips)));
    ScriptedPrompts prompts;
    page.previewImport();
    QVERIFY(checkText(page, 2).startsWith(QStringLiteral("Refused")));
    QCOMPARE(ViewCells::at(grid(page), 2, 0).data(Qt::ToolTipRole).toString(), checkText(page, 2));
    const QColor refused = ViewCells::at(grid(page), 2, 0).data(Qt::BackgroundRole).value<QColor>();
    QVERIFY(refused.isValid());
    QVERIFY(refused != ViewCells::at(grid(page), 3, 0).data(Qt::BackgroundRole).value<QColor>());
    // the field row and the marks are no cells of the file
    QVERIFY(!(ViewCells::at(grid(page), 0, 5).flags() & Qt::ItemIsEditable));
    QVERIFY(!(ViewCells::at(grid(page), 2, 0).flags() & Qt::ItemIsEditable));

    QVERIFY(typeIntoCell(page, 2, 5, QStringLiteral("$900.00")));
    QVERIFY(page.lastDryRun().checks.isEmpty()); // the edit asks for a new dry run
    page.previewImport();
    QCOMPARE(checkText(page, 2), QStringLiteral("New"));
    QCOMPARE(page.findChild<QLabel*>(QStringLiteral("summaryLabel"))->text(),
             QStringLiteral("Dry run: 3 new, 0 already stored, 0 refused."));
    prompts.answer(QMessageBox::Yes);
    page.applyImport();
    QCOMPARE(
        Fixture::rows(db.trips(),
                      QStringLiteral("SELECT trip_no, linehaul, total_revenue FROM trips ORDER BY id")),
        (QList<QVariantList>{{"1001", 1000.0, 1250.0}, {"1002", 900.0, 1080.0}, {"1003", 700.0, 825.0}}));
}

// A purchase bought between two trips waits in its row with the nearest trips offered; one choice places
// it, and nothing else in the grid or in trips.db changes until the apply.
void TestCsvImportPage::purchaseNoTripCoversIsPlacedWithOneClick()
{
    TestDatabases db;
    QHash<QString, qint64> ids;
    for (const auto& [number, pickup, delivery] :
         {std::tuple{"27010", "2027-01-04T08:00:00", "2027-01-06T17:00:00"},
          std::tuple{"27011", "2027-01-09T06:00:00", "2027-01-10T14:00:00"}}) {
        const qint64 id =
            Fixture::insertTrip(db.trips(), QString::fromLatin1(number), QStringLiteral("01/15/2027"));
        ids.insert(QString::fromLatin1(number), id);
        for (const auto& [type, appt] : {std::pair{"shipper", pickup}, std::pair{"receiver", delivery}})
            Fixture::insertRow(db.trips(), QStringLiteral("trip_stops"),
                               {{"trip_id", id}, {"stop_type", type}, {"appt", appt}, {"stop_order", 0}});
    }
    CsvImportPage page(nullptr);
    page.setTripsPath(db.tripsPath());
    QVERIFY(load(page, Fixture::writeFileIn(db.dir(), QStringLiteral("fuel card.csv"),
                                            "Date,Product,Qty,Amount\n01/05/2027,ULSD,100,400\n"
                                            "01/07/2027,ULSD,50,200\n01/10/2027,DEF,5,17.50\n"
                                            "02/30/2027,ULSD,50,200\n")));
    QCOMPARE(page.kind(), Kind::FuelPurchases);
    ScriptedPrompts prompts;
    page.previewImport();
    QCOMPARE(page.findChild<QLabel*>(QStringLiteral("summaryLabel"))->text(),
             QStringLiteral(
                 "Dry run: 2 new, 0 already stored, 1 refused, 1 waiting for you to choose their trip."));
    auto* chooser = page.findChild<QComboBox*>(QStringLiteral("tripChooser2"));
    QVERIFY(chooser);
    QCOMPARE(chooser->count(), 3);
    QCOMPARE(chooser->itemText(1), QStringLiteral("trip 27010, 01/04–01/06, 19 h before"));
    QCOMPARE(chooser->itemText(2), QStringLiteral("trip 27011, 01/09–01/10, 42 h after"));
    // a refused row is tinted across, each cell telling why
    const QModelIndex refusedCell = ViewCells::at(grid(page), 4, 2);
    QVERIFY(checkText(page, 4).startsWith(QStringLiteral("Refused: Date '02/30/2027' is no date")));
    QCOMPARE(refusedCell.data(Qt::ToolTipRole).toString(), checkText(page, 4));
    QVERIFY(refusedCell.data(Qt::BackgroundRole).value<QColor>().isValid());
    QVERIFY(!ViewCells::at(grid(page), 1, 2).data(Qt::BackgroundRole).isValid());

    picture(page, QStringLiteral("csv-import-choose-trip.png"));
    const QStringList before{checkText(page, 1), checkText(page, 3), checkText(page, 4)};
    const QByteArray stored = storedState(db.tripsPath());
    chooser->setFocus();
    QTest::keyClick(chooser, Qt::Key_Down); // the trip before
    QCOMPARE(checkText(page, 2), QStringLiteral("New"));
    QCOMPARE((QStringList{checkText(page, 1), checkText(page, 3), checkText(page, 4)}), before);
    QVERIFY(!page.findChild<QComboBox*>(QStringLiteral("tripChooser2")));
    QCOMPARE(storedState(db.tripsPath()), stored);
    QVERIFY2(prompts.prompts().isEmpty(), qPrintable(prompts.describe()));

    prompts.answer(QMessageBox::Yes);
    page.applyImport();
    QCOMPARE(Fixture::rows(db.trips(),
                           QStringLiteral("SELECT t.trip_no, f.cost FROM trip_detail_items f JOIN trips t ON "
                                          "t.id = f.trip_id ORDER BY f.id")),
             (QList<QVariantList>{{"27010", 400.0}, {"27010", 200.0}, {"27011", 17.5}}));
}

// The driver's own trips sheet, then the card portal's export, both as they come: nothing is matched or
// typed by hand, and each trip then costs its purchases' nets plus its cost items.
void TestCsvImportPage::tripsSheetThenCardExportNeedNoHandWork()
{
    TestDatabases db;
    QString error;
    QVERIFY2(LocationsRepository::upsertLocation(db.locations(), QStringLiteral("DAL1"),
                                                 QStringLiteral("Dallas DC"), QString(),
                                                 QStringLiteral("Dallas"), QStringLiteral("TX"), QString(),
                                                 QString(), QString(), QString(), error),
             qPrintable(error));
    DatabaseSession session;
    session.setTripsPath(db.tripsPath());
    session.setLocationsPath(db.locationsPath());
    CsvImportPage page(&session);
    ScriptedPrompts prompts;

    QVERIFY(load(
        page, Fixture::writeFileIn(
                  db.dir(), QStringLiteral("my trips.csv"),
                  "Trip #,Payweek,Pickup Date,Delivery Date,Origin,Destination,Loaded Mi,Empty Mi,Line "
                  "Haul,Fuel Surcharge,Pay: Detention,Cost: Tolls,Notes\n"
                  "27010,01/08/2027,01/04/2027,01/06/2027,Dallas DC,Tulsa Yard,600,40,1500,300,,35,\n"
                  "27011,01/15/2027,01/09/2027,01/10/2027,Tulsa Yard,Memphis,400,20,1100,220,50,,late\n")));
    page.findChild<QComboBox*>(QStringLiteral("kindCombo"))
        ->setCurrentText(CsvImportFields::kindLabel(Kind::Trips));
    page.previewImport();
    QCOMPARE(page.lastDryRun().newRows, 2);
    prompts.answer(QMessageBox::Yes);
    page.applyImport();
    QCOMPARE(
        Fixture::rows(db.trips(), QStringLiteral("SELECT location_code, appt FROM trip_stops ORDER BY id")),
        (QList<QVariantList>{{"DAL1", "2027-01-04T00:00:00"},
                             {"Tulsa Yard", "2027-01-06T00:00:00"},
                             {"Tulsa Yard", "2027-01-09T00:00:00"},
                             {"Memphis", "2027-01-10T00:00:00"}}));

    QVERIFY(load(page,
                 Fixture::writeFileIn(
                     db.dir(), QStringLiteral("card export.csv"),
                     "Tran Date,Tran Time,Card #,Unit,Driver Name,Location Name,City,State,Item,Qty,PPU,"
                     "Amount,Disc Amt,Net Amt\n"
                     "01/05/2027,06:42,**** 0191,T-4471,R SMITH,PILOT #388,AMARILLO,TX,ULSD,100,4.00,400.00,"
                     "20.00,380.00\n"
                     "01/10/2027,11:05,**** 0191,T-4471,R SMITH,LOVES 612,TULSA,OK,DEF,8,3.50,28.00,0,28.00\n"
                     "01/07/2027,09:30,**** 0191,T-4471,R SMITH,TA 201,JOPLIN,MO,ULSD,50,4.00,200.00,10.00,"
                     "190.00\n"
                     "02/30/2027,10:00,**** 0191,T-4471,R SMITH,TA 201,JOPLIN,MO,ULSD,50,4.00,200.00,10.00,"
                     "190.00\n"
                     "01/09/2027,15:00,**** 0191,T-4471,R SMITH,TA 201,JOPLIN,MO,ULSD,50,4.00,200.00,10.00,"
                     "195.00\n")));
    page.findChild<QComboBox*>(QStringLiteral("kindCombo"))
        ->setCurrentText(CsvImportFields::kindLabel(Kind::FuelPurchases));
    page.previewImport();
    QCOMPARE(checkText(page, 1), QStringLiteral("New"));
    QCOMPARE(checkText(page, 2), QStringLiteral("New"));
    QVERIFY(
        checkText(page, 3).startsWith(QStringLiteral("Choose its trip: No trip has stops on 01/07/2027.")));
    QVERIFY(checkText(page, 4).startsWith(QStringLiteral("Refused: Date '02/30/2027' is no date")));
    QCOMPARE(checkText(page, 5),
             QStringLiteral("Refused: Amount $200.00 less discount $10.00 is $190.00, not the net $195.00."));
    QVERIFY(ViewCells::at(grid(page), 5, 3).data(Qt::BackgroundRole).value<QColor>().isValid());

    QTest::keyClick(page.findChild<QComboBox*>(QStringLiteral("tripChooser3")), Qt::Key_Down);
    QCOMPARE(checkText(page, 3), QStringLiteral("New"));
    prompts.answer(QMessageBox::Yes);
    page.applyImport();
    QVERIFY2(prompts.pendingAnswers() == 0, qPrintable(prompts.describe()));
    const QList<QVariantList> costs = Fixture::rows(
        db.trips(),
        QStringLiteral(
            "SELECT t.trip_no, t.total_cost, (SELECT SUM(cost - discount) FROM trip_detail_items f "
            "WHERE f.trip_id = t.id) FROM trips t ORDER BY t.id"));
    QCOMPARE(costs, (QList<QVariantList>{{"27010", 605.0, 570.0}, {"27011", 28.0, 28.0}}));
}

void TestCsvImportPage::applyAsksThenWritesAndTellsTheWindow_data()
{
    // on the files and on the office database: the page's connections go where the session works
    StorageRows::addKindColumn();
    QTest::addColumn<int>("duplicates");
    QTest::addColumn<QString>("question");
    QTest::addColumn<int>("stored");
    StorageRows::add("skip", [](QTestData& row) {
        row << 0
            << QStringLiteral(
                   "Add 1 rows from lines.csv to trips.db?\n\n1 rows already stored are skipped.\n\n1 "
                   "refused rows are left out; the grid says why.\n\nA backup of the databases is made "
                   "first.")
            << 2;
    });
    StorageRows::add("add", [](QTestData& row) {
        row << 1
            << QStringLiteral(
                   "Add 2 rows from lines.csv to trips.db?\n\n1 rows already stored are added again.\n\n1 "
                   "refused rows are left out; the grid says why.\n\nA backup of the databases is made "
                   "first.")
            << 3;
    });
}

void TestCsvImportPage::applyAsksThenWritesAndTellsTheWindow()
{
    QFETCH(TestStorage::Kind, kind);
    QFETCH(int, duplicates);
    QFETCH(QString, question);
    QFETCH(int, stored);
    QM_REQUIRE_STORAGE(kind);
    TestStorage storage(kind);
    QVERIFY(storage.isValid());
    QTemporaryDir files;
    // the office database's sets go into backups/ of the data folder, here the test's own
    const QString workingFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(files.path()));
    const auto backHome = qScopeGuard([&] {
        QDir::setCurrent(workingFolder);
        ServerBackups::setStartedHook({});
    });
    DatabaseSession session;
    QVERIFY(storage.attach(session));
    QSqlDatabase& trips = storage.trips();
    Fixture::insertRow(
        trips, QStringLiteral("settlement_non_trip_items"),
        {{"settlement_date", "01/05/2024"}, {"kind", "expense"}, {"name", "ELD Fee"}, {"amount", 14.95}});
    QList<int> rowsWhenDumped;
    ServerBackups::setStartedHook([&](qint64, const QStringList&, const QProcessEnvironment&) {
        rowsWhenDumped << Fixture::scalar(trips,
                                          QStringLiteral("SELECT COUNT(*) FROM settlement_non_trip_items"))
                              .toInt();
    });
    CsvImportPage page(&session);
    QVERIFY(load(page, Fixture::writeFileIn(
                           files.path(), QStringLiteral("lines.csv"),
                           "Payweek\tKind\tName\tAmount\n01/05/2024\texpense\tELD Fee\t$14.95\n"
                           "01/05/2024\texpense\tInsurance\t265\n01/05/2024\t\tCash Advance\t100\n")));
    QCOMPARE(page.kind(), Kind::SettlementLines);
    page.findChild<QComboBox*>(QStringLiteral("duplicatesCombo"))->setCurrentIndex(duplicates);
    QSignalSpy applied(&page, &CsvImportPage::importApplied);

    ScriptedPrompts prompts;
    prompts.answer(QMessageBox::No);
    QTest::mouseClick(page.findChild<QPushButton*>(QStringLiteral("applyButton")), Qt::LeftButton);
    QCOMPARE(prompts.last().title, QStringLiteral("Apply CSV Import"));
    QCOMPARE(prompts.last().text, question);
    QCOMPARE(applied.count(), 0);
    QCOMPARE(Fixture::scalar(trips, QStringLiteral("SELECT COUNT(*) FROM settlement_non_trip_items")).toInt(),
             1);

    prompts.answer(QMessageBox::Yes);
    QTest::mouseClick(page.findChild<QPushButton*>(QStringLiteral("applyButton")), Qt::LeftButton);
    QCOMPARE(applied.count(), 1);
    QCOMPARE(Fixture::scalar(trips, QStringLiteral("SELECT COUNT(*) FROM settlement_non_trip_items")).toInt(),
             stored);
    QCOMPARE(page.findChild<QLabel*>(QStringLiteral("statusLabel"))->text(),
             QStringLiteral("CSV import added %1 rows.").arg(stored - 1));
    if (kind == TestStorage::Kind::Postgres) {
        // the dump was taken before the rows went in, and kept as a set of its own
        QVERIFY(!rowsWhenDumped.isEmpty());
        QCOMPARE(rowsWhenDumped.first(), 1);
        const QList<DatabaseBackups::BackupSet> sets =
            ServerBackups::listBackups(QDir(files.path()).filePath(DatabaseBackups::kFolderName));
        QCOMPARE(sets.size(), 1);
        QCOMPARE(sets.first().reason, QStringLiteral("Before the CSV import"));
    }
}

void TestCsvImportPage::failedApplySaysNothingWasImported()
{
    TestDatabases db;
    QVERIFY(Fixture::exec(db.trips(),
                          QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON trips WHEN NEW.trip_no = "
                                         "'1003' BEGIN SELECT RAISE(ABORT, 'disk says no'); END")));
    CsvImportPage page(nullptr);
    page.setTripsPath(db.tripsPath());
    QVERIFY(load(page, Fixture::writeFileIn(db.dir(), QStringLiteral("trips.csv"), kTrips)));
    ScriptedPrompts prompts;
    prompts.answer(QMessageBox::Yes);
    page.applyImport();
    QCOMPARE(kindName(prompts.last().kind), kindName(UserPrompts::Kind::Critical));
    QCOMPARE(prompts.last().title, QStringLiteral("CSV Import Failed"));
    QVERIFY2(prompts.last().text.contains(QStringLiteral("disk says no")), qPrintable(prompts.last().text));
    QVERIFY(prompts.last().text.endsWith(QStringLiteral("Nothing was imported; trips.db is as it was.")));
    QCOMPARE(Fixture::scalar(db.trips(), QStringLiteral("SELECT COUNT(*) FROM trips")).toInt(), 0);
}

void TestCsvImportPage::mainWindowOffersThePageAfterTheOtherImports()
{
    TestDatabases db;
    WorkingDirectory here(db.dir());
    QuillmereDesk window;
    QListWidget* navigation = window.navigationList();
    QStringList items;
    for (int row = 0; row < navigation->count(); ++row)
        items << navigation->item(row)->text();
    QCOMPARE(items.indexOf(QStringLiteral("Import CSV")),
             items.indexOf(QStringLiteral("Import Settlement PDF")) + 1);
    QCOMPARE(items.mid(0, 9),
             (QStringList{"Start Screen", "Trips", "Locations", "Edit Settlement", "View Payweek", "Totals",
                          "Reports", "Database Activity History", "Settings"}));
    navigation->setCurrentRow(int(items.indexOf(QStringLiteral("Import CSV"))));
    QCOMPARE(window.pageStack()->currentWidget(), window.csvImportPage());
    QCOMPARE(window.windowTitle(), QStringLiteral("Quillmere Trip Organizer - Import CSV"));

    // an applied import shows on the Trips page without its Refresh button
    CsvImportPage* page = window.csvImportPage();
    QVERIFY(load(*page, Fixture::writeFileIn(db.dir(), QStringLiteral("trips.csv"), kTrips)));
    QAbstractItemModel* list = window.tripsPage()->tripsTable()->model();
    QVERIFY(list);
    // the Trips page has read the file once before the import
    navigation->setCurrentRow(window.pageStack()->indexOf(window.tripsPage()));
    QVERIFY(window.tripsPage()->connection()->isOpen());
    const int before = list->rowCount();
    navigation->setCurrentRow(window.pageStack()->indexOf(window.csvImportPage()));
    ScriptedPrompts prompts;
    prompts.answer(QMessageBox::Yes);
    page->applyImport();
    navigation->setCurrentRow(window.pageStack()->indexOf(window.tripsPage()));
    QCOMPARE(list->rowCount(), before + 2);

    // the grid's Export CSV... writes what the grid shows: the fields chosen, the marks, the cells
    auto* exportGrid = grid(*page)->findChild<QAction*>(QStringLiteral("exportCsvAction"));
    QVERIFY(exportGrid);
    const QString target = db.dir() + QStringLiteral("/grid.csv");
    prompts.answerFile(target);
    exportGrid->trigger();
    QFile file(target);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(prompts.describe()));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.size(), 6); // the header, the field row, three rows and the last line break
    QCOMPARE(lines.at(0).trimmed(),
             "\xEF\xBB\xBF" // the byte order mark spreadsheets look for
             "Check,Trip #,Settlement Date,Deadhead,Loaded Miles,Line Haul,FSC,Carrier %,"
             "Pay: Detention");
    QCOMPARE(lines.at(1).trimmed(), ",Trip #,Payweek,Empty Miles,Loaded Miles,Linehaul,FUSU,Carrier %,"
                                    "Pay Item: Detention");
    // figures leave as numbers, as from every table; the refused amount stays as the file had it
    QCOMPARE(lines.at(3).trimmed(),
             "\"Refused: Linehaul '$900,00' is no amount.\",1002,1/5/24,40,400,\"$900,00\",180.00,25,");
}

void TestCsvImportPage::exportedYearComesBackThroughThePage()
{
    TestDatabases db;
    Fixture::insertTrip(db.trips(), QStringLiteral("=cmd|' /C calc'!A0"), QStringLiteral("01/05/2024"),
                        {{"linehaul", 900.0}});
    Fixture::insertTrip(db.trips(), QStringLiteral("88"), QStringLiteral("12/29/2023"),
                        {{"linehaul", 500.0}});
    CsvImportPage page(nullptr);
    page.setTripsPath(db.tripsPath());
    page.show();
    auto* years = page.findChild<QComboBox*>(QStringLiteral("exportYearCombo"));
    QCOMPARE(years->count(), 2);
    years->setCurrentText(QStringLiteral("2024"));
    const QString target = db.dir() + QStringLiteral("/out/trips_2024.csv");
    QDir().mkpath(db.dir() + QStringLiteral("/out"));
    ScriptedPrompts prompts;
    prompts.answerFile(target);
    QTest::mouseClick(page.findChild<QPushButton*>(QStringLiteral("exportYearButton")), Qt::LeftButton);
    QVERIFY2(QFile::exists(target), qPrintable(prompts.describe()));
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    // a trip number that a spreadsheet would run as a formula leaves as text
    QVERIFY2(written.contains("'=cmd|"), written.constData());

    TestDatabases other;
    CsvImportPage back(nullptr);
    back.setTripsPath(other.tripsPath());
    QVERIFY(load(back, target));
    prompts.answer(QMessageBox::Yes);
    back.applyImport();
    QCOMPARE(Fixture::rows(other.trips(), QStringLiteral("SELECT trip_no, payweek, linehaul FROM trips")),
             (QList<QVariantList>{{"=cmd|' /C calc'!A0", "01/05/2024", 900.0}}));
}

void TestCsvImportPage::hostileFileIsRefusedAndNothingIsWritten_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    const QByteArray header("Trip #,Payweek\n");
    QByteArray columns;
    for (int i = 0; i < 100'000; ++i)
        columns += "Pay: " + QByteArray::number(i) + ',';
    QTest::newRow("ten million characters on one line")
        << QByteArray(header + QByteArray(10'000'000, '7') + ",01/05/2024\n")
        << "Line 2, column 1: the cell has 10,000,000 characters; a cell may have at most 10,000.";
    QTest::newRow("100,000 columns") << QByteArray(columns + "\n1\n")
                                     << "Line 1 has more than 1,000 columns; a file may have at most 1,000.";
    QTest::newRow("NUL in a trip number")
        << QByteArray(header + QByteArray("10\0"
                                          "01,01/05/2024\n",
                                          15))
        << "Line 2, column 1 holds a control character (U+0000); remove it and read the file again.";
    QTest::newRow("not UTF-8 on line 3")
        << QByteArray(header + "1001,01/05/2024\nCaf\xE9,01/05/2024\n")
        << "Line 3 is not UTF-8; choose the encoding of the file under Text (Windows-1252 for a spreadsheet "
           "saved on Windows).";
}

void TestCsvImportPage::hostileFileIsRefusedAndNothingIsWritten()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    TestDatabases db;
    Fixture::insertTrip(db.trips(), QStringLiteral("1001"), QStringLiteral("01/05/2024"));
    db.closeConnections();
    const QByteArray before = storedState(db.tripsPath());
    CsvImportPage page(nullptr);
    page.setTripsPath(db.tripsPath());
    // the file of the page before stays until the next is read; a refused one leaves nothing behind
    QVERIFY(load(page, Fixture::writeFileIn(db.dir(), QStringLiteral("good.csv"), kTrips)));
    const QString path = Fixture::writeFileIn(db.dir(), QStringLiteral("hostile.csv"), bytes);

    ScriptedPrompts prompts;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!load(page, path));
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(prompts.prompts().size(), 1);
    QCOMPARE(kindName(prompts.last().kind), kindName(UserPrompts::Kind::Warning));
    QCOMPARE(prompts.last().title, QStringLiteral("CSV File Not Read"));
    QCOMPARE(prompts.last().text, message + QStringLiteral("\n\nNothing was read and nothing was imported."));
    QCOMPARE(ViewCells::rows(grid(page)), 0); // neither file's rows nor its field row
    QVERIFY(!buttonEnabled(page, "dryRunButton"));
    QVERIFY(!buttonEnabled(page, "applyButton"));
    QVERIFY(buttonEnabled(page, "chooseFileButton"));
    QCOMPARE(page.findChild<QLabel*>(QStringLiteral("statusLabel"))->text(),
             QStringLiteral("Could not read hostile.csv."));
    const QStringList log =
        page.findChild<QPlainTextEdit*>(QStringLiteral("logView"))->toPlainText().split(QLatin1Char('\n'));
    QCOMPARE(log, (QStringList{QStringLiteral("hostile.csv was not read."), message}));
    page.applyImport();
    QCOMPARE(prompts.prompts().size(), 1);
    QCOMPARE(storedState(db.tripsPath()), before);
}

void TestCsvImportPage::largeFileAsksFirst_data()
{
    QTest::addColumn<bool>("sparse"); // else 200,001 short rows
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("extent");
    QTest::newRow("200,001 rows, No") << false << int(QMessageBox::No) << "200,001 rows";
    QTest::newRow("50 MB, No") << true << int(QMessageBox::No) << "50.0 MB";
    QTest::newRow("50 MB, Yes: read in the background") << true << int(QMessageBox::Yes) << "50.0 MB";
}

void TestCsvImportPage::largeFileAsksFirst()
{
    QFETCH(bool, sparse);
    QFETCH(int, answer);
    QFETCH(QString, extent);
    TestDatabases db;
    db.closeConnections();
    const QByteArray before = storedState(db.tripsPath());
    const QString path = db.dir() + QStringLiteral("/big.csv");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    if (sparse) {
        QVERIFY(file.resize(kLargeFileBytes + 1)); // zeros that take no disk
    } else {
        QByteArray rows("Trip #,Payweek\n");
        for (int i = 0; i < 200'001; ++i)
            rows += "T,1/5/24\n";
        QCOMPARE(file.write(rows), rows.size());
    }
    file.close();

    CsvImportPage page(nullptr);
    page.setTripsPath(db.tripsPath());
    QSignalSpy read(&page, &CsvImportPage::sourceRead);
    ScriptedPrompts prompts;
    prompts.answer(QMessageBox::StandardButton(answer));
    QCOMPARE(page.loadFile(path), answer == QMessageBox::Yes);
    QCOMPARE(prompts.prompts().size(), 1);
    QCOMPARE(kindName(prompts.last().kind), kindName(UserPrompts::Kind::Question));
    QCOMPARE(prompts.last().title, QStringLiteral("Large CSV File"));
    QCOMPARE(prompts.last().text,
             QStringLiteral("big.csv is a large file (%1). Reading it may take minutes and much memory; the "
                            "page shows how far it is and can stop it.\n\nRead it anyway?")
                 .arg(extent));
    QCOMPARE(prompts.last().defaultButton, QMessageBox::No);
    if (answer == QMessageBox::No) {
        QVERIFY(!page.isReading());
        QCOMPARE(page.findChild<QLabel*>(QStringLiteral("statusLabel"))->text(),
                 QStringLiteral("big.csv was not read."));
        QCOMPARE(ViewCells::rows(grid(page)), 0);
    } else {
        // the window stays free while the worker reads: progress, Cancel, and no import control
        QVERIFY(page.isReading());
        QVERIFY(page.findChild<QProgressBar*>(QStringLiteral("readProgress"))->isVisibleTo(&page));
        QVERIFY(page.findChild<QPushButton*>(QStringLiteral("cancelReadButton"))->isVisibleTo(&page));
        QVERIFY(!buttonEnabled(page, "chooseFileButton"));
        QVERIFY(!page.findChild<QComboBox*>(QStringLiteral("encodingCombo"))->isEnabled());
        QVERIFY(read.wait(5000));
        QCOMPARE(
            prompts.last().text,
            QStringLiteral("Line 1, column 1 holds a control character (U+0000); remove it and read the file "
                           "again.\n\nNothing was read and nothing was imported."));
        QVERIFY(!page.findChild<QProgressBar*>(QStringLiteral("readProgress"))->isVisibleTo(&page));
    }
    QCOMPARE(storedState(db.tripsPath()), before);
}

void TestCsvImportPage::largeFileFillsTheGridWithoutAPause()
{
    TestDatabases db;
    QByteArray bytes("Trip #,Payweek\n");
    constexpr int kRows = 200'001;
    for (int i = 1; i <= kRows; ++i)
        bytes += 'T' + QByteArray::number(i) + ",1/5/24\n";
    const QString path = Fixture::writeFileIn(db.dir(), QStringLiteral("big trips.csv"), bytes);
    CsvImportPage page(nullptr);
    page.setTripsPath(db.tripsPath());
    page.resize(1100, 680);
    page.show();
    ScriptedPrompts prompts;
    prompts.answer(QMessageBox::Yes);

    // the longest time the window answers no event, from the Yes until the grid is drawn
    QElapsedTimer clock;
    qint64 lastTick = 0, longestPause = 0;
    QTimer ticker;
    ticker.setInterval(20);
    connect(&ticker, &QTimer::timeout, &page, [&] {
        longestPause = std::max(longestPause, clock.elapsed() - lastTick);
        lastTick = clock.elapsed();
    });
    clock.start();
    ticker.start();
    QVERIFY(load(page, path));
    QAbstractItemView* view = grid(page);
    view->viewport()->repaint();
    longestPause = std::max(longestPause, clock.elapsed() - lastTick);
    QCOMPARE(prompts.last().title, QStringLiteral("Large CSV File"));
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    // an item for each cell kept the window still for a third of a second here; the view takes a frame
    QVERIFY2(longestPause < 150, qPrintable(QString::number(longestPause)));

    QCOMPARE(ViewCells::rows(view), kRows + 1);
    QCOMPARE(ViewCells::text(view, kRows, 1), QStringLiteral("T%1").arg(kRows));
    QCOMPARE(view->model()->headerData(kRows, Qt::Vertical).toString(), QString::number(kRows));
    QCOMPARE(fieldCombo(page, 0)->currentText(), QStringLiteral("Trip #"));
    QVERIFY(buttonEnabled(page, "dryRunButton"));
}

void TestCsvImportPage::fileThatIsNotUtf8IsReadInTheChosenEncoding()
{
    TestDatabases db;
    CsvImportPage page(nullptr);
    page.setTripsPath(db.tripsPath());
    const QString path = Fixture::writeFileIn(db.dir(), QStringLiteral("lines.csv"),
                                              "Payweek;Kind;Name;Amount\n01/05/2024;expense;ELD;14.95\n"
                                              "01/05/2024;expense;Caf\xE9 \x96 ELD;14.95\n");
    ScriptedPrompts prompts;
    QVERIFY(!load(page, path));
    QVERIFY(prompts.last().text.startsWith(QStringLiteral("Line 3 is not UTF-8;")));
    QSignalSpy read(&page, &CsvImportPage::sourceRead);
    page.findChild<QComboBox*>(QStringLiteral("encodingCombo"))
        ->setCurrentText(QStringLiteral("Windows-1252"));
    QVERIFY(read.wait(5000));
    QCOMPARE(read.first().first().toBool(), true);
    QCOMPARE(prompts.prompts().size(), 1);
    QCOMPARE(page.findChild<QComboBox*>(QStringLiteral("delimiterCombo"))->currentText(),
             QStringLiteral("Semicolon"));
    QCOMPARE(ViewCells::text(grid(page), 2, 3), QStringLiteral("Café – ELD"));
    QCOMPARE(page.kind(), Kind::SettlementLines);
}

void TestCsvImportPage::cancelledReadLeavesThePageAsItWas()
{
    TestDatabases db;
    db.closeConnections();
    const QByteArray before = storedState(db.tripsPath());
    CsvImportPage page(nullptr);
    page.setTripsPath(db.tripsPath());
    QVERIFY(load(page, Fixture::writeFileIn(db.dir(), QStringLiteral("trips.csv"), kTrips)));
    QByteArray other("Trip #,Payweek\n");
    for (int i = 0; i < 1000; ++i)
        other += QByteArray::number(i) + ",01/05/2024\n";
    QSignalSpy read(&page, &CsvImportPage::sourceRead);
    QVERIFY(page.loadFile(Fixture::writeFileIn(db.dir(), QStringLiteral("more trips.csv"), other)));
    QVERIFY(!buttonEnabled(page, "dryRunButton"));
    QTest::mouseClick(page.findChild<QPushButton*>(QStringLiteral("cancelReadButton")), Qt::LeftButton);
    QVERIFY(read.wait(5000));
    QCOMPARE(read.first().first().toBool(), false);
    QCOMPARE(page.findChild<QLabel*>(QStringLiteral("statusLabel"))->text(),
             QStringLiteral("Reading more trips.csv was cancelled; nothing was read."));
    QCOMPARE(ViewCells::rows(grid(page)), 4); // the field row and the first file's three
    QVERIFY(page.source().path.endsWith(QStringLiteral("/trips.csv")));
    QVERIFY(buttonEnabled(page, "dryRunButton"));
    QVERIFY(!page.findChild<QPushButton*>(QStringLiteral("cancelReadButton"))->isVisibleTo(&page));
    QCOMPARE(storedState(db.tripsPath()), before);
}

QTEST_MAIN(TestCsvImportPage)
#include "tst_csvimportpage.moc"
