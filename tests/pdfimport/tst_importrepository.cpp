/*
 * Runs the fuel and DEF import from a settlement text to the database: the text is parsed, the
 * parsed rows are edited to set up a case, and dryRun or apply works on the result. The outcome is
 * judged from the returned ImportResult and from direct SQL on trip_detail_items and
 * settlement_import_log. init creates new databases with two trips before a test and cleanup
 * deletes them, so tests do not see each other's rows and may expect the first history ID to be 1.
 * Many messages are compared word for word, so a wording change in ImportRepository has to be
 * repeated here.
 */
#include "pdfimport/ImportRepository.h"
#include "statements/SettlementParser.h"
#include "support/TestDatabases.h"

#include <QCryptographicHash>
#include <QSqlDatabase>
#include <QtTest>

namespace {

// Must stay equal to the settlement date in statementText, because the expected messages and log
// rows spell out the same date.
const QString kPayweek = QStringLiteral("07/04/2025");

// Five fuel or DEF lines and one LINEHAUL line, which yields no row. Tests address the rows by
// position: 0 to 2 belong to trip 1234567, 3 to 2345678 and 4 to 9999999. init inserts no trip
// 9999999, so an unedited statement has four writable rows and one to skip. Reordering these lines
// breaks the indexes used below.
QString statementText()
{
    return QStringLiteral("TRUCK NO: 4821\nSETTLEMENT DATE: 07/04/2025\n"
                          "06/30 TRUCK FUEL 1234567 150.5 GALS 586.80 (12.30) 574.50\n"
                          "07/01 REEFER FUEL 1234567 40.0 GAL 150.00\n07/01 DEF 1234567 10 GAL 35.00\n"
                          "07/02 TRUCK FUEL 2345678 120.0 GALS 480.00 (9.60) 470.40\n"
                          "07/02 DEF 9999999 8 GAL 28.00\nLINEHAUL 1234567 1500.00\n");
}

// Equal arguments give equal content, which the duplicate tests rely on. Passing another path or
// text changes one part of the statement's identity while its fuel lines stay the same.
SettlementParseResult statement(const QString& pdfPath = QStringLiteral("/statements/week27.pdf"),
                                const QString& text = statementText())
{
    return SettlementParser::parseFuelDefOnly(pdfPath, text, {text});
}

// Builds a row without the parser, so the exact input of a fingerprint or payload is known. The
// cost also goes into amount, so such a row carries one figure in both fields, unlike a parsed
// discounted row, where amount is the net.
ReviewRow row(const QString& trip, const QString& description, double cost, double discount, double gallons)
{
    ReviewRow r;
    r.dataset = QStringLiteral("Deduction Fuel");
    r.route = QStringLiteral("fuel_detail");
    r.trip_no = trip;
    r.description = description;
    r.amount = cost;
    r.cost = cost;
    r.discount = discount;
    r.gallons = gallons;
    return r;
}

// Ending shared by the refusals for same content, same PDF name and same review rows. The refusal
// for rows that are already stored does not carry it. The leading space joins it to the sentence
// before.
QString wayOut(const QString& id)
{
    return QStringLiteral(
               " If the fuel rows of that import are no longer in the trips, delete history ID %1 on the "
               "Database Activity History page, then scan and apply again.")
        .arg(id);
}

// Lowercase hex, the form in which the signature and source hash are compared. The signature is
// also hashed again as text, so the letter case matters there.
QString sha256(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace

// QtTest runs the private slots as tests, except init and cleanup, which it calls around each test
// and each data row. A slot ending in _data supplies the rows for the slot of the same name
// without that ending.
class TestImportRepository : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void fingerprints();
    void tripLookupTrimsButKeepsCase();
    void blockedBeforeAnyWrite_data();
    void blockedBeforeAnyWrite();
    void dryRunReportsAndWritesNothing();
    void applyWritesRowsAndOneLogRow();
    void storedJsonIsCompactAndSorted();
    void forcedFailureLeavesNothing_data();
    void forcedFailureLeavesNothing();
    void duplicateRules();
    void sameStatementHoweverItComes_data();
    void sameStatementHoweverItComes();
    void partlyStoredStatementNamesTheStoredRows();
    void allRowsSkippedWritesNothing();
    void unsupportedRouteIsSkipped();

private:
    // The table name is joined into the SQL, so pass only fixed names, as the tests here do.
    // Reading through the fixture's own connection shows what the tables hold after the import has
    // returned.
    qint64 count(const QString& table)
    {
        return Fixture::scalar(m_db->trips(), "SELECT COUNT(*) FROM " + table).toLongLong();
    }

    TestDatabases* m_db = nullptr;
    // Makes the databases' directory the current one, which is how ImportRepository finds
    // trips.db. The "no trips.db" case covers this by switching to an empty directory.
    WorkingDirectory* m_cwd = nullptr;
    // Row ids of trips 1234567 and 2345678, kept to check which trip a detail row was attached to.
    qint64 m_trip1 = 0;
    qint64 m_trip2 = 0;
};

// The databases come first because the working directory is taken from them. Trip 9999999 is left
// out on purpose: the skip counts and the "Missing trip" lines depend on its absence.
void TestImportRepository::init()
{
    m_db = new TestDatabases;
    QVERIFY(m_db->isValid());
    m_cwd = new WorkingDirectory(m_db->dir());
    m_trip1 = Fixture::insertTrip(m_db->trips(), QStringLiteral("1234567"), kPayweek);
    m_trip2 = Fixture::insertTrip(m_db->trips(), QStringLiteral("2345678"), kPayweek);
}

void TestImportRepository::cleanup()
{
    // Both named connections must be gone after every test, including those where the import was
    // refused or failed. A connection left registered under a fixed name would be met again by the
    // next import in this process.
    QVERIFY(!QSqlDatabase::contains(ImportRepository::kPreviewConnection));
    QVERIFY(!QSqlDatabase::contains(ImportRepository::kApplyConnection));
    // Reverse order of creation: the working directory points into the databases' directory, so it
    // is released before that directory's owner.
    delete m_cwd;
    m_cwd = nullptr;
    delete m_db;
    m_db = nullptr;
}

// Pins the exact bytes behind both fingerprints. Source hashes are stored in the import log and
// compared with later imports, so a change in trimming, letter case, decimals or separators would
// stop old imports from being recognised.
void TestImportRepository::fingerprints()
{
    SettlementParseResult a;
    a.payweek = QStringLiteral(" 07/04/2025 ");
    a.truckNumber = QStringLiteral("4821 ");
    a.rawText = QStringLiteral("  raw text\n");
    a.addRow(row(QStringLiteral(" abc1 "), QStringLiteral("Truck Fuel"), 574.5, -12.3, 150.5));
    a.addRow(row(QStringLiteral("2345678"), QStringLiteral("Def"), 35, 0, 10));
    // The line starts with 1 for an enabled row. Text is trimmed, the trip number goes to upper
    // case, and dataset and description go to lower case. Money gets two decimals and gallons
    // three, so 574.5 becomes 574.50 and 150.5 becomes 150.500.
    QCOMPARE(ImportRepository::rowLine(a.rows.at(0)),
             QStringLiteral("1|deduction fuel|ABC1|truck fuel|fuel_detail|574.50|574.50|-12.30|150.500"));

    // Payweek, truck and row lines are joined by newlines with none at the end. The row lines are
    // sorted as text, so trip 2345678 comes before ABC1 although it was added second.
    const QByteArray signatureBytes =
        "07/04/2025\n4821\n"
        "1|deduction fuel|2345678|def|fuel_detail|35.00|35.00|0.00|10.000\n"
        "1|deduction fuel|ABC1|truck fuel|fuel_detail|574.50|574.50|-12.30|150.500";
    const QString signature = ImportRepository::reviewSignature(a);
    QCOMPARE(signature, sha256(signatureBytes));
    QCOMPARE(
        ImportRepository::sourceHash(a),
        sha256("07/04/2025\n---TRUCK---\n4821\n---RAW---\nraw text\n---REVIEW---\n" + signature.toLatin1()));

    // order, disabled rows and raw text do not change the signature; the raw text changes the source hash
    SettlementParseResult b = a;
    std::swap(b.rows[0], b.rows[1]);
    ReviewRow disabled = row(QStringLiteral("1"), QStringLiteral("Def"), 1, 0, 0);
    disabled.enabled = false;
    b.addRow(disabled);
    b.rawText = QStringLiteral("other text");
    QCOMPARE(ImportRepository::reviewSignature(b), signature);
    QVERIFY(ImportRepository::sourceHash(b) != ImportRepository::sourceHash(a));
    // After the swap, row 0 is the Def row. Only cost moves, from 35 to 35.01, while amount stays
    // 35, so cost counts in the signature by itself.
    b.rows[0].cost = 35.01;
    QVERIFY(ImportRepository::reviewSignature(b) != signature);
}

// Trimming works on both sides: the stored " ABC-9 " is found as "ABC-9", and the searched "
// 1234567  " finds the stored number. Letter case must match, a leading part such as 123456 is no
// match, and 0 means not found.
void TestImportRepository::tripLookupTrimsButKeepsCase()
{
    Fixture::insertTrip(m_db->trips(), QStringLiteral(" ABC-9 "), kPayweek);
    QCOMPARE(ImportRepository::tripIdForTripNumber(m_db->trips(), QStringLiteral(" 1234567  ")),
             int(m_trip1));
    QVERIFY(ImportRepository::tripIdForTripNumber(m_db->trips(), QStringLiteral("ABC-9")) > 0);
    QCOMPARE(ImportRepository::tripIdForTripNumber(m_db->trips(), QStringLiteral("abc-9")), 0);
    QCOMPARE(ImportRepository::tripIdForTripNumber(m_db->trips(), QStringLiteral("123456")), 0);
}

// The first column is a key that the test body turns into one change to a good statement. The two
// message columns differ only in their opening words, so preview and apply must refuse for the
// same reason.
void TestImportRepository::blockedBeforeAnyWrite_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("dryRunMessage");
    QTest::addColumn<QString>("applyMessage");
    QTest::newRow("blank payweek") << "payweek"
                                   << "Dry-run blocked: parsed payweek is blank."
                                   << "Import blocked: parsed payweek is blank.";
    QTest::newRow("payweek that is no date") << "nodate"
                                             << "Dry-run blocked: parsed payweek '18/26/2012' is not a date."
                                             << "Import blocked: parsed payweek '18/26/2012' is not a date.";
    QTest::newRow("every row disabled") << "disable"
                                        << "Dry-run blocked: no enabled review rows."
                                        << "Import blocked: no enabled review rows.";
    QTest::newRow("no rows") << "norows"
                             << "Dry-run blocked: no enabled review rows."
                             << "Import blocked: no enabled review rows.";
    QTest::newRow("no trips.db") << "nodb"
                                 << "Dry-run blocked: trips.db was not found near the application."
                                 << "Import blocked: trips.db was not found near the application.";
}

void TestImportRepository::blockedBeforeAnyWrite()
{
    QFETCH(QString, change);
    QFETCH(QString, dryRunMessage);
    QFETCH(QString, applyMessage);
    SettlementParseResult parsed = statement();
    if (change == QLatin1String("payweek"))
        parsed.payweek = QStringLiteral("   ");
    if (change == QLatin1String("nodate"))
        parsed.payweek = QStringLiteral("18/26/2012"); // what a yy/MM/dd reading makes of 12/18/26
    if (change == QLatin1String("disable"))
        for (ReviewRow& r : parsed.rows)
            r.enabled = false;
    if (change == QLatin1String("norows"))
        parsed.rows.clear();
    QTemporaryDir elsewhere;
    // Declared after the temporary directory so that it is destroyed first, also when a failed
    // check returns early.
    std::unique_ptr<WorkingDirectory> away;
    if (change == QLatin1String("nodb"))
        away = std::make_unique<WorkingDirectory>(elsewhere.path());

    const ImportResult preview = ImportRepository::dryRun(parsed);
    QVERIFY(!preview.ok);
    QCOMPARE(preview.message, dryRunMessage);
    // A refusal puts its message into the report as the only line, so the report is not empty and
    // carries no partial counts.
    QCOMPARE(preview.lines, QStringList{dryRunMessage});
    const ImportResult applied = ImportRepository::apply(parsed);
    QVERIFY(!applied.ok);
    QCOMPARE(applied.message, applyMessage);
    QCOMPARE(applied.lines, QStringList{applyMessage});
    QCOMPARE(applied.historyId, 0);
    away.reset();
    QCOMPARE(count(QStringLiteral("trip_detail_items")), 0);
    QCOMPARE(count(QStringLiteral("settlement_import_log")), 0);
}

// Covers three reasons for a skip in one preview: row 1 is disabled, row 2 names an unknown trip
// and row 4 names 9999999. Rows 0 and 3 remain, hence 2 to insert and 5 - 2 = 3 to skip.
void TestImportRepository::dryRunReportsAndWritesNothing()
{
    SettlementParseResult parsed = statement();
    QCOMPARE(parsed.rows.size(), 5);
    parsed.rows[1].enabled = false;
    parsed.rows[2].description = QStringLiteral("  ");
    parsed.rows[2].trip_no = QStringLiteral(" 5555555 ");

    const ImportResult result = ImportRepository::dryRun(parsed);
    QVERIFY(result.ok);
    QCOMPARE(result.fuelDetailRows, 2);
    QCOMPARE(result.skippedRows, 3);
    QCOMPARE(result.historyId, 0);
    // Enabled rows are counted before trips are looked up: 5 rows less the disabled one give 4,
    // although only 2 of them could be written.
    const QString message =
        QStringLiteral("Fuel/DEF dry-run preview passed. No database rows were written. Enabled rows: 4.");
    QCOMPARE(result.message, message);
    // The row with the blank description is listed as "Imported Item" and its trip number without
    // the spaces. The disabled row counts as skipped but is not listed, since its trip exists.
    QCOMPARE(
        result.lines,
        QStringList({message, QStringLiteral("Database: ") + m_db->tripsPath(),
                     QStringLiteral("Payweek: 07/04/2025"), QStringLiteral("Truck: 4821"),
                     QStringLiteral("Only fuel and DEF rows are written: pay, expenses and the other lines "
                                    "of the statement are left alone."),
                     QStringLiteral("Would insert Fuel/DEF detail rows: 2"),
                     QStringLiteral("Would skip rows: 3"), QString(),
                     QStringLiteral("Rows that would be skipped because trip numbers were not found:"),
                     QStringLiteral("Missing trip '5555555': Imported Item"),
                     QStringLiteral("Missing trip '9999999': Def")}));
    // the fingerprints go to the activity record, not into the report
    QCOMPARE(result.sourceHash, ImportRepository::sourceHash(parsed));
    QCOMPARE(result.reviewSignature, ImportRepository::reviewSignature(parsed));
    // Only trips that would receive rows are named, once each, so 5555555 and 9999999 do not
    // appear.
    QCOMPARE(result.tripNumbers, QStringList({QStringLiteral("1234567"), QStringLiteral("2345678")}));
    QCOMPARE(count(QStringLiteral("trip_detail_items")), 0);
    QCOMPARE(count(QStringLiteral("settlement_import_log")), 0);
}

void TestImportRepository::applyWritesRowsAndOneLogRow()
{
    const SettlementParseResult parsed = statement();
    const ImportResult result = ImportRepository::apply(parsed);
    QVERIFY2(result.ok, qPrintable(result.lines.join('\n')));
    QCOMPARE(result.fuelDetailRows, 4);
    QCOMPARE(result.skippedRows, 1);
    QVERIFY(result.historyId > 0);
    QCOMPARE(result.message,
             QStringLiteral("Fuel/DEF import applied safely. History ID: %1").arg(result.historyId));
    // Skip notes come before the summary because they are collected while the rows are processed.
    // The trip count is 2 because the four rows fall on trips 1234567 and 2345678.
    QCOMPARE(
        result.lines,
        QStringList({QStringLiteral("Skipped row for missing trip '9999999': Def"), result.message,
                     QStringLiteral("Only fuel and DEF rows were written: pay, expenses and the other lines "
                                    "of the statement were left alone."),
                     QStringLiteral("Fuel/DEF detail rows: 4"), QStringLiteral("Skipped rows: 1"),
                     QStringLiteral("Trips whose fuel cost items and totals were updated: 2")}));

    // The time of creation cannot be known in advance, so the query only asks whether it is
    // filled, which SQLite answers with 1. Ordering by id shows that rows are inserted in
    // statement order.
    const QList<QVariantList> items = Fixture::rows(
        m_db->trips(), QStringLiteral("SELECT trip_id, group_name, item_type, cost, discount, gallons, "
                                      "created_at <> '' FROM trip_detail_items ORDER BY id"));
    QCOMPARE(items.size(), 4);
    // "586.80 (12.30) 574.50": cost before the discount, the discount, and 574.50 net
    QCOMPARE(items.at(0), QVariantList({m_trip1, "fuel", "Truck Fuel", 586.8, 12.3, 150.5, 1}));
    QCOMPARE(items.at(1), QVariantList({m_trip1, "fuel", "Reefer Fuel", 150.0, 0.0, 40.0, 1}));
    QCOMPARE(items.at(2), QVariantList({m_trip1, "fuel", "Def", 35.0, 0.0, 10.0, 1}));
    QCOMPARE(items.at(3), QVariantList({m_trip2, "fuel", "Truck Fuel", 480.0, 9.6, 120.0, 1}));

    const QList<QVariantList> log = Fixture::rows(
        m_db->trips(), QStringLiteral("SELECT id, truck_number, payweek, pdf_name, source_hash, import_mode, "
                                      "counts_json FROM settlement_import_log"));
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.at(0), QVariantList({result.historyId, "4821", "07/04/2025", "week27.pdf",
                                      ImportRepository::sourceHash(parsed), "fuel_def_only",
                                      "{\"fuel_detail\":4,\"skipped\":1}"}));
}

// The payload is compared as text, so key order, spacing and number format all matter: keys are
// alphabetical and whole amounts print as 35, not 35.0. The three rows are one writable, one
// disabled and one for an unknown trip.
void TestImportRepository::storedJsonIsCompactAndSorted()
{
    SettlementParseResult parsed;
    parsed.pdfPath = QStringLiteral("/in/wk 27.pdf");
    parsed.truckNumber = QStringLiteral(" 4821");
    parsed.payweek = kPayweek;
    parsed.rawText = QStringLiteral("raw");
    parsed.addRow(row(QStringLiteral("1234567"), QStringLiteral("Truck Fuel"), 574.5, -12.3, 150.5));
    ReviewRow off = row(QStringLiteral("1234567"), QStringLiteral("Def"), 9, 0, 1);
    off.enabled = false;
    parsed.addRow(off);
    ReviewRow missing = row(QStringLiteral("777"), QStringLiteral("Def"), 35, 0, 10);
    missing.dataset = QStringLiteral("Manual Fuel");
    parsed.addRow(missing);

    const ImportResult result = ImportRepository::apply(parsed);
    QVERIFY(result.ok);
    const QString hash = ImportRepository::sourceHash(parsed);
    const QString signature = ImportRepository::reviewSignature(parsed);
    // The payload records the review as it was given: it lists both enabled rows, including the
    // one whose trip is unknown, and keeps the space in " 4821". The truck_number column, checked
    // below, holds the trimmed value.
    const QString expectedPayload =
        QStringLiteral(
            "{\"enabled_row_count\":2,\"enabled_rows\":["
            "{\"amount\":574.5,\"cost\":574.5,\"dataset\":\"Deduction Fuel\",\"description\":\"Truck Fuel\","
            "\"discount\":-12.3,\"gallons\":150.5,\"route\":\"fuel_detail\",\"trip_no\":\"1234567\"},"
            "{\"amount\":35,\"cost\":35,\"dataset\":\"Manual Fuel\",\"description\":\"Def\","
            "\"discount\":0,\"gallons\":10,\"route\":\"fuel_detail\",\"trip_no\":\"777\"}],"
            "\"import_scope\":\"fuel_def_only\",\"payweek\":\"07/04/2025\",\"pdf_name\":\"wk 27.pdf\","
            "\"pdf_path\":\"/in/wk 27.pdf\",\"review_row_count\":3,\"review_signature\":\"") +
        signature + QStringLiteral("\",\"source_hash\":\"") + hash +
        QStringLiteral("\",\"truck_number\":\" 4821\"}");
    const QList<QVariantList> log = Fixture::rows(
        m_db->trips(),
        QStringLiteral("SELECT truck_number, counts_json, payload_json FROM settlement_import_log"));
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.at(0).at(0).toString(), QStringLiteral("4821"));
    // Counts what happened rather than what was enabled: one row written, and two skipped, the
    // disabled one and the one for trip 777.
    QCOMPARE(log.at(0).at(1).toString(), QStringLiteral("{\"fuel_detail\":1,\"skipped\":2}"));
    QCOMPARE(log.at(0).at(2).toString(), expectedPayload);
}

// The trigger column holds any SQL that makes a later insert fail, including dropping a column.
// rowsReached is the number of detail rows inserted before the failure: 2 when the first Def row,
// third in the statement, is refused, and 4 when only the log row fails.
void TestImportRepository::forcedFailureLeavesNothing_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("messageStart");
    QTest::addColumn<int>("rowsReached");
    QTest::newRow("third detail row fails")
        << "CREATE TRIGGER no_def BEFORE INSERT ON trip_detail_items WHEN NEW.item_type = 'Def' "
           "BEGIN SELECT RAISE(ABORT, 'def rows refused'); END"
        << "Import failed inserting fuel detail: def rows refused" << 2;
    QTest::newRow("log row fails") << "CREATE TRIGGER no_log BEFORE INSERT ON settlement_import_log "
                                      "BEGIN SELECT RAISE(ABORT, 'log refused'); END"
                                   << "Import failed writing import log: log refused" << 4;
    // an older file whose tables lack a column: the driver's reason, not a parameter count, is shown
    QTest::newRow("detail table without discount")
        << "ALTER TABLE trip_detail_items DROP COLUMN discount"
        << "Import failed inserting fuel detail: table trip_detail_items has no column named discount" << 0;
    QTest::newRow("log table without counts_json")
        << "ALTER TABLE settlement_import_log DROP COLUMN counts_json"
        << "Import failed writing import log: table settlement_import_log has no column named counts_json"
        << 4;
}

void TestImportRepository::forcedFailureLeavesNothing()
{
    QFETCH(QString, trigger);
    QFETCH(QString, messageStart);
    QFETCH(int, rowsReached);
    QVERIFY(Fixture::exec(m_db->trips(), trigger));
    const ImportResult result = ImportRepository::apply(statement());
    QVERIFY(!result.ok);
    QVERIFY2(result.message.startsWith(messageStart), qPrintable(result.message));
    QCOMPARE(result.lines.last(), result.message);
    // The result still reports the rows inserted before the failure, although the tables are empty
    // again. ABORT undoes only the failing statement, so the earlier inserts vanish only because
    // apply keeps detail rows and log row in one transaction and rolls it back.
    QCOMPARE(result.fuelDetailRows, rowsReached);
    QCOMPARE(result.historyId, 0);
    QCOMPARE(count(QStringLiteral("trip_detail_items")), 0);
    QCOMPARE(count(QStringLiteral("settlement_import_log")), 0);
}

// Walks through the duplicate rules against one stored import. Each step changes just enough to
// get past the rule before it, so the order of the steps matters. The fixed wording tells which
// rule refused.
void TestImportRepository::duplicateRules()
{
    const SettlementParseResult first = statement();
    const ImportResult applied = ImportRepository::apply(first);
    QVERIFY(applied.ok);
    // Read back from the log because the refusals quote the stored time exactly.
    const QString createdAt =
        Fixture::scalar(m_db->trips(), QStringLiteral("SELECT created_at FROM settlement_import_log"))
            .toString();
    const QString id = QString::number(applied.historyId);

    // rule 1: the very same review
    const QString rule1 =
        QStringLiteral("Duplicate blocked: matching source content was already imported as history "
                       "ID %1 on %2 (payweek 07/04/2025, PDF week27.pdf).")
            .arg(id, createdAt) +
        wayOut(id);
    ImportResult again = ImportRepository::apply(first);
    QVERIFY(!again.ok);
    QCOMPARE(again.message, rule1);
    QCOMPARE(again.lines, QStringList{rule1});
    // A duplicate gives the preview the same text as apply, without the "Dry-run blocked" opening
    // of the earlier checks.
    QCOMPARE(ImportRepository::dryRun(first).message, rule1);

    // rule 2: a changed text under the same name and payweek
    const SettlementParseResult rescanned =
        statement(first.pdfPath, statementText() + QStringLiteral("FOOTER\n"));
    again = ImportRepository::apply(rescanned);
    QCOMPARE(again.message,
             QStringLiteral("Duplicate blocked: PDF name 'week27.pdf' was already imported for payweek "
                            "07/04/2025 as history ID %1 on %2.")
                     .arg(id, createdAt) +
                 wayOut(id));

    // rule 3: the same rows from another file
    SettlementParseResult copy =
        statement(QStringLiteral("/other/copy.pdf"), statementText() + QStringLiteral("X\n"));
    again = ImportRepository::apply(copy);
    QCOMPARE(again.message,
             QStringLiteral("Duplicate blocked: matching review rows were already imported for truck "
                            "4821 / payweek 07/04/2025 as history ID %1 on %2 (PDF week27.pdf).")
                     .arg(id, createdAt) +
                 wayOut(id));
    QCOMPARE(count(QStringLiteral("trip_detail_items")), 4);

    // leaving out the row of a trip that is not stored changes the signature, not the purchases
    copy.rows[4].enabled = false;
    again = ImportRepository::apply(copy);
    QCOMPARE(
        again.message,
        QStringLiteral("Duplicate blocked: every fuel row of this statement is already stored for truck 4821 "
                       "/ payweek 07/04/2025, imported as history ID %1 on %2 (PDF week27.pdf). Applying it "
                       "again would count the fuel twice.")
            .arg(id, createdAt));

    // one purchase that differs by a cent is new: the statement goes through
    copy.rows[3].amount += 0.01;
    // Amount and cost rise together, so the net of this purchase goes from 470.40 to 470.41. The
    // rule needs every writable row to be stored, so one new row lets the whole statement through,
    // and all four rows are written, including the three that match.
    copy.rows[3].cost += 0.01;
    again = ImportRepository::apply(copy);
    QVERIFY2(again.ok, qPrintable(again.message));
    QCOMPARE(again.fuelDetailRows, 4);
    QCOMPARE(count(QStringLiteral("settlement_import_log")), 2);
}

// The refusal column shows which rule is expected to catch the variant. No path ends in
// week27.pdf, so the name rule is not the one to answer. An empty rawText keeps the original text,
// and the renamed copy then has the same source hash because the path is not part of it.
void TestImportRepository::sameStatementHoweverItComes_data()
{
    QTest::addColumn<QString>("pdfPath");
    QTest::addColumn<QString>("rawText");
    QTest::addColumn<bool>("asScanned");       // cost read as the net, source lines as OCR gives them
    QTest::addColumn<bool>("missingTripRead"); // the row of the trip that is not stored
    QTest::addColumn<QString>("refusal");
    QTest::newRow("scan of the text PDF")
        << "/scans/week27 scan.pdf"
        << "TRUCK N0: 4821 0CR text" << true << true << "Duplicate blocked: every fuel row";
    QTest::newRow("scan that missed a row") << "/scans/IMG_0042.pdf"
                                            << "ocr" << true << false << "Duplicate blocked: every fuel row";
    QTest::newRow("renamed copy") << "/downloads/week27 (1).pdf"
                                  << "" << false << true << "Duplicate blocked: matching source content";
    QTest::newRow("re-made by another producer")
        << "/print/settlement.pdf"
        << "re-made text" << false << true << "Duplicate blocked: matching review rows";
    QTest::newRow("re-made and read apart")
        << "/print/settlement.pdf"
        << "re-made text" << true << true << "Duplicate blocked: every fuel row";
}

// The same statement differs in its bytes, name, text and source lines however it comes; its purchases
// do not, and they are refused once stored.
void TestImportRepository::sameStatementHoweverItComes()
{
    QFETCH(QString, pdfPath);
    QFETCH(QString, rawText);
    QFETCH(bool, asScanned);
    QFETCH(bool, missingTripRead);
    QFETCH(QString, refusal);
    const SettlementParseResult first = statement();
    QVERIFY(ImportRepository::apply(first).ok);
    const qint64 stored = count(QStringLiteral("trip_detail_items"));

    SettlementParseResult again = first;
    again.pdfPath = pdfPath;
    if (!rawText.isEmpty())
        again.rawText = rawText;
    // Cost becomes the net and the discount 0, so row 0 reads 574.50 and 0 where 586.80 and 12.30
    // are stored. 586.80 - 12.30 = 574.50, so the purchase still matches by its net, while cost,
    // discount and dataset all change the signature.
    if (asScanned) {
        for (ReviewRow& r : again.rows) {
            r.cost = r.amount;
            r.discount = 0;
            r.dataset = QStringLiteral("Manual Fuel");
            r.source_line = QStringLiteral("0CR ") + r.source_line;
        }
        // The order of the rows must not matter when they are matched with the stored ones.
        std::reverse(again.rows.begin(), again.rows.end());
    }
    if (!missingTripRead)
        again.rows.removeIf([](const ReviewRow& r) { return r.trip_no == QLatin1String("9999999"); });

    // Both calls finish before the first check runs, the preview first. ID 1 can be expected
    // because init created new databases and only one import was applied.
    for (const ImportResult& result : {ImportRepository::dryRun(again), ImportRepository::apply(again)}) {
        QVERIFY(!result.ok);
        QVERIFY2(result.message.startsWith(refusal), qPrintable(result.message));
        QVERIFY(result.message.contains(QStringLiteral("history ID 1 on ")));
    }
    QCOMPARE(count(QStringLiteral("trip_detail_items")), stored);
    QCOMPARE(count(QStringLiteral("settlement_import_log")), 1);
}

// The first import leaves out rows 1 and 3, and row 4 has no stored trip, so only rows 0 and 2 are
// written. Row ids count from 1, which is why the full statement reports 1 and 3.
void TestImportRepository::partlyStoredStatementNamesTheStoredRows()
{
    SettlementParseResult first = statement();
    first.rows[1].enabled = false; // the reefer row waits for a later import
    first.rows[3].enabled = false;
    QVERIFY(ImportRepository::apply(first).ok);

    SettlementParseResult whole = statement(QStringLiteral("/scans/week27 scan.pdf"));
    whole.rawText = QStringLiteral("scan");
    StoredRows stored = ImportRepository::alreadyStored(whole);
    QCOMPARE(stored.rowIds, QList<int>({1, 3}));
    // Rows whose trip exists, stored or not: five less the one for 9999999. Comparing this with
    // the number of rowIds tells a partly stored statement from a fully stored one.
    QCOMPARE(stored.writableRows, 4);
    QCOMPARE(stored.historyId, 1);
    QCOMPARE(stored.pdfName, QStringLiteral("week27.pdf"));

    // the same purchase twice on one statement is stored once: only one of the two is named
    whole.addRow(whole.rows.at(0));
    QCOMPARE(ImportRepository::alreadyStored(whole).rowIds, QList<int>({1, 3}));

    // fuel deleted from the trip is no longer stored, whatever the log says
    QVERIFY(Fixture::exec(m_db->trips(),
                          QStringLiteral("DELETE FROM trip_detail_items WHERE item_type = 'Def'")));
    QCOMPARE(ImportRepository::alreadyStored(whole).rowIds, QList<int>({1}));
}

// An import that would write no detail row fails instead of leaving a log row. Such a log row
// would make a later attempt look like a duplicate once the trips have been added.
void TestImportRepository::allRowsSkippedWritesNothing()
{
    SettlementParseResult parsed = statement();
    for (ReviewRow& r : parsed.rows)
        r.trip_no = QStringLiteral("0000000");
    const ImportResult result = ImportRepository::apply(parsed);
    QVERIFY(!result.ok);
    QCOMPARE(result.fuelDetailRows, 0);
    QCOMPARE(result.skippedRows, 5);
    QCOMPARE(result.lines.first(), QStringLiteral("Skipped row for missing trip '0000000': Truck Fuel"));
    QCOMPARE(result.lines.last(), result.message);
    QCOMPARE(count(QStringLiteral("settlement_import_log")), 0);
    QCOMPARE(count(QStringLiteral("trip_detail_items")), 0);
}

// The route must equal fuel_detail in letter case too, so "Fuel_Detail" is refused like a foreign
// route. Rows 0 and 1 fall out by route and row 4 by its trip, which leaves 2 written and 3
// skipped.
void TestImportRepository::unsupportedRouteIsSkipped()
{
    SettlementParseResult parsed = statement();
    parsed.rows[0].route = QStringLiteral("Fuel_Detail");
    parsed.rows[1].route = QStringLiteral("trip_expense");
    const ImportResult preview = ImportRepository::dryRun(parsed);
    QVERIFY(preview.ok);
    // The route section closes the preview, so its four lines are taken from the end: a blank
    // line, the heading and the two routes. In apply the same rows give the first two lines,
    // because they are the first rows processed.
    QCOMPARE(preview.lines.mid(preview.lines.size() - 4),
             QStringList({QString(), QStringLiteral("Unsupported routes that would be skipped:"),
                          QStringLiteral("Fuel_Detail"), QStringLiteral("trip_expense")}));
    QCOMPARE(preview.fuelDetailRows, 2);

    const ImportResult applied = ImportRepository::apply(parsed);
    QVERIFY(applied.ok);
    QCOMPARE(applied.lines.mid(0, 2),
             QStringList({QStringLiteral("Skipped non-fuel route in Fuel/DEF-only mode: Fuel_Detail"),
                          QStringLiteral("Skipped non-fuel route in Fuel/DEF-only mode: trip_expense")}));
    QCOMPARE(applied.fuelDetailRows, 2);
    QCOMPARE(applied.skippedRows, 3);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file has to be included
// after the class, because the class is declared in this source file and the generated code needs
// its full definition.
QTEST_GUILESS_MAIN(TestImportRepository)
#include "tst_importrepository.moc"
