/*
 * Tests how a connection text in libpq's key=value form becomes a map of parts, the fields of a
 * QSqlDatabase and a short name for display. The parse rows cover quoting, blanks and refusals
 * without needing a driver. The configure test needs Qt's PostgreSQL driver and is skipped without
 * it; it reads the fields back and never opens the connection. The password stays apart
 * throughout: a text that carries one is refused, and configure takes it as an argument of its
 * own.
 */
#include "data/ServerConnection.h"

#include <QSqlDatabase>
#include <QTest>

using Parts = QMap<QString, QString>;

// How the office database's connection text is read: as libpq reads it, with no password ever in it.
class TestServerConnection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<Parts>("parts");
        // A fragment to be found anywhere in the message; an empty cell matches any text. In
        // refused rows the parts cell is only a filler, as parts are compared for accepted texts
        // alone.
        QTest::addColumn<QString>("error");
        QTest::newRow("plain pairs") << "host=office.example port=5433 dbname=fleet user=anna" << true
                                     << Parts{{"host", "office.example"},
                                              {"port", "5433"},
                                              {"dbname", "fleet"},
                                              {"user", "anna"}}
                                     << "";
        // Without the C++ escapes the text reads user='o\'neil' and sslrootcert='C:\\ca.pem';
        // inside quotes a backslash makes the next character literal, which leaves o'neil and
        // C:\ca.pem.
        QTest::newRow("quoted value with a blank, an escaped quote and a backslash")
            << "dbname='my fleet' user='o\\'neil' sslrootcert='C:\\\\ca.pem'" << true
            << Parts{{"dbname", "my fleet"}, {"user", "o'neil"}, {"sslrootcert", "C:\\ca.pem"}} << "";
        QTest::newRow("blanks around the equals sign")
            << "  dbname = fleet   host =/tmp/socket " << true
            << Parts{{"dbname", "fleet"}, {"host", "/tmp/socket"}} << "";
        QTest::newRow("a password is refused")
            << "dbname=fleet password=secret" << false << Parts{} << "keyring";
        // libpq does know this key, so the parser keeps a narrower list of its own.
        QTest::newRow("an unknown key is refused") << "dbname=fleet options='-c x=y'" << false << Parts{}
                                                   << "Unknown key in the connection text: options";
        QTest::newRow("no database") << "host=office.example" << false << Parts{} << "names no database";
        QTest::newRow("a key without a value") << "dbname=fleet host" << false << Parts{} << "has no value";
        QTest::newRow("an open quote") << "dbname='fleet" << false << Parts{} << "no closing quote";
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(Parts, parts);
        QFETCH(QString, error);
        // Starts with a leftover entry: parse has to replace the map, since a surviving "stale"
        // would break the comparison in accepted rows.
        Parts read{{"stale", "x"}};
        QString errorText;
        QCOMPARE(ServerConnection::parse(text, read, errorText), ok);
        if (ok)
            QCOMPARE(read, parts);
        QVERIFY2(errorText.contains(error), qPrintable(errorText));
    }

    // The fields of the driver, and TLS as its connect options; the password only from the caller.
    void configureSetsTheDriversFields()
    {
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
            QSKIP("Qt's PostgreSQL driver is not installed (libqt6sql6-psql)");
        {
            // Lives in an inner block so that this handle is gone before removeDatabase, which
            // warns about a connection still in use otherwise.
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("configure_test"));
            QString error;
            QVERIFY2(ServerConnection::configure(
                         db,
                         QStringLiteral("host=office.example port=5433 dbname=fleet "
                                        "user=anna sslmode=verify-full sslrootcert=/etc/ca.pem"),
                         QStringLiteral("from the keyring"), error),
                     qPrintable(error));
            QCOMPARE(db.hostName(), QStringLiteral("office.example"));
            QCOMPARE(db.port(), 5433);
            QCOMPARE(db.databaseName(), QStringLiteral("fleet"));
            QCOMPARE(db.userName(), QStringLiteral("anna"));
            QCOMPARE(db.password(), QStringLiteral("from the keyring"));
            // QSqlDatabase has no fields for the TLS settings, so they are joined with ';' into
            // its option string.
            QCOMPARE(db.connectOptions(), QStringLiteral("sslmode=verify-full;sslrootcert=/etc/ca.pem"));
            // "54x" must be refused as a whole, not read as 54.
            QVERIFY(
                !ServerConnection::configure(db, QStringLiteral("dbname=fleet port=54x"), QString(), error));
            QVERIFY2(error.contains(QStringLiteral("no number")), qPrintable(error));
            // the driver splits its options at ';': a value with one would smuggle in another option
            QVERIFY(!ServerConnection::configure(
                db, QStringLiteral("dbname=fleet sslrootcert='a;sslmode=disable'"), QString(), error));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("configure_test"));
    }

    // Only the database and the host make up the name; the user and the key path in the first text
    // must not appear.
    void displayNameShowsNoUserOrKey()
    {
        QCOMPARE(ServerConnection::displayName(QStringLiteral("host=office.example dbname=fleet user=anna "
                                                              "sslkey=/home/anna/key.pem")),
                 QStringLiteral("fleet on office.example"));
        // A host that starts with a slash is a socket directory to libpq, hence a server on the
        // same machine.
        QCOMPARE(ServerConnection::displayName(QStringLiteral("host=/run/postgresql dbname=fleet")),
                 QStringLiteral("fleet on this computer"));
    }
};

QTEST_GUILESS_MAIN(TestServerConnection)
#include "tst_serverconnection.moc"
