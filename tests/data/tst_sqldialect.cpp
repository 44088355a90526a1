#include "data/DatabaseSchema.h"
#include "data/SqlDialect.h"

#include "support/TestDatabases.h"

#include <QSqlQuery>
#include <QTest>

// The statements the repositories build from the dialect, run on a real file: each case is one the
// figures or the lists rely on.
class TestSqlDialect : public QObject
{
    Q_OBJECT

private:
    // a table whose column has no type, so a stored text stays text and a real stays real
    static bool makeValues(QSqlDatabase& db, const QVariantList& values)
    {
        if (!Fixture::exec(db, QStringLiteral("CREATE TABLE dialect_values (id INTEGER PRIMARY KEY, v)")))
            return false;
        for (const QVariant& value : values)
            if (!Fixture::exec(db, QStringLiteral("INSERT INTO dialect_values (v) VALUES (?)"), {value}))
                return false;
        return true;
    }
    static QStringList column(QSqlDatabase& db, const QString& sql)
    {
        QStringList texts;
        for (const QVariantList& row : Fixture::rows(db, sql))
            texts << (row.at(0).isNull() ? QStringLiteral("NULL") : row.at(0).toString());
        return texts;
    }

private Q_SLOTS:
    // A figure summed in SQL must equal the figure read in C++: the full double survives, text digits
    // read as their number, and NULL is 0 (or stays NULL where a missing figure must show as missing).
    void numberKeepsTheStoredDouble_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<double>("number");
        QTest::addColumn<bool>("isNull");
        QTest::newRow("17 significant digits") << QVariant(1234567.8912345678) << 1234567.8912345678 << false;
        QTest::newRow("a sum's binary tail") << QVariant(0.1 + 0.2) << 0.1 + 0.2 << false;
        QTest::newRow("digits stored as text") << QVariant(QStringLiteral("2500.55")) << 2500.55 << false;
        QTest::newRow("integer") << QVariant(qint64(9000000)) << 9000000.0 << false;
        QTest::newRow("NULL") << QVariant() << 0.0 << true;
    }
    void numberKeepsTheStoredDouble()
    {
        QFETCH(QVariant, stored);
        QFETCH(double, number);
        QFETCH(bool, isNull);
        TestDatabases files;
        QSqlDatabase& db = files.trips();
        QVERIFY(makeValues(db, {stored}));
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

    // The payweek as a date orders weeks across a year end (the text order would put January first), and
    // a text that is no date gives NULL, so it never passes a "through this week" filter.
    void payweekDateOrdersAcrossTheYearEnd()
    {
        TestDatabases files;
        QSqlDatabase& db = files.trips();
        QVERIFY(makeValues(db, {QStringLiteral("01/05/2024"), QStringLiteral("12/29/2023"),
                                QStringLiteral("12/22/2023"), QStringLiteral("13/40/2024"),
                                QStringLiteral("not a week")}));
        const QString date = DatabaseSchema::payweekDateSql(SqlDialect::of(db), QStringLiteral("v"));
        QCOMPARE(
            column(db, QStringLiteral("SELECT ") + date + QStringLiteral(" FROM dialect_values ORDER BY id")),
            (QStringList{"2024-01-05", "2023-12-29", "2023-12-22", "NULL", "NULL"}));
        QCOMPARE(column(db, QStringLiteral("SELECT v FROM dialect_values WHERE ") + date +
                                QStringLiteral(" IS NOT NULL ORDER BY ") + date),
                 (QStringList{"12/22/2023", "12/29/2023", "01/05/2024"}));
        // the start screen's sort key: the newest canonical week first
        QCOMPARE(column(db, QStringLiteral("SELECT v FROM dialect_values WHERE id <= 3 ORDER BY ") +
                                DatabaseSchema::payweekSortKeySql(QStringLiteral("v")) +
                                QStringLiteral(" DESC")),
                 (QStringList{"01/05/2024", "12/29/2023", "12/22/2023"}));
    }

    // Lists of codes and names sort as the driver has always seen them: letter case ignored, ties kept
    // apart by the plain text.
    void noCaseOrderAndMatch()
    {
        TestDatabases files;
        QSqlDatabase& db = files.trips();
        QVERIFY(makeValues(db, {QStringLiteral("b"), QStringLiteral("A"), QStringLiteral("a"),
                                QStringLiteral("C"), QStringLiteral("Emergency FUND")}));
        const SqlDialect dialect = SqlDialect::of(db);
        QCOMPARE(column(db, QStringLiteral("SELECT v FROM dialect_values ORDER BY ") +
                                dialect.orderNoCase(QStringLiteral("v")) + QStringLiteral(", v")),
                 (QStringList{"A", "a", "b", "C", "Emergency FUND"}));
        QCOMPARE(column(db, QStringLiteral("SELECT v FROM dialect_values WHERE ") +
                                dialect.equalsNoCase(QStringLiteral("v"), QStringLiteral("'B'"))),
                 QStringList{"b"});
        QCOMPARE(column(db, QStringLiteral("SELECT v FROM dialect_values WHERE ") +
                                dialect.likeNoCase(QStringLiteral("v"), QStringLiteral("'%fund%'"))),
                 QStringList{"Emergency FUND"});
    }

    void fourDigitYears_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fourDigits");
        QTest::newRow("2024") << "2024" << true;
        QTest::newRow("two digits") << "24" << false;
        QTest::newRow("five digits") << "20245" << false;
        QTest::newRow("letter O for zero") << "2O24" << false;
        QTest::newRow("blank padded") << " 024" << false;
    }
    void fourDigitYears()
    {
        QFETCH(QString, text);
        QFETCH(bool, fourDigits);
        TestDatabases files;
        QSqlDatabase& db = files.trips();
        const QVariant read = Fixture::scalar(
            db, QStringLiteral("SELECT ") + SqlDialect::of(db).isFourDigits(QStringLiteral("?")), {text});
        QCOMPARE(read.toBool(), fourDigits);
    }

    // An insert that meets a taken key leaves the row that was there; a plain insert gives its new id.
    void insertsGiveIdsAndSkipTakenKeys()
    {
        TestDatabases files;
        QSqlDatabase& db = files.trips();
        const SqlDialect dialect = SqlDialect::of(db);
        QVERIFY(
            Fixture::exec(db, QStringLiteral("CREATE TABLE dialect_keys (id INTEGER PRIMARY KEY, code TEXT "
                                             "UNIQUE, name TEXT)")));
        QSqlQuery insert(db);
        QVERIFY(insert.exec(QStringLiteral("INSERT INTO dialect_keys (code, name) VALUES ('A', 'first')") +
                            dialect.returningId()));
        const QVariant first = dialect.newId(insert);
        QVERIFY(insert.exec(QStringLiteral("INSERT INTO dialect_keys (code, name) VALUES ('B', 'second')") +
                            dialect.returningId()));
        QCOMPARE(dialect.newId(insert).toLongLong(), first.toLongLong() + 1);
        QVERIFY(insert.exec(dialect.insertOrIgnorePrefix() +
                            QStringLiteral(" dialect_keys (code, name) VALUES ('A', 'again')") +
                            dialect.insertOrIgnoreSuffix()));
        QCOMPARE(column(db, QStringLiteral("SELECT name FROM dialect_keys ORDER BY id")),
                 (QStringList{"first", "second"}));
    }

    // A file with a view where a table should be: the fuel reads take the view, the table checks do not.
    void tablesAndViewsAreCounted()
    {
        TestDatabases files;
        QSqlDatabase& db = files.trips();
        QVERIFY(Fixture::exec(db, QStringLiteral("CREATE VIEW dialect_view AS SELECT 1")));
        const SqlDialect dialect = SqlDialect::of(db);
        QCOMPARE(
            Fixture::scalar(db, dialect.countTablesNamedSql(true), {QStringLiteral("dialect_view")}).toInt(),
            1);
        QCOMPARE(
            Fixture::scalar(db, dialect.countTablesNamedSql(false), {QStringLiteral("dialect_view")}).toInt(),
            0);
        QCOMPARE(Fixture::scalar(db, dialect.countTablesNamedSql(false), {QStringLiteral("trips")}).toInt(),
                 1);
        QString error;
        QVERIFY(dialect.setBusyTimeout(db, 250, error));
        QVERIFY(error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSqlDialect)
#include "tst_sqldialect.moc"
