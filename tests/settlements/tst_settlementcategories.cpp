/*
 * Tests how a non-trip settlement item, given as a kind and a name, is sorted into a fund movement
 * and a display category. Each data row names the expected fund flags and category; the test
 * passes the same kind and name through fundFlags and then classifyNonTripItem. The two answers
 * are checked separately because they can differ: a name may belong to a fund's category while no
 * predicate counts it as money going in or out.
 */
#include "settlements/SettlementCategories.h"

#include <QTest>

using namespace SettlementCategories;

// Which fund predicate holds, as one letter per fund: E emergency, T tire, P bond; "+" addition, "-"
// withdrawal.
static QString fundFlags(const QString& kind, const QString& name)
{
    // All six predicates are asked on each call, so a row expecting "E+" also asserts that the
    // other five are false. The order is fixed: two hits would come out as "E+ E-", never the
    // reverse, and expected strings must follow it.
    QStringList flags;
    if (isEmergencyFundAddition(kind, name))
        flags << QStringLiteral("E+");
    if (isEmergencyFundWithdrawal(kind, name))
        flags << QStringLiteral("E-");
    if (isTireFundAddition(kind, name))
        flags << QStringLiteral("T+");
    if (isTireFundWithdrawal(kind, name))
        flags << QStringLiteral("T-");
    if (isPerformanceBondAddition(kind, name))
        flags << QStringLiteral("P+");
    if (isPerformanceBondWithdrawal(kind, name))
        flags << QStringLiteral("P-");
    return flags.join(QLatin1Char(' '));
}

// Qt Test runs the private slots as tests and pairs fundsAndCategory with the slot of the same
// name ending in _data, so renaming one means renaming the other.
class TestSettlementCategories : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fundsAndCategory_data()
    {
        // The values streamed into a row fill these columns from left to right, so the order here
        // must match every row below. The names are also the keys QFETCH looks up.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("funds");
        QTest::addColumn<QString>("category");

        // An expense puts money into the fund and a revenue takes it out, so the same name gives
        // E+ here and E- in the next row.
        QTest::newRow("expense Emergency Fund adds") << "expense"
                                                     << "Emergency Fund"
                                                     << "E+"
                                                     << "Emergency Fund";
        QTest::newRow("revenue Emergency Fund withdraws") << "revenue"
                                                          << "Emergency Fund"
                                                          << "E-"
                                                          << "Emergency Fund";
        QTest::newRow("legacy withdrawal name") << "revenue"
                                                << "Emergency Fund Withdrawal"
                                                << "E-"
                                                << "Emergency Fund";
        // The longer name counts as a withdrawal only with kind revenue. As an expense it sets no
        // flag, yet the category still follows the name.
        QTest::newRow("legacy name as expense is neither") << "expense"
                                                           << "Emergency Fund Withdrawal"
                                                           << ""
                                                           << "Emergency Fund";
        // Kind and name are both compared without outer blanks and without regard to case, so "
        // emergency FUND  " counts as "Emergency Fund".
        QTest::newRow("case and outer blanks ignored") << "  Expense "
                                                       << "  emergency FUND  "
                                                       << "E+"
                                                       << "Emergency Fund";
        // Only outer blanks are forgiven. With a doubled inner blank the name is no longer the
        // fund's, so the item falls back to the category for its kind.
        QTest::newRow("two inner blanks") << "expense"
                                          << "Emergency  Fund"
                                          << ""
                                          << "Other Non-Trip Expense";
        QTest::newRow("one word") << "expense"
                                  << "EmergencyFund"
                                  << ""
                                  << "Other Non-Trip Expense";
        // The emergency name must match as a whole; one extra letter loses both the flag and the
        // category.
        QTest::newRow("plural Emergency Funds") << "expense"
                                                << "Emergency Funds"
                                                << ""
                                                << "Other Non-Trip Expense";

        QTest::newRow("expense Tire Fund adds") << "expense"
                                                << "Tire Fund"
                                                << "T+"
                                                << "Tire Fund";
        // Unlike the emergency fund, the plain name with kind revenue is no withdrawal; only "Tire
        // Fund Withdrawal" in the row below is.
        QTest::newRow("revenue Tire Fund has no alias") << "revenue"
                                                        << "Tire Fund"
                                                        << ""
                                                        << "Tire Fund";
        QTest::newRow("Tire Fund Withdrawal") << "revenue"
                                              << "Tire Fund Withdrawal"
                                              << "T-"
                                              << "Tire Fund";
        QTest::newRow("Tire Fund Deposit is no addition") << "expense"
                                                          << "Tire Fund Deposit"
                                                          << ""
                                                          << "Tire Fund";
        // The tire category looks for pieces of text, not whole words: "Retire" contains "tire"
        // and "Fund" is present, so the category matches. The predicates are stricter and set no
        // flag.
        QTest::newRow("Retire Fund Loan contains tire") << "expense"
                                                        << "Retire Fund Loan"
                                                        << ""
                                                        << "Tire Fund";
        // The two pieces may stand in either order, and the kind plays no part once the name has
        // settled the category.
        QTest::newRow("fund before tire, any kind") << "deduction"
                                                    << "fund for tires"
                                                    << ""
                                                    << "Tire Fund";

        QTest::newRow("expense Performance Bond adds") << "expense"
                                                       << "Performance Bond"
                                                       << "P+"
                                                       << "Performance Bond";
        // The bond follows the tire fund's pattern: a revenue needs the explicit withdrawal name
        // to give P-.
        QTest::newRow("revenue Performance Bond has no alias") << "revenue"
                                                               << "Performance Bond"
                                                               << ""
                                                               << "Performance Bond";
        QTest::newRow("Performance Bond Withdrawal") << "revenue"
                                                     << "Performance Bond Withdrawal"
                                                     << "P-"
                                                     << "Performance Bond";
        // Both words are present in reverse order with more text after them, which is enough for
        // the category but not for an addition.
        QTest::newRow("Bond Performance Fee") << "expense"
                                              << "Bond Performance Fee"
                                              << ""
                                              << "Performance Bond";

        // With no fund in the name, the kind decides the category, again after trimming and
        // ignoring case.
        QTest::newRow("revenue in capitals with blanks") << "  REVENUE  "
                                                         << "Fuel Rebate"
                                                         << ""
                                                         << "Other Non-Trip Revenue";
        QTest::newRow("other expense") << "expense"
                                       << "Tolls"
                                       << ""
                                       << "Other Non-Trip Expense";
        // A kind that is neither revenue nor expense, including an empty one, ends in the general
        // settlement category.
        QTest::newRow("empty kind") << ""
                                    << "Tolls"
                                    << ""
                                    << "Other Non-Trip Settlement";
        QTest::newRow("kind deduction") << "deduction"
                                        << "Tolls"
                                        << ""
                                        << "Other Non-Trip Settlement";
        // The name is enough for the fund category, but a movement also needs a known kind, so no
        // flag is set.
        QTest::newRow("unknown kind with fund name") << "deduction"
                                                     << "Emergency Fund"
                                                     << ""
                                                     << "Emergency Fund";
        // A blank name is not an error here; the kind alone gives the category.
        QTest::newRow("blank name, expense") << "expense"
                                             << "   "
                                             << ""
                                             << "Other Non-Trip Expense";
    }
    void fundsAndCategory()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QString, funds);
        QFETCH(QString, category);
        // Rows without a flag expect "", which equals the null string that joining an empty list
        // may give, since QString equality treats the two alike.
        QCOMPARE(fundFlags(kind, name), funds);
        QCOMPARE(classifyNonTripItem(kind, name), category);
    }
};

// The guiless main creates a QCoreApplication, so the test needs no display. The moc file is
// included below because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestSettlementCategories)
#include "tst_settlementcategories.moc"
