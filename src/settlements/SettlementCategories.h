#pragma once

#include <QString>

// The one place for the rules about non-trip settlement items: which items move money into or out
// of the three funds (strict), and under which heading the totals sum an item (loose).
namespace SettlementCategories {

bool isEmergencyFundAddition(const QString& kind, const QString& name);
bool isEmergencyFundWithdrawal(const QString& kind, const QString& name);
bool isTireFundAddition(const QString& kind, const QString& name);
bool isTireFundWithdrawal(const QString& kind, const QString& name);
bool isPerformanceBondAddition(const QString& kind, const QString& name);
bool isPerformanceBondWithdrawal(const QString& kind, const QString& name);

QString classifyNonTripItem(const QString& kind, const QString& name);

} // namespace SettlementCategories
