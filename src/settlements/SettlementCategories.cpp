/*
 * Decides what a non-trip settlement item means from its kind and name alone, keeping no state
 * between calls. The six fund predicates want an exact kind and an exact name, compared through
 * kindIs and nameIs. classifyNonTripItem looks at the name first and falls back to the kind, so an
 * item can be summed under a fund's heading although no predicate accepts it.
 */
#include "settlements/SettlementCategories.h"

namespace SettlementCategories {
namespace {

bool kindIs(const QString& kind, const char* wanted)
{
    return kind.trimmed().compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0;
}

bool nameIs(const QString& name, const char* wanted)
{
    // whole-text equality: inner blanks count, outer blanks and case do not
    return name.trimmed().compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0;
}

} // namespace

bool isEmergencyFundAddition(const QString& kind, const QString& name)
{
    return kindIs(kind, "expense") && nameIs(name, "Emergency Fund");
}

bool isEmergencyFundWithdrawal(const QString& kind, const QString& name)
{
    // the legacy name "Emergency Fund Withdrawal" is still accepted beside the plain one
    return kindIs(kind, "revenue") &&
           (nameIs(name, "Emergency Fund") || nameIs(name, "Emergency Fund Withdrawal"));
}

bool isTireFundAddition(const QString& kind, const QString& name)
{
    return kindIs(kind, "expense") && nameIs(name, "Tire Fund");
}

bool isTireFundWithdrawal(const QString& kind, const QString& name)
{
    return kindIs(kind, "revenue") && nameIs(name, "Tire Fund Withdrawal");
}

bool isPerformanceBondAddition(const QString& kind, const QString& name)
{
    return kindIs(kind, "expense") && nameIs(name, "Performance Bond");
}

bool isPerformanceBondWithdrawal(const QString& kind, const QString& name)
{
    return kindIs(kind, "revenue") && nameIs(name, "Performance Bond Withdrawal");
}

// The order of the tests decides: a fund name wins over the kind, so an expense named "Tire Fund
// Withdrawal" still lands under "Tire Fund".
QString classifyNonTripItem(const QString& kind, const QString& name)
{
    const QString n = name.trimmed().toLower();
    const QString k = kind.trimmed().toLower();
    if (n == QLatin1String("emergency fund") || n == QLatin1String("emergency fund withdrawal"))
        return QStringLiteral("Emergency Fund");
    // Both words may stand anywhere in the name: "Fund for new tires" matches here but fails
    // isTireFundAddition.
    if (n.contains(QLatin1String("tire")) && n.contains(QLatin1String("fund")))
        return QStringLiteral("Tire Fund");
    if (n.contains(QLatin1String("performance")) && n.contains(QLatin1String("bond")))
        return QStringLiteral("Performance Bond");
    if (k == QLatin1String("revenue"))
        return QStringLiteral("Other Non-Trip Revenue");
    if (k == QLatin1String("expense"))
        return QStringLiteral("Other Non-Trip Expense");
    return QStringLiteral("Other Non-Trip Settlement");
}

} // namespace SettlementCategories
