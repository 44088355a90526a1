/*
 * Checks the settlement repository's calls for items, payweek lists, item names and APRs against
 * databases filled with a few rows. Most tests write rows through the fixtures, call one
 * repository function and then look at its return value, its error text and either its output
 * arguments or the stored rows. Tests whose data comes from bothStorages() run once for each
 * storage that function lists, while the others use TestDatabases. Messages are compared word for
 * word, so changing one in the repository means changing it here.
 */
#include "settlements/SettlementRepository.h"

#include "common/Money.h"

#include "SettlementFixtures.h"
#include "support/TestDatabases.h"
#include "support/TestStorage.h"

#include <QTest>

using namespace SettlementFixtures;
using namespace SettlementRepository;

class TestSettlementRepository : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void closedConnectionRefusesEverything()
    {
        // A default-constructed QSqlDatabase is invalid and not open, which is the state each call
        // must refuse.
        QSqlDatabase closed;
        // The error, the list and the numbers start with leftovers, so the checks can tell a value
        // written by the call from one left alone.
        QString error = QStringLiteral("stale");
        QStringList list{QStringLiteral("old")};
        QList<SettlementItem> rows;
        double revenue = 1, expense = 1, apr = 1;
        const QString notOpen = QStringLiteral("Trips database is not open.");
        QVERIFY(!listSettlementPayweeks(closed, list, error));
        QCOMPARE(error, notOpen);
        QVERIFY(list.isEmpty());
        QVERIFY(!listSettlementItems(closed, QStringLiteral("01/05/2024"), rows, revenue, expense, error));
        QCOMPARE(error, notOpen);
        QVERIFY(!insertSettlementItem(closed, QStringLiteral("01/05/2024"), QStringLiteral("revenue"),
                                      QStringLiteral("X"), 1, error));
        QCOMPARE(error, notOpen);
        QVERIFY(!updateSettlementItem(closed, 1, QStringLiteral("revenue"), QStringLiteral("X"), 1, error));
        QCOMPARE(error, notOpen);
        QVERIFY(!deleteSettlementItem(closed, 1, error));
        QCOMPARE(error, notOpen);
        QVERIFY(!listSettlementItemNames(closed, 2024, list, error));
        QCOMPARE(error, notOpen);
        QVERIFY(!loadSettlementApr(closed, QStringLiteral("01/05/2024"), apr, error));
        QCOMPARE(error, notOpen);
        // It started at 1, so a failed load has to reset the APR to zero and may not leave the
        // caller's old value.
        QCOMPARE(apr, 0.0);
        QVERIFY(!saveSettlementApr(closed, QStringLiteral("01/05/2024"), 5, error));
        QCOMPARE(error, notOpen);
    }

    // The error column doubles as the switch: an empty text means that the insert must succeed and
    // storedKind applies.
    void insertNormalisesAndValidates_data()
    {
        QTest::addColumn<QString>("payweek");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("storedKind");
        QTest::newRow("kind trimmed and lower-cased") << " 01/05/2024 "
                                                      << "  Expense "
                                                      << "  Tolls "
                                                      << ""
                                                      << "expense";
        QTest::newRow("kind fee refused") << "01/05/2024"
                                          << "fee"
                                          << "Tolls"
                                          << "Kind must be revenue or expense."
                                          << "";
        // All three fields are wrong here, and the payweek message is expected. That pins the
        // order of the checks: the payweek comes before the kind and the name.
        QTest::newRow("blank payweek first") << "   "
                                             << "fee"
                                             << ""
                                             << "Settlement / payweek is required."
                                             << "";
        QTest::newRow("blank name") << "01/05/2024"
                                    << "revenue"
                                    << "   "
                                    << "Name cannot be blank."
                                    << "";
    }
    void insertNormalisesAndValidates()
    {
        QFETCH(QString, payweek);
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QString, error);
        QFETCH(QString, storedKind);
        TestDatabases dbs;
        QString errorText;
        // The return value and the message have to agree: true exactly when no error is expected.
        QCOMPARE(insertSettlementItem(dbs.trips(), payweek, kind, name, 12.5, errorText), error.isEmpty());
        QCOMPARE(errorText, error);
        // Reads the table directly, so a mistake in the repository's own listing cannot hide what
        // was stored.
        const QList<QVariantList> stored = Fixture::rows(
            dbs.trips(),
            QStringLiteral("SELECT settlement_date, kind, name, amount FROM settlement_non_trip_items"));
        if (!error.isEmpty()) {
            // A refused insert must leave no row behind.
            QVERIFY(stored.isEmpty());
            return;
        }
        QCOMPARE(stored.size(), 1);
        // These fixed texts fit the single row that succeeds: its payweek " 01/05/2024 " and its
        // name "  Tolls " are stored without their padding.
        QCOMPARE(stored.at(0).at(0).toString(), QStringLiteral("01/05/2024"));
        QCOMPARE(stored.at(0).at(1).toString(), storedKind);
        QCOMPARE(stored.at(0).at(2).toString(), QStringLiteral("Tolls"));
        QCOMPARE(stored.at(0).at(3).toDouble(), 12.5);
    }

    void listItemsFormatsAndTotals()
    {
        TestDatabases dbs;
        QSqlDatabase& db = dbs.trips();
        const QString pw = QStringLiteral("01/05/2024");
        const qint64 a = addItem(db, pw, QStringLiteral("revenue"), QStringLiteral("Bonus"), 1234.5);
        const qint64 b = addItem(db, pw, QStringLiteral("expense"), QStringLiteral("Tolls"), -25.5);
        // An invalid QVariant stands for a missing amount; the listing below shows it as 0.00 and
        // it adds nothing to the expense.
        const qint64 c = addItem(db, pw, QStringLiteral("expense"), QStringLiteral("Empty"), QVariant());
        const qint64 d = addItem(db, pw, QStringLiteral("Revenue"), QStringLiteral("Other program"), 100.0);
        // A kind that is neither revenue nor expense: the row is listed, but its 40.00 enters
        // neither total.
        const qint64 e = addItem(db, pw, QStringLiteral("refund"), QStringLiteral("Refund"), 40.0);
        addItem(db, QStringLiteral(" 01/05/2024 "), QStringLiteral("revenue"), QStringLiteral("Padded"), 7.0);
        addItem(db, QStringLiteral("01/12/2024"), QStringLiteral("revenue"), QStringLiteral("Next week"),
                9.0);

        QList<SettlementItem> items;
        // Starts at -1 so that totals the call did not write would be noticed.
        double revenue = -1, expense = -1;
        QString error;
        // The payweek asked for is trimmed before the search, but the stored text is not: "
        // 01/05/2024 " finds the plain rows and misses the padded one.
        QVERIFY(listSettlementItems(db, QStringLiteral(" 01/05/2024 "), items, revenue, expense, error));
        QVERIFY(error.isEmpty());
        // ordered by kind as stored (capitals sort first), then id; the padded date is not found
        const QList<QStringList> expected{
            {QString::number(d), pw, QStringLiteral("Revenue"), QStringLiteral("Other program"), "100.00"},
            {QString::number(b), pw, QStringLiteral("expense"), QStringLiteral("Tolls"), "-25.50"},
            {QString::number(c), pw, QStringLiteral("expense"), QStringLiteral("Empty"), "0.00"},
            {QString::number(e), pw, QStringLiteral("refund"), QStringLiteral("Refund"), "40.00"},
            {QString::number(a), pw, QStringLiteral("revenue"), QStringLiteral("Bonus"), "1234.50"},
        };
        // Rows are flattened to texts so that one QCOMPARE covers content and order and names the
        // first row that differs.
        QList<QStringList> rows;
        for (const SettlementItem& item : std::as_const(items))
            rows << QStringList{QString::number(item.id), item.payweek, item.kind, item.name,
                                formatFixed(item.amount, 2)};
        QCOMPARE(rows, expected);
        // 1234.5 + 100.0: the row stored as "Revenue" counts although its capital differs, while
        // the padded 7.0 and next week's 9.0 stay out.
        QCOMPARE(revenue, 1334.5);
        QCOMPARE(expense, -25.5);

        // A blank payweek is no failure. It gives an empty list and zero totals, and clears what
        // the call before it left in the same variables.
        QVERIFY(listSettlementItems(db, QStringLiteral("  "), items, revenue, expense, error));
        QVERIFY(items.isEmpty());
        QCOMPARE(revenue, 0.0);
        QCOMPARE(expense, 0.0);
    }

    void payweeksNewestFirst_data()
    {
        QTest::addColumn<QStringList>("tripWeeks");
        QTest::addColumn<QStringList>("itemWeeks");
        QTest::addColumn<QStringList>("expected");
        // Sorted as plain text, 12/27/2024 would come ahead of 01/03/2025; the expected order
        // needs the dates parsed. The padded week comes back trimmed.
        QTest::newRow("three forms of date")
            << QStringList{"01/03/2025", " 12/27/2024 "} << QStringList{"2025-01-10"}
            << QStringList{"2025-01-10", "01/03/2025", "12/27/2024"};
        QTest::newRow("in both tables once")
            << QStringList{"01/05/2024", "01/05/2024"} << QStringList{"01/05/2024", "01/12/2024"}
            << QStringList{"01/12/2024", "01/05/2024"};
        // Texts that are no dates sort by character code from the greatest down. Small letters
        // have higher codes than capitals, so "Week C" ends up last.
        QTest::newRow("only non-dates, greatest first")
            << QStringList{"week b", "Week C"} << QStringList{"week a"}
            << QStringList{"week b", "week a", "Week C"};
        // As text "zzz" is greater than any of these dates, so the dates come first by rule and
        // not by comparison.
        QTest::newRow("mixed: dates first")
            << QStringList{"zzz", "01/05/2024"} << QStringList{"aaa", "2024-02-01"}
            << QStringList{"2024-02-01", "01/05/2024", "zzz", "aaa"};
    }
    void payweeksNewestFirst()
    {
        QFETCH(QStringList, tripWeeks);
        QFETCH(QStringList, itemWeeks);
        QFETCH(QStringList, expected);
        TestDatabases dbs;
        for (const QString& week : tripWeeks)
            Fixture::insertTrip(dbs.trips(), QStringLiteral("T"), week);
        for (const QString& week : itemWeeks)
            addItem(dbs.trips(), week, QStringLiteral("revenue"), QStringLiteral("X"), 1.0);
        // an APR alone does not make a payweek of this list
        Fixture::insertRow(dbs.trips(), QStringLiteral("settlement_meta"),
                           {{QStringLiteral("settlement_date"), QStringLiteral("12/31/2030")},
                            {QStringLiteral("apr"), 3.0}});
        QStringList payweeks;
        QString error;
        QVERIFY(listSettlementPayweeks(dbs.trips(), payweeks, error));
        QCOMPARE(payweeks, expected);
    }

    // bothStorages() supplies the "kind" column that the test fetches, so the body runs on a fresh
    // storage for each row.
    void updateAndDelete_data() { StorageRows::bothStorages(); }
    void updateAndDelete()
    {
        QFETCH(TestStorage::Kind, kind);
        QM_REQUIRE_STORAGE(kind);
        TestStorage storage(kind);
        QSqlDatabase& db = storage.trips();
        const qint64 id =
            addItem(db, QStringLiteral("01/05/2024"), QStringLiteral("revenue"), QStringLiteral("A"), 1.0);
        QString error;
        // The kind is trimmed and lower-cased and the name trimmed, as on insert. No payweek is
        // passed, and the row below still has its old one.
        QVERIFY(updateSettlementItem(db, int(id), QStringLiteral(" EXPENSE "), QStringLiteral(" Tolls "),
                                     -3.25, error));
        const QList<QVariantList> stored = Fixture::rows(
            db, QStringLiteral("SELECT settlement_date, kind, name, amount FROM settlement_non_trip_items"));
        QCOMPARE(stored.at(0), (QVariantList{QStringLiteral("01/05/2024"), QStringLiteral("expense"),
                                             QStringLiteral("Tolls"), -3.25}));

        // The id, the kind and the name are all unusable, and the complaint is about the id. The
        // next two calls continue the order: first the kind, then the name.
        QVERIFY(!updateSettlementItem(db, 0, QStringLiteral("fee"), QString(), 1, error));
        QCOMPARE(error, QStringLiteral("Select a settlement item first."));
        QVERIFY(!updateSettlementItem(db, int(id), QStringLiteral("fee"), QString(), 1, error));
        QCOMPARE(error, QStringLiteral("Kind must be revenue or expense."));
        QVERIFY(!updateSettlementItem(db, int(id), QStringLiteral("revenue"), QStringLiteral(" "), 1, error));
        QCOMPARE(error, QStringLiteral("Name cannot be blank."));
        // The fields are valid but no row has this id. An update that touches no row counts as a
        // failure and not as a silent success.
        QVERIFY(!updateSettlementItem(db, int(id) + 50, QStringLiteral("revenue"), QStringLiteral("B"), 1,
                                      error));
        QCOMPARE(error, QStringLiteral("No settlement item was updated. It may have already been deleted."));

        QVERIFY(deleteSettlementItem(db, int(id), error));
        QVERIFY(error.isEmpty());
        // The second delete of the same id finds nothing and has to say so.
        QVERIFY(!deleteSettlementItem(db, int(id), error));
        QCOMPARE(error, QStringLiteral("No settlement item was deleted. It may have already been deleted."));
    }

    void itemNamesPerYear_data() { StorageRows::bothStorages(); }
    void itemNamesPerYear()
    {
        QFETCH(TestStorage::Kind, kind);
        QM_REQUIRE_STORAGE(kind);
        TestStorage storage(kind);
        QSqlDatabase& db = storage.trips();
        addItem(db, QStringLiteral("01/05/2025"), QStringLiteral("expense"), QStringLiteral("Tolls"), 1.0);
        // Differs from the row above in its capitals alone; the two must merge into one name.
        addItem(db, QStringLiteral("02/07/2025"), QStringLiteral("expense"), QStringLiteral("TOLLS"), 1.0);
        addItem(db, QStringLiteral(" 1/9/2025 "), QStringLiteral("expense"), QStringLiteral("  escrow  "),
                1.0);
        addItem(db, QStringLiteral("2025-03-01"), QStringLiteral("revenue"), QStringLiteral("Bonus"), 1.0);
        addItem(db, QStringLiteral("12/27/2024"), QStringLiteral("expense"), QStringLiteral("Old Only"), 1.0);
        // A text that cannot be read as a date belongs to no year, so this name appears in none of
        // the lists below.
        addItem(db, QStringLiteral("not a date"), QStringLiteral("expense"), QStringLiteral("Undated"), 1.0);
        // A blank name is left out, which keeps the count for 2025 at three.
        addItem(db, QStringLiteral("01/05/2025"), QStringLiteral("expense"), QStringLiteral("   "), 1.0);

        QStringList names;
        QString error;
        QVERIFY(listSettlementItemNames(db, 2025, names, error));
        QCOMPARE(names.size(), 3);
        QCOMPARE(names.at(0), QStringLiteral("Bonus"));
        // The order ignores case: by character code "Tolls" would come before "escrow".
        QCOMPARE(names.at(1), QStringLiteral("escrow"));
        // Either spelling may survive the merge, so the test does not fix which one.
        QVERIFY(names.at(2) == QStringLiteral("Tolls") || names.at(2) == QStringLiteral("TOLLS"));

        QVERIFY(listSettlementItemNames(db, 2024, names, error));
        QCOMPARE(names, QStringList{QStringLiteral("Old Only")});
        // Year 0 succeeds with an empty list; it does not collect the undated rows.
        QVERIFY(listSettlementItemNames(db, 0, names, error));
        QVERIFY(names.isEmpty());
    }

    void aprInsertThenUpdate_data() { StorageRows::bothStorages(); }
    void aprInsertThenUpdate()
    {
        QFETCH(TestStorage::Kind, kind);
        QM_REQUIRE_STORAGE(kind);
        TestStorage storage(kind);
        QSqlDatabase& db = storage.trips();
        QString error;
        double apr = -1;
        // No APR row exists yet. Loading still succeeds, and apr goes from -1 to 0.
        QVERIFY(loadSettlementApr(db, QStringLiteral("01/05/2024"), apr, error));
        QCOMPARE(apr, 0.0);

        QVERIFY(saveSettlementApr(db, QStringLiteral(" 01/05/2024 "), 12.5, error));
        // The first save inserts under the trimmed payweek, so this one finds that row and changes
        // it. A key stored with its spaces would leave two rows here.
        QVERIFY(saveSettlementApr(db, QStringLiteral("01/05/2024"), 13.0, error));
        const QList<QVariantList> stored =
            Fixture::rows(db, QStringLiteral("SELECT settlement_date, apr FROM settlement_meta"));
        QCOMPARE(stored, (QList<QVariantList>{{QStringLiteral("01/05/2024"), 13.0}}));
        QVERIFY(loadSettlementApr(db, QStringLiteral("01/05/2024 "), apr, error));
        QCOMPARE(apr, 13.0);

        // Zero is stored as a value like any other: the row stays and is not deleted.
        QVERIFY(saveSettlementApr(db, QStringLiteral("01/05/2024"), 0.0, error));
        QCOMPARE(Fixture::scalar(db, QStringLiteral("SELECT apr FROM settlement_meta")).toDouble(), 0.0);
        QCOMPARE(Fixture::scalar(db, QStringLiteral("SELECT COUNT(*) FROM settlement_meta")).toInt(), 1);

        QVERIFY(!saveSettlementApr(db, QStringLiteral("  "), 5.0, error));
        QCOMPARE(error, QStringLiteral("Settlement / payweek is required."));
    }

    void failingStatementGivesDriverText()
    {
        TestDatabases dbs;
        QSqlDatabase& db = dbs.trips();
        // With the tables gone, the statements themselves fail. "no such table" is SQLite's
        // wording, which must reach the caller unchanged enough to be recognised.
        QVERIFY(Fixture::exec(db, QStringLiteral("DROP TABLE settlement_meta")));
        QVERIFY(Fixture::exec(db, QStringLiteral("DROP TABLE settlement_non_trip_items")));
        QString error;
        double apr = 0;
        QVERIFY(!saveSettlementApr(db, QStringLiteral("01/05/2024"), 5.0, error));
        QVERIFY2(error.contains(QStringLiteral("no such table")), qPrintable(error));
        QVERIFY(!loadSettlementApr(db, QStringLiteral("01/05/2024"), apr, error));
        QVERIFY2(error.contains(QStringLiteral("no such table")), qPrintable(error));
        QStringList payweeks;
        // The trips table still exists, so one missing source is enough to fail the whole list;
        // half a list is not returned as a success.
        QVERIFY(!listSettlementPayweeks(db, payweeks, error));
        QVERIFY2(error.contains(QStringLiteral("no such table")), qPrintable(error));
        QVERIFY(!insertSettlementItem(db, QStringLiteral("01/05/2024"), QStringLiteral("revenue"),
                                      QStringLiteral("X"), 1, error));
        QVERIFY2(error.contains(QStringLiteral("no such table")), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestSettlementRepository)
#include "tst_settlementrepository.moc"
