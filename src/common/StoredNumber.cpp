/*
 * Sorts a database value by its stored type into nothing, a number or a text, and turns each of
 * the three back into the text a list shows.
 */
#include "common/StoredNumber.h"

#include "common/Money.h"

#include <cmath>

StoredNumber StoredNumber::fromValue(const QVariant& value)
{
    if (value.isNull())
        return StoredNumber();
    switch (value.typeId()) {
    case QMetaType::Double:
        // an infinite or not-a-number real shows as the file holds it and counts as no number
        if (!std::isfinite(value.toDouble()))
            return StoredNumber{Kind::Text, 0.0, databaseValueText(value)};
        return of(value.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return of(value.toDouble());
    default:
        break;
    }
    // A string stays Text even when it reads as a number: "12.5" is not parsed and number stays
    // 0.0.
    return StoredNumber{Kind::Text, 0.0, value.toString()};
}

QString StoredNumber::storedText() const
{
    switch (kind) {
    case Kind::Null:
        return QString();
    case Kind::Number:
        return databaseValueText(QVariant(number));
    case Kind::Text:
        return text;
    }
    return QString();
}
