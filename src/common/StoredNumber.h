#pragma once

#include <QString>
#include <QVariant>

// A figure as the file holds it: nothing (NULL), a number, or a text that is no number
// (older files keep such texts; the list shows them as they are).
struct StoredNumber
{
    enum class Kind : quint8 { Null, Number, Text };
    Kind kind = Kind::Null;
    double number = 0.0;
    QString text; // only for Kind::Text

    static StoredNumber fromValue(const QVariant& value);
    static StoredNumber of(double value) { return StoredNumber{Kind::Number, value, QString()}; }
    // "" for NULL, the shortest decimal form of a number (1234.5), a text as stored
    QString storedText() const;
};
