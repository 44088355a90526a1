/*
 * Reads a connection text of key=value pairs and turns it into settings for a QSqlDatabase. parse
 * is the gate: configure and displayName work from its map, so a text it refuses sets nothing up.
 * configure only fills in the handle, and useSchema needs a connection that is already open.
 */
#include "data/ServerConnection.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace ServerConnection {
namespace {

// The list serves twice: knownKey accepts these keys, and configure passes them to the driver in
// this order. A key added here is therefore both allowed and handed on.
const QStringList& connectOptionKeys()
{
    static const QStringList keys{QStringLiteral("sslmode"),
                                  QStringLiteral("sslrootcert"),
                                  QStringLiteral("sslcert"),
                                  QStringLiteral("sslkey"),
                                  QStringLiteral("connect_timeout"),
                                  QStringLiteral("application_name"),
                                  QStringLiteral("target_session_attrs")};
    return keys;
}

bool knownKey(const QString& key)
{
    // These are the keys configure gives to setters of their own; one added here also needs a line
    // there.
    static const QStringList fields{QStringLiteral("host"), QStringLiteral("hostaddr"),
                                    QStringLiteral("port"), QStringLiteral("dbname"), QStringLiteral("user")};
    return fields.contains(key) || connectOptionKeys().contains(key);
}

// One value from position at: quoted ('...' with \' and \\) or up to the next blank.
bool readValue(const QString& text, qsizetype& at, QString& value)
{
    value.clear();
    if (at < text.size() && text.at(at) == QLatin1Char('\'')) {
        for (++at; at < text.size(); ++at) {
            const QChar c = text.at(at);
            if (c == QLatin1Char('\\') && at + 1 < text.size())
                value += text.at(++at);
            else if (c == QLatin1Char('\'')) {
                ++at;
                return true;
            } else
                value += c;
        }
        return false;
    }
    for (; at < text.size() && !text.at(at).isSpace(); ++at) {
        if (text.at(at) == QLatin1Char('\\') && at + 1 < text.size())
            ++at;
        value += text.at(at);
    }
    return true;
}

} // namespace

// On failure parts may already hold the pairs before the bad one, so it is of use only after true.
bool parse(const QString& connectionString, QMap<QString, QString>& parts, QString& errorText)
{
    parts.clear();
    errorText.clear();
    const QString text = connectionString;
    qsizetype at = 0;
    while (true) {
        while (at < text.size() && text.at(at).isSpace())
            ++at;
        if (at >= text.size())
            break;
        // The key is everything up to the next '=', so a word without a value joins the key after
        // it: foo dbname=x is refused as the unknown key "foo dbname".
        const qsizetype equals = text.indexOf(QLatin1Char('='), at);
        if (equals < 0) {
            errorText = QStringLiteral("The connection text needs key=value pairs: \"%1\" has no value.")
                            .arg(text.mid(at).section(QLatin1Char(' '), 0, 0));
            return false;
        }
        const QString key = text.mid(at, equals - at).trimmed();
        at = equals + 1;
        // Blanks after '=' are skipped, so an empty value must be written as ''. In host=
        // port=5432 the host would become port=5432.
        while (at < text.size() && text.at(at).isSpace())
            ++at;
        QString value;
        if (!readValue(text, at, value)) {
            errorText = QStringLiteral("The value of %1 has no closing quote.").arg(key);
            return false;
        }
        // Tested before knownKey, so that the user learns where the password belongs rather than
        // reading of an unknown key.
        if (key == QLatin1String("password")) {
            errorText = QStringLiteral("A password is not kept in the connection text: the program asks for "
                                       "it and keeps it in the keyring.");
            return false;
        }
        if (!knownKey(key)) {
            errorText = QStringLiteral("Unknown key in the connection text: %1").arg(key);
            return false;
        }
        // A repeated key replaces the earlier value; targetIsFree counts on this when it appends
        // its own dbname.
        parts.insert(key, value);
    }
    if (parts.value(QStringLiteral("dbname")).isEmpty()) {
        errorText = QStringLiteral("The connection text names no database (dbname=...).");
        return false;
    }
    return true;
}

bool configure(QSqlDatabase& db, const QString& connectionString, const QString& password, QString& errorText)
{
    QMap<QString, QString> parts;
    if (!parse(connectionString, parts, errorText))
        return false;
    // hostaddr steps in when the key host is absent, not when host is given as empty.
    db.setHostName(parts.value(QStringLiteral("host"), parts.value(QStringLiteral("hostaddr"))));
    // Starts as true so that a text without a port passes and the driver's default stays. A port
    // such as 54x2 makes toInt set it to false.
    bool portOk = true;
    if (parts.contains(QStringLiteral("port")))
        db.setPort(parts.value(QStringLiteral("port")).toInt(&portOk));
    if (!portOk) {
        errorText = QStringLiteral("The port is no number: %1").arg(parts.value(QStringLiteral("port")));
        return false;
    }
    db.setDatabaseName(parts.value(QStringLiteral("dbname")));
    db.setUserName(parts.value(QStringLiteral("user")));
    db.setPassword(password);
    QStringList options;
    for (const QString& key : connectOptionKeys()) {
        if (!parts.contains(key))
            continue;
        const QString value = parts.value(key);
        // the driver splits its options at ';' and '=': a value holding them cannot be passed on whole
        if (value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('='))) {
            errorText = QStringLiteral("The value of %1 may not hold ';' or '='.").arg(key);
            return false;
        }
        options << key + QLatin1Char('=') + value;
    }
    // For example, sslmode=require connect_timeout=5 becomes sslmode=require;connect_timeout=5.
    db.setConnectOptions(options.join(QLatin1Char(';')));
    return true;
}

bool useSchema(QSqlDatabase& db, const QString& schema, QString& errorText)
{
    QSqlQuery query(db);
    // set_config takes the schema as a bound value; false: for the session, not the transaction only.
    // The server's notices ("already exists, skipping") are no news to a user.
    if (!query.prepare(QStringLiteral("SELECT set_config('search_path', ?, false), "
                                      "set_config('client_min_messages', 'warning', false)"))) {
        errorText = query.lastError().text();
        return false;
    }
    // search_path is read as a list of identifiers, so the double quotes keep the schema's name as
    // one entry with its case unchanged.
    query.addBindValue(QStringLiteral("\"%1\"").arg(schema));
    if (!query.exec()) {
        errorText = query.lastError().text();
        return false;
    }
    return true;
}

// Gives a name fit to show in any case: a text that does not parse gets a general phrase instead
// of an error.
QString displayName(const QString& connectionString)
{
    QMap<QString, QString> parts;
    QString ignored;
    if (!parse(connectionString, parts, ignored))
        return QStringLiteral("an office database");
    const QString host = parts.value(QStringLiteral("host"), parts.value(QStringLiteral("hostaddr")));
    const QString database = parts.value(QStringLiteral("dbname"));
    // libpq takes a host beginning with '/' as the folder of a local socket. So
    // host=/run/postgresql dbname=office shows as "office on this computer", and host=db1 as
    // "office on db1".
    if (host.isEmpty() || host.startsWith(QLatin1Char('/')))
        return database + QStringLiteral(" on this computer");
    return database + QStringLiteral(" on ") + host;
}

} // namespace ServerConnection
