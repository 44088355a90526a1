/*
 * Sorts a database value into nothing, a number or a text, and gives it back as text or as a
 * figure to calculate with. fromShownValue builds on fromValue: for a text it may set number and
 * textReads but leaves kind and text alone. So storedText still returns the stored characters
 * while value returns what they read as.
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
            return StoredNumber{0.0, databaseValueText(value), Kind::Text};
        return of(storedNumber(value));
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return of(storedNumber(value));
    default:
        break;
    }
    return StoredNumber{0.0, value.toString(), Kind::Text};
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

StoredNumber StoredNumber::fromShownValue(const QVariant& value)
{
    StoredNumber figure = fromValue(value);
    if (figure.kind != Kind::Text)
        return figure;
    // a plain decimal, as the driver gives a stored number, reads as a number does
    bool plain = !figure.text.isEmpty();
    for (const QChar c : std::as_const(figure.text)) {
        const bool digit = c.isDigit() && c.unicode() <= 0x7f;
        if (!digit && c != QLatin1Char('.') && c != QLatin1Char('-') && c != QLatin1Char('+') &&
            c != QLatin1Char('e') && c != QLatin1Char('E')) {
            plain = false;
            break;
        }
    }
    bool ok = false;
    double number = 0.0;
    if (plain) {
        number = figure.text.toDouble(&ok);
        // 1e999 passes the character check but overflows a double, so it stays a text without a
        // number.
        ok = ok && std::isfinite(number);
    } else {
        number = parseShownNumber(figure.text, &ok);
    }
    if (ok) {
        figure.number = number;
        figure.textReads = true;
    }
    return figure;
}

std::optional<double> StoredNumber::value() const
{
    // An unread Text still has 0.0 in number, and returning that would count it as zero.
    if (kind == Kind::Number || (kind == Kind::Text && textReads))
        return number;
    return std::nullopt;
}
