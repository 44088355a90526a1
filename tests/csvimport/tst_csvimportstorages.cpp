/*
 * Takes demo trips from one SQLite storage, exports a year of them to three CSV files, and imports
 * those files into a second SQLite storage and a PostgreSQL one side by side. The parsed rows go
 * unchanged to both targets, so a difference in the results comes from the storage and not from
 * the reading. After both passes readStored flattens each target into two lists, which are
 * compared entry by entry. A second test checks that an import which wants its own backup stops on
 * the server before it logs anything.
 */
#include "csvimport/CsvExport.h"
#include "csvimport/CsvImportFields.h"
#include "csvimport/CsvImportRepository.h"
#include "demo/DemoData.h"
#include "settlements/PayweekRepository.h"
#include "support/TestStorage.h"
#include "trips/TripsRepository.h"

#include <QTemporaryDir>
#include <QTest>

#include <cstring>

using namespace CsvImportRepository;

namespace {

// The kind travels with the path because it picks both the header matching and the rules apply()
// uses for the rows.
struct Source
{
    QString path;
    Kind kind;
};

// What the import left: every trip's list row and every payweek's fuel and non-trip figures, flat.
struct Stored
{
    // Values stand in the order they were read, so a different sort order on one storage fails the
    // comparison just as a different value does.
    QStringList texts;
    QList<double> figures;
};

// Appends to stored without clearing it, so pass a fresh one. On failure it returns false with
// error from the failing call, and stored may be partly filled.
bool readStored(QSqlDatabase& db, Stored& stored, QString& error)
{
    QList<TripListRow> trips;
    if (!TripsRepository::listTrips(db, QString(), trips, error))
        return false;
    for (const TripListRow& row : trips) {
        stored.texts << QString::number(row.id) << row.tripNo << row.payweek;
        // Walks the numeric columns by enum position, so a column added between EmptyMiles and
        // ColumnCount is compared without a change here.
        for (int column = TripListRow::EmptyMiles; column < TripListRow::ColumnCount; ++column)
            stored.figures << row.figure(column).number;
    }
    QStringList payweeks;
    if (!PayweekRepository::listAllPayweeks(db, payweeks, error))
        return false;
    stored.texts << payweeks;
    for (const QString& payweek : std::as_const(payweeks)) {
        PayweekFuelSummary fuel;
        QList<PayweekItemRow> items;
        PayweekItemTotals totals;
        if (!PayweekRepository::loadPayweekFuel(db, payweek, fuel, error) ||
            !PayweekRepository::loadPayweekItems(db, payweek, items, totals, error))
            return false;
        // The two counts, detailRows and itemCount, join the doubles so that they pass through the
        // same bitwise check as the money.
        stored.figures << fuel.costTotal << fuel.discountTotal << fuel.netTotal << fuel.gallonsTotal
                       << fuel.detailRows << totals.revenueTotal << totals.expenseTotal << totals.itemCount;
        for (const PayweekItemRow& item : items)
            stored.texts << item.kind << item.name << item.amount.storedText();
    }
    return true;
}

} // namespace

// A year exported to CSV and imported again, into the files and into the server: the same rows added,
// the same duplicates found when it is imported a second time, the same trips and figures stored.
class TestCsvImportStorages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void importStoresTheSameOnBothStorages()
    {
        QM_REQUIRE_STORAGE(TestStorage::Kind::Postgres);
        TestStorage source(TestStorage::Kind::Sqlite);
        DemoData::Options options;
        DemoData::Counts counts;
        QString error;
        QVERIFY2(DemoData::fillTrips(source.trips(), options, counts, error), qPrintable(error));
        QTemporaryDir folder;
        CsvExport::ExportedFiles files;
        // Exports options.lastYear alone, so the targets may hold fewer trips than the source; the
        // targets are compared with each other, not with it.
        QVERIFY2(CsvExport::exportYear(source.trips(), QString::number(options.lastYear), folder.path(),
                                       files, error),
                 qPrintable(error));
        const QList<Source> sources{{files.trips, Kind::Trips},
                                    {files.fuelPurchases, Kind::FuelPurchases},
                                    {files.settlementLines, Kind::SettlementLines}};

        TestStorage fileTarget(TestStorage::Kind::Sqlite);
        TestStorage serverTarget(TestStorage::Kind::Postgres);
        QVERIFY(fileTarget.isValid() && serverTarget.isValid());
        // The first pass fills both targets. The second feeds them the same files, so each row
        // must now be recognised as a duplicate.
        for (const bool again : {false, true}) {
            for (const Source& file : sources) {
                SourceTable table;
                QVERIFY2(readSource(file.path, table, error), qPrintable(error));
                const QList<ImportRow> rows =
                    readRows(file.kind, table.rows, CsvImportFields::matchHeaders(file.kind, table.headers));
                ApplyOptions applyOptions;
                applyOptions.sourcePath = file.path;
                applyOptions.safetyCopy = false; // as the page imports, after its own backup
                ApplyResult intoFiles;
                ApplyResult intoServer;
                QVERIFY2(apply(fileTarget.trips(), file.kind, rows, applyOptions, intoFiles, error),
                         qPrintable(error));
                QVERIFY2(apply(serverTarget.trips(), file.kind, rows, applyOptions, intoServer, error),
                         qPrintable(error));
                QCOMPARE(intoServer.added, intoFiles.added);
                QCOMPARE(intoServer.duplicatesSkipped, intoFiles.duplicatesSkipped);
                QCOMPARE(intoServer.refused, intoFiles.refused);
                QCOMPARE(intoServer.tripsUpdated, intoFiles.tripsUpdated);
                // With 40 rows in a file, the first pass must give 40 added and 0 skipped, the
                // second 0 added and 40 skipped. This pins the absolute counts, which agreement
                // between the storages alone would not.
                QCOMPARE(intoFiles.added, again ? 0 : int(table.rows.size()));
                QCOMPARE(intoFiles.duplicatesSkipped, again ? int(table.rows.size()) : 0);
            }
        }
        Stored fromFiles;
        Stored fromServer;
        QVERIFY2(readStored(fileTarget.trips(), fromFiles, error), qPrintable(error));
        QVERIFY2(readStored(serverTarget.trips(), fromServer, error), qPrintable(error));
        // Two empty results would also be equal, so this floor makes sure the comparison has
        // something to compare.
        QVERIFY(fromFiles.texts.size() > 500);
        QCOMPARE(fromServer.texts, fromFiles.texts);
        // Checked before the loop because at(i) needs both lists to be equally long.
        QCOMPARE(fromServer.figures.size(), fromFiles.figures.size());
        for (qsizetype i = 0; i < fromFiles.figures.size(); ++i) {
            const double a = fromServer.figures.at(i);
            const double b = fromFiles.figures.at(i);
            // QCOMPARE on doubles allows a small tolerance, so the bytes are compared instead;
            // even 0.0 and -0.0 count as different. Seventeen significant digits in the message
            // are enough to tell any two unequal doubles apart.
            QVERIFY2(std::memcmp(&a, &b, sizeof a) == 0,
                     qPrintable(QStringLiteral("figure %1: %2 on the server, %3 in the file")
                                    .arg(i)
                                    .arg(a, 0, 'g', 17)
                                    .arg(b, 0, 'g', 17)));
        }
    }

    // The import's own backup copies a file; on the server there is none to copy, so the import refuses
    // rather than go ahead without one.
    void theSafetyCopyOfAServerDatabaseRefusesTheImport()
    {
        QM_REQUIRE_STORAGE(TestStorage::Kind::Postgres);
        TestStorage server(TestStorage::Kind::Postgres);
        QVERIFY(server.isValid());
        QList<ImportRow> rows;
        ApplyOptions applyOptions;
        ApplyResult result;
        QString error;
        // The default options still ask for the safety copy. Even with no rows to import, the
        // missing copy is reason enough to refuse.
        QVERIFY(!apply(server.trips(), Kind::Trips, rows, applyOptions, result, error));
        QVERIFY2(error.startsWith(QStringLiteral("Could not back up trips.db before the import")),
                 qPrintable(error));
        // An empty import log shows that the refusal came before a log entry was stored.
        QCOMPARE(Fixture::scalar(server.trips(), QStringLiteral("SELECT COUNT(*) FROM settlement_import_log"))
                     .toInt(),
                 0);
    }
};

// The Q_OBJECT class is defined in this .cpp, so its moc output has to be included after it.
QTEST_GUILESS_MAIN(TestCsvImportStorages)
#include "tst_csvimportstorages.moc"
