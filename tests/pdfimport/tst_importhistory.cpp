/*
 * Checks the activity log kept in settlement_import_log and the page that shows it. The one table
 * holds both PDF imports and database activities such as exports, told apart by the source hash,
 * and loading turns its raw columns into labels. The first tests call ImportHistoryRepository
 * directly, and the later ones drive ImportHistoryPage by clicks with scripted answers to its
 * prompts. Tests that name no store change the working directory to the test databases first,
 * while the last one goes through a DatabaseSession instead.
 */
#include "pdfimport/ImportHistoryPage.h"
#include "pdfimport/ImportHistoryRepository.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabases.h"
#include "support/TestStorage.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QTableWidget>
#include <QTest>

namespace {

// Plants a log row without going through logActivity, so a test can choose hash, mode and payload
// freely, and returns the new id. Payweek and creation time are the same for all rows made here,
// so when two are listed only the id tells which is newer.
qint64 insertLogRow(QSqlDatabase& db, const QString& hash, const QString& mode, const QString& truck,
                    const QString& pdf, const QString& counts = QString(), const QString& payload = QString())
{
    // the columns are NOT NULL: an absent text is stored as ''
    auto text = [](const QString& value) { return value.isNull() ? QStringLiteral("") : value; };
    // Qt binds a null QString as SQL NULL, which these columns reject, hence the text helper
    // around each caller-supplied value.
    return Fixture::insertRow(db, QStringLiteral("settlement_import_log"),
                              {{QStringLiteral("truck_number"), text(truck)},
                               {QStringLiteral("payweek"), QStringLiteral("01/05/2024")},
                               {QStringLiteral("pdf_name"), text(pdf)},
                               {QStringLiteral("source_hash"), text(hash)},
                               {QStringLiteral("created_at"), QStringLiteral("2026-07-02 14:30:05")},
                               {QStringLiteral("import_mode"), text(mode)},
                               {QStringLiteral("counts_json"), text(counts)},
                               {QStringLiteral("payload_json"), text(payload)}});
}

// A table widget returns no item for a cell that was never filled. Such a cell reads as an empty
// string here, so a comparison fails cleanly instead of crashing the test run.
QString cell(QTableWidget* table, int row, int column)
{
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}

} // namespace

class TestImportHistory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void missingLogTableIsCreatedWithTwoIndexes()
    {
        TestDatabases files;
        // The repository calls in this test name no store, so the working directory is what leads
        // them to these test files. The object has to stay alive until the last such call.
        WorkingDirectory cwd(files.dir());
        // Without the table, a plain SELECT would fail. Loading has to create it first and then
        // report an empty history, not an error.
        Fixture::exec(files.trips(), QStringLiteral("DROP TABLE settlement_import_log"));
        QString error = QStringLiteral("stale");
        QVERIFY(ImportHistoryRepository::loadHistory(error).isEmpty());
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // SQLite gives the indexes it makes for itself names starting with sqlite_, so these are
        // filtered out and only the two created on purpose are counted.
        const QList<QVariantList> indexes = Fixture::rows(
            files.trips(),
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = "
                           "'settlement_import_log' AND name NOT LIKE 'sqlite_%' ORDER BY name"));
        QCOMPARE(indexes.size(), 2);
        QCOMPARE(indexes.at(0).at(0).toString(), QStringLiteral("ix_settlement_import_log_source_hash"));
        QCOMPARE(indexes.at(1).at(0).toString(), QStringLiteral("ix_settlement_import_log_truck_payweek"));
        // Qt keeps named connections in a global registry until they are removed. A leftover name
        // would stay open on the file and draw a warning when it is added again, so loading must
        // clean up both.
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("import_history_ensure_connection")));
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("import_history_load_connection")));
    }

    void withoutTripsDatabaseEveryCallReports()
    {
        // Passing false leaves the directory without a trips.db, the state in which creating,
        // loading, logging and deleting must all give the same message.
        TestDatabases empty(false);
        WorkingDirectory cwd(empty.dir());
        const QString notFound = QStringLiteral("trips.db was not found near the application.");
        QString error;
        QVERIFY(!ImportHistoryRepository::ensureHistoryTable(error));
        QCOMPARE(error, notFound);
        QVERIFY(ImportHistoryRepository::loadHistory(error).isEmpty());
        QCOMPARE(error, notFound);
        QVERIFY(!ImportHistoryRepository::logActivity(QStringLiteral("Export"), QStringLiteral("trips.db"),
                                                      QStringLiteral("/tmp/x.db"), error));
        QCOMPARE(error, notFound);
        QVERIFY(!ImportHistoryRepository::deleteHistoryRow(3, error));
        QCOMPARE(error, notFound);
        // an invalid id is refused before any file is looked for
        QVERIFY(!ImportHistoryRepository::deleteHistoryRow(0, error));
        QCOMPARE(error, QStringLiteral("Invalid import history row id."));
    }

    // The rows pair a source hash with a mode and a truck text. The hash alone decides whether an
    // entry is an activity; the other two then supply its labels.
    void labels_data()
    {
        QTest::addColumn<QString>("hash");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("truck");
        QTest::addColumn<bool>("activity");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("database");
        QTest::newRow("export activity") << "database_activity"
                                         << " Export "
                                         << " trips.db " << true << "Export"
                                         << "trips.db";
        // An activity with a blank mode falls back to "Database Activity", while its truck column
        // still names the database.
        QTest::newRow("activity with blank mode") << "database_activity"
                                                  << "  "
                                                  << "locations.db" << true << "Database Activity"
                                                  << "locations.db";
        // The marker is matched without regard to letter case, so capitals also make the row an
        // activity.
        QTest::newRow("activity hash in capitals") << "DATABASE_ACTIVITY"
                                                   << "Import"
                                                   << "trips.db" << true << "Import"
                                                   << "trips.db";
        // For an import the truck column holds a real truck number, so the database label is the
        // fixed text "PDF Import" and never "T-100". A blank mode gives the same text as the
        // action.
        QTest::newRow("pdf import with blank mode") << "3f9a0c"
                                                    << ""
                                                    << "T-100" << false << "PDF Import"
                                                    << "PDF Import";
        QTest::newRow("pdf import row") << "3f9a0c"
                                        << "fuel_def_only"
                                        << "T-100" << false << "fuel_def_only"
                                        << "PDF Import";
    }
    void labels()
    {
        QFETCH(QString, hash);
        QFETCH(QString, mode);
        QFETCH(QString, truck);
        QFETCH(bool, activity);
        QFETCH(QString, action);
        QFETCH(QString, database);
        TestDatabases files;
        WorkingDirectory cwd(files.dir());
        // The spaces around the path show that the details label is trimmed on loading, since this
        // insert stores them as given.
        insertLogRow(files.trips(), hash, mode, truck, QStringLiteral("  /home/driver/week1.pdf "));
        QString error;
        const QList<ImportHistoryEntry> entries = ImportHistoryRepository::loadHistory(error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().isActivity, activity);
        QCOMPARE(entries.first().actionLabel, action);
        QCOMPARE(entries.first().databaseLabel, database);
        QCOMPARE(entries.first().detailsLabel, QStringLiteral("/home/driver/week1.pdf"));
        // The hash itself is passed through unchanged, so "DATABASE_ACTIVITY" stays in capitals
        // even though it was recognised as the marker.
        QCOMPARE(entries.first().source_hash, hash);
    }

    // Pins down how an activity is squeezed into columns made for imports: the database name goes
    // into truck_number, the action into import_mode, and the path into both pdf_name and
    // payload_json. Payweek and counts stay empty.
    void logActivityWritesATrimmedRowAndLoadsNewestFirst()
    {
        TestDatabases files;
        WorkingDirectory cwd(files.dir());
        QString error;
        QVERIFY(ImportHistoryRepository::logActivity(QStringLiteral(" Export "), QStringLiteral(" trips.db "),
                                                     QStringLiteral(" /backups/trips_backup.db "), error));
        QVERIFY(ImportHistoryRepository::logActivity(QStringLiteral("Import"), QStringLiteral("locations.db"),
                                                     QStringLiteral("/backups/locations_backup.db"), error));
        // The connection used for logging must be gone from Qt's registry once the call has
        // returned.
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("database_activity_log_connection")));
        const QList<QVariantList> stored = Fixture::rows(
            files.trips(),
            QStringLiteral("SELECT truck_number, payweek, pdf_name, source_hash, import_mode, "
                           "counts_json, payload_json, created_at FROM settlement_import_log ORDER BY "
                           "id"));
        QCOMPARE(stored.size(), 2);
        const QVariantList first = stored.first();
        // The first seven columns are fixed and compared exactly. The eighth is the time of
        // writing, which differs from run to run, so only its format is checked afterwards.
        QCOMPARE(first.mid(0, 7),
                 (QVariantList{"trips.db", "", "/backups/trips_backup.db", "database_activity", "Export", "",
                               "/backups/trips_backup.db"}));
        QVERIFY(
            QDateTime::fromString(first.at(7).toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid());

        const QList<ImportHistoryEntry> entries = ImportHistoryRepository::loadHistory(error);
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(0).databaseLabel, QStringLiteral("locations.db"));
        QCOMPARE(entries.at(1).databaseLabel, QStringLiteral("trips.db"));
        // Both rows may be written within the same second, so the order is checked by id: the
        // later insert has the higher one and comes first.
        QVERIFY(entries.at(0).id > entries.at(1).id);
    }

    // Deleting a history row must not reach beyond the log, so a trip is stored next to the two
    // entries and counted at the end.
    void deleteRemovesOnlyTheAuditRow()
    {
        TestDatabases files;
        WorkingDirectory cwd(files.dir());
        const qint64 trip =
            Fixture::insertTrip(files.trips(), QStringLiteral("1234"), QStringLiteral("01/05/2024"));
        const qint64 keep =
            insertLogRow(files.trips(), QStringLiteral("abc"), QStringLiteral("fuel_def_only"),
                         QStringLiteral("T1"), QStringLiteral("a.pdf"));
        const qint64 drop =
            insertLogRow(files.trips(), QStringLiteral("database_activity"), QStringLiteral("Export"),
                         QStringLiteral("trips.db"), QStringLiteral("/x.db"));
        QString error;
        QVERIFY(ImportHistoryRepository::deleteHistoryRow(int(drop), error));
        QVERIFY(ImportHistoryRepository::deleteHistoryRow(9999, error)); // a missing id still succeeds
        QVERIFY(error.isEmpty());
        // One query checks both the number of rows and which one is left. A single row gives its
        // bare id, whereas two would give a text like "1,2", which toLongLong turns into 0, as it
        // does with the NULL of an empty table.
        QCOMPARE(Fixture::scalar(files.trips(),
                                 QStringLiteral("SELECT GROUP_CONCAT(id) FROM settlement_import_log"))
                     .toLongLong(),
                 keep);
        QCOMPARE(
            Fixture::scalar(files.trips(), QStringLiteral("SELECT COUNT(*) FROM trips WHERE id = ?"), {trip})
                .toInt(),
            1);
    }

    void pageShowsEmptyLog()
    {
        TestDatabases files;
        WorkingDirectory cwd(files.dir());
        // The scripted prompts stand in for message boxes, which would otherwise wait for a user,
        // and they record what was asked.
        ScriptedPrompts prompts;
        ImportHistoryPage page(nullptr);
        QStringList statuses;
        QObject::connect(&page, &ImportHistoryPage::statusMessage, &page,
                         [&statuses](const QString& text) { statuses << text; });
        page.refreshHistory();
        QCOMPARE(page.table()->rowCount(), 0);
        QCOMPARE(page.table()->columnCount(), 5);
        QVERIFY(page.detailsView()->toPlainText().isEmpty());
        QCOMPARE(page.statusLabel()->text(), QStringLiteral("Loaded 0 database activity rows."));
        // The same sentence goes to the page's label and out through the signal, and exactly once
        // per refresh.
        QCOMPARE(statuses, QStringList{QStringLiteral("Loaded 0 database activity rows.")});
        QVERIFY(prompts.prompts().isEmpty());
    }

    void pageWithoutTripsDatabaseWarns()
    {
        TestDatabases empty(false);
        WorkingDirectory cwd(empty.dir());
        ScriptedPrompts prompts;
        ImportHistoryPage page(nullptr);
        QStringList statuses;
        QObject::connect(&page, &ImportHistoryPage::statusMessage, &page,
                         [&statuses](const QString& text) { statuses << text; });
        page.refreshHistory();
        // The failure is shown in a single warning with the repository's own text.
        QCOMPARE(prompts.prompts().size(), 1);
        QCOMPARE(prompts.last().kind, UserPrompts::Kind::Warning);
        QCOMPARE(prompts.last().title, QStringLiteral("Import History"));
        QCOMPARE(prompts.last().text, QStringLiteral("trips.db was not found near the application."));
        // A failed load is followed by the ordinary message for an empty list. The order counts:
        // the failure is sent first, so the row count is the last status a listener receives.
        QCOMPARE(statuses,
                 (QStringList{QStringLiteral("Could not load import history: trips.db was not found near "
                                             "the application."),
                              QStringLiteral("Loaded 0 database activity rows.")}));
    }

    void pageListsRowsAndShowsDetails()
    {
        TestDatabases files;
        WorkingDirectory cwd(files.dir());
        // This row has a payload but no counts, so the details below must show the payload as the
        // record and "(blank)" under the rows written.
        const qint64 pdf =
            insertLogRow(files.trips(), QStringLiteral("9f86d081"), QStringLiteral("fuel_def_only"),
                         QStringLiteral("T-100"), QStringLiteral("week1.pdf"), QString(),
                         QStringLiteral("{\"rows\":[{\"trip\":\"1234\"}]}"));
        // Inserted second, so it has the higher id and must appear in table row 0 although both
        // rows have the same creation time.
        const qint64 activity = insertLogRow(files.trips(), QStringLiteral("database_activity"),
                                             QStringLiteral("Export"), QStringLiteral("trips.db"), QString());
        ScriptedPrompts prompts;
        ImportHistoryPage page(nullptr);
        page.refreshHistory();
        QTableWidget* table = page.table();
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(cell(table, 0, 0), QString::number(activity));
        QCOMPARE(cell(table, 0, 1), QStringLiteral("2026-07-02 14:30:05"));
        QCOMPARE(cell(table, 0, 2), QStringLiteral("Export"));
        QCOMPARE(cell(table, 0, 3), QStringLiteral("trips.db"));
        QCOMPARE(cell(table, 1, 3), QStringLiteral("PDF Import"));
        QCOMPARE(cell(table, 1, 4), QStringLiteral("week1.pdf"));
        // The log is a record, so its cells must not be editable in place.
        QVERIFY(!(table->item(0, 2)->flags() & Qt::ItemIsEditable));
        // Refreshing selects the first row by itself, which is why the details can be checked next
        // without any click.
        QCOMPARE(table->selectedItems().first()->row(), 0);
        // An activity shows the short form only: the part about the statement is left out, and the
        // missing path reads "(blank)" instead of leaving an empty line.
        QCOMPARE(
            page.detailsView()->toPlainText(),
            QStringLiteral("Database Activity History Row\n-----------------------------\nID: %1\nCreated: "
                           "2026-07-02 14:30:05\nAction: Export\nDatabase: trips.db\nDetails: (blank)\n")
                .arg(activity));

        // visualItemRect works in viewport coordinates, so the click has to go to the viewport and
        // not to the table itself.
        const QRect second = table->visualItemRect(table->item(1, 1));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, second.center());
        // For an import the statement part is added. The mode "fuel_def_only" appears as stored
        // under Action but is put into words under Imported, and the payload is printed unchanged
        // at the end.
        QCOMPARE(page.detailsView()->toPlainText(),
                 QStringLiteral(
                     "Database Activity History Row\n-----------------------------\nID: %1\nCreated: "
                     "2026-07-02 14:30:05\nAction: fuel_def_only\nDatabase: PDF Import\nDetails: week1.pdf\n"
                     "\nStatement Import Details\n------------------------\nPayweek: 01/05/2024\n"
                     "Truck: T-100\nPDF: week1.pdf\nImported: fuel and DEF rows only\nThe statement's "
                     "contents are on record, so the same statement cannot be imported twice.\n\n"
                     "Rows Written\n------------\n(blank)\n\nImport Record (for support)\n"
                     "---------------------------\n"
                     "{\"rows\":[{\"trip\":\"1234\"}]}\n")
                     .arg(pdf));
        QVERIFY(prompts.prompts().isEmpty());
    }

    void pageDeletesTheSelectedRow()
    {
        TestDatabases files;
        WorkingDirectory cwd(files.dir());
        const qint64 id =
            insertLogRow(files.trips(), QStringLiteral("database_activity"), QStringLiteral("Import"),
                         QStringLiteral("locations.db"), QStringLiteral("/b/locations_backup.db"));
        ScriptedPrompts prompts;
        ImportHistoryPage page(nullptr);
        QStringList statuses;
        QObject::connect(&page, &ImportHistoryPage::statusMessage, &page,
                         [&statuses](const QString& text) { statuses << text; });
        page.refreshHistory();
        // The page has no accessor for this button, so it is found by object name. Renaming it in
        // the page would make the check below fail.
        auto* deleteButton = page.findChild<QPushButton*>(QStringLiteral("deleteButton"));
        QVERIFY(deleteButton);

        // The answer has to be set before the click, because the prompt is opened and answered
        // while the click is still being handled.
        prompts.answer(QMessageBox::No);
        QTest::mouseClick(deleteButton, Qt::LeftButton);
        // Answering No must leave the row in place. The prompt is examined at this point as well,
        // since its text should tell the user exactly which row goes and what stays.
        QCOMPARE(page.table()->rowCount(), 1);
        QCOMPARE(prompts.last().title, QStringLiteral("Delete Activity History Row"));
        QCOMPARE(prompts.last().text,
                 QStringLiteral(
                     "Delete this activity history row?\n\nID %1\nAction: Import\nDatabase: locations.db\n"
                     "Details: /b/locations_backup.db\n\nThis removes only the audit/history entry.\nIt "
                     "does NOT delete trips, settlement rows, locations, or imported data.")
                     .arg(id));

        // the only row goes: empty table, cleared details
        prompts.answer(QMessageBox::Yes);
        QTest::mouseClick(deleteButton, Qt::LeftButton);
        QCOMPARE(page.table()->rowCount(), 0);
        QVERIFY(page.detailsView()->toPlainText().isEmpty());
        // The list is searched instead of looking at its last entry, because the refresh after the
        // delete sends its own "Loaded 0" message.
        QVERIFY(statuses.contains(QStringLiteral("Deleted activity history row ID %1.").arg(id)));
        QCOMPARE(page.statusLabel()->text(), QStringLiteral("Loaded 0 database activity rows."));
        // The table widget could be empty while the row still exists, so the database is asked as
        // well.
        QCOMPARE(Fixture::scalar(files.trips(), QStringLiteral("SELECT COUNT(*) FROM settlement_import_log"))
                     .toInt(),
                 0);

        // nothing selected now
        QTest::mouseClick(deleteButton, Qt::LeftButton);
        // With no selection the page only informs and does not ask for confirmation, so no delete
        // can follow.
        QCOMPARE(prompts.last().kind, UserPrompts::Kind::Information);
        QCOMPARE(prompts.last().title, QStringLiteral("Database Activity History"));
        QCOMPARE(prompts.last().text, QStringLiteral("Select an activity row first."));
    }

    // the page and the log reach the session's storage: the files, or the office database
    void pageLogsListsAndDeletesOnTheSessionsStorage_data() { StorageRows::bothStorages(); }
    void pageLogsListsAndDeletesOnTheSessionsStorage()
    {
        QFETCH(TestStorage::Kind, kind);
        QM_REQUIRE_STORAGE(kind);
        TestStorage storage(kind);
        QVERIFY(storage.isValid());
        DatabaseSession session;
        // This test sets no working directory. The session attached to the storage is the only
        // link to it, for the log call through tripsStore() and for the page through its
        // constructor.
        QVERIFY(storage.attach(session));
        const qint64 pdf =
            insertLogRow(storage.trips(), QStringLiteral("9f86d081"), QStringLiteral("fuel_def_only"),
                         QStringLiteral("T-100"), QStringLiteral("week1.pdf"));
        QString error;
        QVERIFY2(ImportHistoryRepository::logActivity(QStringLiteral(" Export "), QStringLiteral("trips.db"),
                                                      QStringLiteral("/b/trips_backup.db"), error,
                                                      session.tripsStore()),
                 qPrintable(error));

        ScriptedPrompts prompts;
        ImportHistoryPage page(&session);
        page.refreshHistory();
        QTableWidget* table = page.table();
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(cell(table, 0, 2), QStringLiteral("Export")); // the newest first, trimmed
        QCOMPARE(cell(table, 0, 4), QStringLiteral("/b/trips_backup.db"));
        QCOMPARE(cell(table, 1, 0), QString::number(pdf));

        // The refresh has selected row 0, the export entry, so that is the one deleted. The import
        // row must then move up to row 0.
        prompts.answer(QMessageBox::Yes);
        QTest::mouseClick(page.findChild<QPushButton*>(QStringLiteral("deleteButton")), Qt::LeftButton);
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(cell(table, 0, 0), QString::number(pdf));
        QCOMPARE(
            Fixture::scalar(storage.trips(), QStringLiteral("SELECT COUNT(*) FROM settlement_import_log"))
                .toInt(),
            1);
        // Only the confirmation was shown. A warning from the refresh or from the delete would
        // raise this count.
        QCOMPARE(prompts.prompts().size(), 1);
    }
};

// The page and its table are widgets, so the test needs a full QApplication and not the guiless
// main.
QTEST_MAIN(TestImportHistory)
#include "tst_importhistory.moc"
