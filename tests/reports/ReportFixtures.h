#pragma once

#include "data/DatabaseLocator.h"
#include "support/TestDatabases.h"

#include <QSqlDatabase>
#include <QString>
#include <QTest>

// A connection opened the way another page opens its own (normally the Trips page's
// "trips_connection"), for the reports to borrow; closed and removed again at the end.
class BorrowedConnection
{
public:
    BorrowedConnection(const QString& name, const QString& path) : m_name(name)
    {
        QString error;
        if (!DatabaseLocator::openNamedConnection(m_db, m_name, path, error))
            QTest::qFail(qPrintable(QStringLiteral("could not open ") + name + QStringLiteral(": ") + error),
                         __FILE__, __LINE__);
    }
    ~BorrowedConnection() { DatabaseLocator::closeNamedConnection(m_db, m_name); }
    BorrowedConnection(const BorrowedConnection&) = delete;
    BorrowedConnection& operator=(const BorrowedConnection&) = delete;

    QSqlDatabase& db() { return m_db; }
    void close() { m_db.close(); }

private:
    QString m_name;
    QSqlDatabase m_db;
};

// One trip with the figures the reports read; the rest of the columns keep the fixture's zeros.
inline void addReportTrip(QSqlDatabase& db, const QString& tripNo, const QString& payweek, double totalMiles,
                          double totalRevenue, QVariantMap extra = QVariantMap())
{
    extra.insert(QStringLiteral("total_miles"), totalMiles);
    extra.insert(QStringLiteral("total_revenue"), totalRevenue);
    Fixture::insertTrip(db, tripNo, payweek, extra);
}

// A non-trip settlement line of the payweek: revenue or expense.
inline void addSettlementLine(QSqlDatabase& db, const QString& payweek, const QString& kind, double amount)
{
    Fixture::insertRow(db, QStringLiteral("settlement_non_trip_items"),
                       {{QStringLiteral("settlement_date"), payweek},
                        {QStringLiteral("kind"), kind},
                        {QStringLiteral("name"), QStringLiteral("Line")},
                        {QStringLiteral("amount"), amount}});
}
