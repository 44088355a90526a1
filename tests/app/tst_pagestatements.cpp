#include "app/StartScreen.h"
#include "demo/DemoData.h"
#include "locations/LocationsPage.h"
#include "pdfimport/ImportHistoryPage.h"
#include "reports/ReportsPage.h"
#include "settlements/EditSettlementPage.h"
#include "settlements/ViewPayweekPage.h"
#include "support/ScriptedPrompts.h"
#include "support/TestStorage.h"
#include "totals/PayTotalsPage.h"
#include "trips/TripsPage.h"
#include "widgets/PageConnection.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// On a real network every statement is a round trip: a page refresh on the office database may send at
// most this many.
constexpr int kMostStatementsPerRefresh = 10;

// The statements the server ran in this test's database, read from pg_stat_statements; the counting
// statements themselves name the view and are left out.
class StatementCounter
{
public:
    explicit StatementCounter(QSqlDatabase& db) : m_db(db) {}

    bool prepare(QString& errorText)
    {
        QSqlQuery query(m_db);
        if (!query.exec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_stat_statements SCHEMA public"))) {
            errorText = query.lastError().text();
            return false;
        }
        return reset(errorText);
    }
    bool reset(QString& errorText)
    {
        QSqlQuery query(m_db);
        if (query.exec(
                QStringLiteral("SELECT public.pg_stat_statements_reset(0, (SELECT oid FROM pg_database "
                               "WHERE datname = current_database()), 0)")))
            return true;
        errorText = query.lastError().text();
        return false;
    }
    // -1 when the view cannot be read
    int count(QStringList* texts = nullptr)
    {
        QSqlQuery query(m_db);
        if (!query.exec(
                QStringLiteral("SELECT calls, query FROM public.pg_stat_statements WHERE dbid = (SELECT "
                               "oid FROM pg_database WHERE datname = current_database()) AND query "
                               "NOT LIKE '%pg_stat_statements%'")))
            return -1;
        int calls = 0;
        while (query.next()) {
            calls += query.value(0).toInt();
            if (texts)
                *texts << query.value(0).toString() + QStringLiteral("x ") +
                              query.value(1).toString().simplified().left(120);
        }
        return calls;
    }

private:
    QSqlDatabase& m_db;
};

// A page open on the session's storage, and what the page does when the driver comes back to it.
struct OpenPage
{
    std::unique_ptr<QWidget> widget;
    std::function<void()> refresh;
};

template <typename Page> OpenPage pageOnConnection(DatabaseSession& session)
{
    auto* page = new Page(&session);
    OpenPage open{std::unique_ptr<QWidget>(page), [page] {
                      page->connection()->markStale();
                      page->connection()->refreshIfStale();
                  }};
    if (!page->connection()->ensureOpen())
        open.refresh = nullptr;
    return open;
}

OpenPage openPage(const QString& name, DatabaseSession& session)
{
    if (name == QLatin1String("Trips"))
        return pageOnConnection<TripsPage>(session);
    if (name == QLatin1String("Locations"))
        return pageOnConnection<LocationsPage>(session);
    if (name == QLatin1String("Edit Settlement"))
        return pageOnConnection<EditSettlementPage>(session);
    if (name == QLatin1String("View Payweek"))
        return pageOnConnection<ViewPayweekPage>(session);
    if (name == QLatin1String("Pay Totals"))
        return pageOnConnection<PayTotalsPage>(session);
    if (name == QLatin1String("Reports"))
        return pageOnConnection<ReportsPage>(session);
    if (name == QLatin1String("Database Activity History")) {
        auto* page = new ImportHistoryPage(&session);
        return {std::unique_ptr<QWidget>(page), [page] { page->refreshHistory(); }};
    }
    auto* screen = new StartScreen(&session);
    screen->refreshStartScreen(); // its connections are opened once and kept
    return {std::unique_ptr<QWidget>(screen), [screen] { screen->refreshStartScreen(); }};
}

} // namespace

// Every page's refresh on the office database stays within a few statements, whatever the data: a page
// that asked once per row or per week would be slow on any real network long before it shows.
class TestPageStatements : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void refreshSendsFewStatements_data()
    {
        QTest::addColumn<QString>("page");
        for (const char* page : {"Start Screen", "Trips", "Locations", "Edit Settlement", "View Payweek",
                                 "Pay Totals", "Reports", "Database Activity History"})
            QTest::newRow(page) << QString::fromLatin1(page);
    }

    void refreshSendsFewStatements()
    {
        QM_REQUIRE_STORAGE(TestStorage::Kind::Postgres);
        QFETCH(QString, page);
        ScriptedPrompts prompts;
        TestStorage storage(TestStorage::Kind::Postgres);
        QVERIFY(storage.isValid());
        DemoData::Options options;
        options.years = 1;
        DemoData::Counts counts;
        QString error;
        QVERIFY2(DemoData::fillTrips(storage.trips(), options, counts, error), qPrintable(error));
        QVERIFY2(DemoData::fillLocations(storage.locations(), counts, error), qPrintable(error));
        StatementCounter counter(storage.trips());
        QVERIFY2(counter.prepare(error), qPrintable(error));
        DatabaseSession session;
        QVERIFY(storage.attach(session));

        OpenPage open = openPage(page, session);
        QVERIFY2(open.refresh, "the page did not open on the office database");
        open.refresh(); // the first refresh may make what a later one reuses
        QVERIFY2(counter.reset(error), qPrintable(error));
        open.refresh();
        QStringList texts;
        const int statements = counter.count(&texts);
        QVERIFY(statements > 0); // the refresh read its data from the server
        if (statements > kMostStatementsPerRefresh)
            qInfo().noquote() << texts.join(QLatin1Char('\n'));
        QVERIFY2(statements <= kMostStatementsPerRefresh,
                 qPrintable(QStringLiteral("%1 statements, the list above").arg(statements)));
        QVERIFY2(prompts.prompts().isEmpty(), qPrintable(prompts.describe()));
    }
};

QTEST_MAIN(TestPageStatements)
#include "tst_pagestatements.moc"
