#pragma once

#include <QString>

// The one reading of fuel names: a statement's product cell, a fuel card's product, a typed or stored
// item type. Words are matched whole, so "deferred" is no DEF and fuel surcharge pay is no fuel.
namespace FuelKinds {

enum class Kind { TruckFuel, ReeferFuel, Def, Other };

// The kind a name tells: "Truck Fuel", "ULSD", "DSL", "#2", "tractor fuel" are truck fuel; "Reefer Fuel",
// "RFR", "reefer diesel" reefer fuel; "Def", "BDEF", "def fluid", "diesel exhaust fluid" DEF; a blank, oil,
// a wash or a surcharge are Other.
Kind kindOf(const QString& name);
// The narrower reading of a statement line (lower case): only words that name fuel outright ("fuel",
// "truck fuel", "reefer fuel", "DEF") count; a product word alone ("ULSD") does not make a line fuel.
Kind kindNamedOnLine(const QString& lower);
// The item type the program stores for a kind: "Truck Fuel", "Reefer Fuel", "Def"; empty for Other.
QString itemType(Kind kind);

} // namespace FuelKinds
