#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// A figure as the file holds it: nothing (NULL), a number, or a text that is no number
// (older files keep such texts; the list shows them as they are).
struct StoredNumber
{
    enum class Kind : quint8 { Null, Number, Text };
    // the small members last: a trip list holds a dozen of these per trip
    double number = 0.0;
    QString text; // only for Kind::Text
    Kind kind = Kind::Null;
    // A Text that reads as a shown figure ("$1,234.50", " 12 "); number holds what it reads as.
    bool textReads = false;

    static StoredNumber fromValue(const QVariant& value);
    // The same, where a stored text may still be a shown figure: the payweek tables show such a text
    // as stored but sort and format it by its number.
    static StoredNumber fromShownValue(const QVariant& value);
    static StoredNumber of(double value) { return StoredNumber{value, QString(), Kind::Number}; }
    // "" for NULL, the shortest decimal form of a number (1234.5), a text as stored
    QString storedText() const;
    // The number it holds or reads as; none for NULL and for a text that is no number.
    std::optional<double> value() const;
};
