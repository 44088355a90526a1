#include "data/DatabaseSchema.h"
#include "data/SqlDialect.h"
#include "data/SqlHelpers.h"

#include "support/TestStorage.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>

// The statements the repositories build from the dialect, run on both storages: each case is one the
// figures or the lists rely on, and each gives the same answer on the files and on the server.
class TestSqlDialect : public QObject
{
    Q_OBJECT

private:
    // SQLite: a column without a type, so a stored text stays text and a real stays real; the server's
    // columns have the type the program's schema gives that kind of value
    static bool makeValues(QSqlDatabase& db, const QVariantList& values, const char* serverType = "TEXT")
    {
        const QString type =
            SqlDialect::of(db).kind() == SqlDialect::Kind::Postgres ? QLatin1String(serverType) : QString();
        const QString create = QStringLiteral("CREATE TABLE IF NOT EXISTS dialect_values (id INTEGER PRIMARY "
                                              "KEY AUTOINCREMENT, v %1)")
                                   .arg(type);
        if (!Fixture::exec(db, DatabaseSchema::forStorage(db, create)))
            return false;
        for (const QVariant& value : values)
            if (!Fixture::exec(db, QStringLiteral("INSERT INTO dialect_values (v) VALUES (?)"), {value}))
                return false;
        return true;
    }
    static QStringList column(QSqlDatabase& db, const QString& sql, const QVariantList& binds = {})
    {
        QStringList texts;
        for (const QVariantList& row : Fixture::rows(db, sql, binds))
            texts << (row.at(0).isNull() ? QStringLiteral("NULL") : row.at(0).toString());
        return texts;
    }
private Q_SLOTS:
    // a file's tables may change under a connection (another program, a data-only clean-up): what was
    // seen on it is asked again, never remembered
    void aFilesDroppedTableIsNoLongerFound()
    {
        TestStorage storage(TestStorage::Kind::Sqlite);
        QVERIFY(storage.isValid());
        QSqlDatabase& db = storage.trips();
        QVERIFY(SqlHelpers::tableExists(db, QStringLiteral("settlement_import_log")));
        QSqlQuery drop(db);
        QVERIFY(drop.exec(QStringLiteral("DROP TABLE settlement_import_log")));
        QVERIFY(!SqlHelpers::seenBefore(db, QStringLiteral("settlement_import_log")));
        QVERIFY(!SqlHelpers::tableExists(db, QStringLiteral("settlement_import_log")));
    }

    // A figure summed in SQL must equal the figure read in C++: the full double survives, text digits
    // read as their number, and NULL is 0 (or stays NULL where a missing figure must show as missing).
    void numberKeepsTheStoredDouble_data()
    {
        StorageRows::addKindColumn();
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<double>("number");
        QTest::addColumn<bool>("isNull");
        const auto row = [](const char* name, const QVariant& stored, double number, bool isNull) {
            StorageRows::add(name, [&](QTestData& data) { data << stored << number << isNull; });
        };
        row("17 significant digits", QVariant(1234567.8912345678), 1234567.8912345678, false);
        row("a sum's binary tail", QVariant(0.1 + 0.2), 0.1 + 0.2, false);
        row("the smallest step above 1", QVariant(1.0000000000000002), 1.0000000000000002, false);
        row("digits stored as text", QVariant(QStringLiteral("2500.55")), 2500.55, false);
        row("integer", QVariant(qint64(9000000)), 9000000.0, false);
        row("NULL", QVariant(), 0.0, true);
    }
    void numberKeepsTheStoredDouble()
    {
        QFETCH(TestStorage::Kind, kind);
        QFETCH(QVariant, stored);
        QFETCH(double, number);
        QFETCH(bool, isNull);
        QM_REQUIRE_STORAGE(kind);
        TestStorage storage(kind);
        QVERIFY(storage.isValid());
        QSqlDatabase& db = storage.trips();
        QVERIFY(makeValues(db, {stored}, "REAL"));
        const SqlDialect dialect = SqlDialect::of(db);
        const QVariant read =
            Fixture::scalar(db, QStringLiteral("SELECT ") + dialect.number(QStringLiteral("v")) +
                                    QStringLiteral(" FROM dialect_values"));
        QCOMPARE(read.typeId(), QMetaType::Double);
        QCOMPARE(read.toDouble(), number);
        const QVariant orNull =
            Fixture::scalar(db, QStringLiteral("SELECT ") + dialect.numberOrNull(QStringLiteral("v")) +
                                    QStringLiteral(" FROM dialect_values"));
        QCOMPARE(orNull.isNull(), isNull);
        if (!isNull)
            QCOMPARE(orNull.toDouble(), number);
    }

    // A payweek read as a date by character position, as SQLite's date() reads "yyyy-MM-dd": anything
    // else is no date (NULL), so it never passes a "through this week" filter.
    void payweekAsDate_data()
    {
        StorageRows::addKindColumn();
        QTest::addColumn<QString>("payweek");
        QTest::addColumn<QString>("date");
        const auto row = [](const char* name, const char* payweek, const char* date) {
            StorageRows::add(name, [&](QTestData& data) {
                data << QString::fromLatin1(payweek) << QString::fromLatin1(date);
            });
        };
        row("canonical week", "01/05/2024", "2024-01-05");
        row("leap day", "02/29/2024", "2024-02-29");
        row("a day past the month's end stays as written", "02/31/2023", "2023-02-31");
        row("year 0000", "01/05/0000", "0000-01-05");
        row("month 13", "13/05/2024", "NULL");
        row("month 00", "00/05/2024", "NULL");
        row("day 32", "01/32/2024", "NULL");
        row("day 00", "01/00/2024", "NULL");
        row("one-digit month and day", "1/5/2024", "NULL");
        row("two-digit year", "01/05/24", "NULL");
        row("blank in the year", "01/05/ 024", "NULL");
        row("letters", "not a week", "NULL");
        row("empty", "", "NULL");
    }
    void payweekAsDate()
    {
        QFETCH(TestStorage::Kind, kind);
        QFETCH(QString, payweek);
        QFETCH(QString, date);
        QM_REQUIRE_STORAGE(kind);
        TestStorage storage(kind);
        QSqlDatabase& db = storage.trips();
        QVERIFY(makeValues(db, {payweek}));
        const QString sql = DatabaseSchema::payweekDateSql(SqlDialect::of(db), QStringLiteral("v"));
        QCOMPARE(column(db, QStringLiteral("SELECT ") + sql + QStringLiteral(" FROM dialect_values")),
                 QStringList{date});
    }

    // Weeks ordered by date across a year end (the text order would put January first), and by the start
    // screen's sort key.
    void payweeksOrderAcrossTheYearEnd_data() { StorageRows::bothStorages(); }
    void payweeksOrderAcrossTheYearEnd()
    {
        QFETCH(TestStorage::Kind, kind);
        QM_REQUIRE_STORAGE(kind);
        TestStorage storage(kind);
        QSqlDatabase& db = storage.trips();
        QVERIFY(makeValues(db, {QStringLiteral("01/05/2024"), QStringLiteral("12/29/2023"),
                                QStringLiteral("12/22/2023"), QStringLiteral("not a week")}));
        const QString date = DatabaseSchema::payweekDateSql(SqlDialect::of(db), QStringLiteral("v"));
        QCOMPARE(column(db, QStringLiteral("SELECT v FROM dialect_values WHERE ") + date +
                                QStringLiteral(" IS NOT NULL ORDER BY ") + date),
                 (QStringList{"12/22/2023", "12/29/2023", "01/05/2024"}));
        QCOMPARE(column(db, QStringLiteral("SELECT v FROM dialect_values WHERE id <= 3 ORDER BY ") +
                                DatabaseSchema::payweekSortKeySql(QStringLiteral("v")) +
                                QStringLiteral(" DESC")),
                 (QStringList{"01/05/2024", "12/29/2023", "12/22/2023"}));
    }

    // Lists of codes and names sort as the driver has always seen them: ASCII letter case ignored (and
    // only ASCII: "É" is not "é"), ties kept apart by the plain text; a backslash in a pattern is a
    // backslash, as in SQLite's LIKE.
    void noCaseOrderAndMatch_data() { StorageRows::bothStorages(); }
    void noCaseOrderAndMatch()
    {
        QFETCH(TestStorage::Kind, kind);
        QM_REQUIRE_STORAGE(kind);
        TestStorage storage(kind);
        QSqlDatabase& db = storage.trips();
        QVERIFY(makeValues(db, {QStringLiteral("b"), QStringLiteral("A"), QStringLiteral("a"),
                                QStringLiteral("C"), QStringLiteral("Emergency FUND"), QString::fromUtf8("É"),
                                QStringLiteral("10\\20")}));
        const SqlDialect dialect = SqlDialect::of(db);
        QCOMPARE(column(db, QStringLiteral("SELECT v FROM dialect_values ORDER BY ") +
                                dialect.orderNoCase(QStringLiteral("v")) + QStringLiteral(", v")),
                 (QStringList{"10\\20", "A", "a", "b", "C", "Emergency FUND", QString::fromUtf8("É")}));
        const auto matching = [&](const QString& condition, const QString& value) {
            return column(db,
                          QStringLiteral("SELECT v FROM dialect_values WHERE ") + condition +
                              QStringLiteral(" ORDER BY id"),
                          {value});
        };
        QCOMPARE(
            matching(dialect.equalsNoCase(QStringLiteral("v"), QStringLiteral("?")), QStringLiteral("B")),
            QStringList{"b"});
        QCOMPARE(
            matching(dialect.equalsNoCase(QStringLiteral("v"), QStringLiteral("?")), QString::fromUtf8("é")),
            QStringList());
        QCOMPARE(
            matching(dialect.likeNoCase(QStringLiteral("v"), QStringLiteral("?")), QStringLiteral("%fund%")),
            QStringList{"Emergency FUND"});
        QCOMPARE(
            matching(dialect.likeNoCase(QStringLiteral("v"), QStringLiteral("?")), QStringLiteral("10\\2%")),
            QStringList{"10\\20"});
    }

    void fourDigitYears_data()
    {
        StorageRows::addKindColumn();
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fourDigits");
        const auto row = [](const char* name, const char* text, bool fourDigits) {
            StorageRows::add(name, [&](QTestData& data) { data << QString::fromLatin1(text) << fourDigits; });
        };
        row("2024", "2024", true);
        row("two digits", "24", false);
        row("five digits", "20245", false);
        row("letter O for zero", "2O24", false);
        row("blank padded", " 024", false);
    }
    void fourDigitYears()
    {
        QFETCH(TestStorage::Kind, kind);
        QFETCH(QString, text);
        QFETCH(bool, fourDigits);
        QM_REQUIRE_STORAGE(kind);
        TestStorage storage(kind);
        QSqlDatabase& db = storage.trips();
        QVERIFY(makeValues(db, {text}));
        const SqlDialect dialect = SqlDialect::of(db);
        QCOMPARE(column(db, QStringLiteral("SELECT v FROM dialect_values WHERE ") +
                                dialect.isFourDigits(QStringLiteral("v"))),
                 fourDigits ? QStringList{text} : QStringList());
        // the year key's flag is a number the readers compare with 0, on both storages
        QCOMPARE(Fixture::scalar(db, QStringLiteral("SELECT COUNT(*) FROM dialect_values WHERE ") +
                                         dialect.truthAsNumber(dialect.isFourDigits(QStringLiteral("v"))) +
                                         QStringLiteral(" = 0"))
                     .toInt(),
                 fourDigits ? 0 : 1);
        QCOMPARE(column(db, QStringLiteral("SELECT ") + dialect.lastCharacters(QStringLiteral("v"), 4) +
                                QStringLiteral(" FROM dialect_values")),
                 QStringList{text.right(4)});
    }

    // An insert that meets a taken key leaves the row that was there; a plain insert gives its new id.
    void insertsGiveIdsAndSkipTakenKeys_data() { StorageRows::bothStorages(); }
    void insertsGiveIdsAndSkipTakenKeys()
    {
        QFETCH(TestStorage::Kind, kind);
        QM_REQUIRE_STORAGE(kind);
        TestStorage storage(kind);
        QSqlDatabase& db = storage.trips();
        const SqlDialect dialect = SqlDialect::of(db);
        QVERIFY(Fixture::exec(
            db, DatabaseSchema::forStorage(db, QStringLiteral("CREATE TABLE IF NOT EXISTS dialect_keys (id "
                                                              "INTEGER PRIMARY KEY AUTOINCREMENT, code TEXT "
                                                              "UNIQUE, name TEXT)"))));
        QSqlQuery insert(db);
        QVERIFY(insert.exec(QStringLiteral("INSERT INTO dialect_keys (code, name) VALUES ('A', 'first')") +
                            dialect.returningId()));
        const QVariant first = dialect.newId(insert);
        QVERIFY(first.toLongLong() > 0);
        QVERIFY(insert.exec(QStringLiteral("INSERT INTO dialect_keys (code, name) VALUES ('B', 'second')") +
                            dialect.returningId()));
        QCOMPARE(dialect.newId(insert).toLongLong(), first.toLongLong() + 1);
        QVERIFY(insert.exec(dialect.insertOrIgnorePrefix() +
                            QStringLiteral(" dialect_keys (code, name) VALUES ('A', 'again')") +
                            dialect.insertOrIgnoreSuffix()));
        QCOMPARE(column(db, QStringLiteral("SELECT name FROM dialect_keys ORDER BY id")),
                 (QStringList{"first", "second"}));
    }

    // A database with a view where a table should be: the fuel reads take the view, the table checks do
    // not; the catalog reads see the schema's own tables and columns only.
    void tablesViewsAndColumnsAreRead_data() { StorageRows::bothStorages(); }
    void tablesViewsAndColumnsAreRead()
    {
        QFETCH(TestStorage::Kind, kind);
        QM_REQUIRE_STORAGE(kind);
        TestStorage storage(kind);
        QSqlDatabase& db = storage.trips();
        QVERIFY(Fixture::exec(db, QStringLiteral("CREATE VIEW dialect_view AS SELECT 1 AS one")));
        const SqlDialect dialect = SqlDialect::of(db);
        const auto count = [&](bool withViews, const char* name) {
            return Fixture::scalar(db, dialect.countTablesNamedSql(withViews), {QString::fromLatin1(name)})
                .toInt();
        };
        QCOMPARE(count(true, "dialect_view"), 1);
        QCOMPARE(count(false, "dialect_view"), 0);
        QCOMPARE(count(false, "trips"), 1);
        QCOMPARE(count(true, "locations"), 0); // the other schema (or the other file)
        QStringList tables;
        QStringList indexes;
        QString error;
        QVERIFY2(dialect.readTableNames(db, tables, &indexes, error), qPrintable(error));
        for (const QString& table : DatabaseSchema::requiredTableNames(true))
            QVERIFY2(tables.contains(table), qPrintable(table));
        QVERIFY(!tables.contains(QStringLiteral("locations")));
        QVERIFY(indexes.contains(QStringLiteral("ix_trips_payweek_has_year")));
        QStringList columns;
        QVERIFY2(dialect.readColumnNames(db, QStringLiteral("trip_pay_items"), columns, error),
                 qPrintable(error));
        QCOMPARE(columns, (QStringList{"id", "trip_id", "name", "amount"}));
        QVERIFY(dialect.readColumnNames(db, QStringLiteral("no_such_table"), columns, error));
        QVERIFY(columns.isEmpty());
        QVERIFY(dialect.setBusyTimeout(db, 250, error));
    }

    // The created_at the writes store: "yyyy-MM-dd HH:mm:ss" in UTC, now.
    void currentTimestampIsUtcText_data() { StorageRows::bothStorages(); }
    void currentTimestampIsUtcText()
    {
        QFETCH(TestStorage::Kind, kind);
        QM_REQUIRE_STORAGE(kind);
        TestStorage storage(kind);
        QSqlDatabase& db = storage.trips();
        const QString stamp =
            Fixture::scalar(db, QStringLiteral("SELECT ") + SqlDialect::of(db).currentTimestamp()).toString();
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                     .match(stamp)
                     .hasMatch(),
                 qPrintable(stamp));
        QDateTime read = QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        read.setTimeSpec(Qt::UTC);
        QVERIFY(qAbs(read.secsTo(QDateTime::currentDateTimeUtc())) < 120);
    }
};

QTEST_GUILESS_MAIN(TestSqlDialect)
#include "tst_sqldialect.moc"
