#include "app/StartScreen.h"

#include "widgets/PageLayout.h"
#include "data/DatabaseBackups.h"
#include "data/DatabaseLocator.h"
#include "data/DatabaseSession.h"
#include "data/SqlHelpers.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {

using SqlHelpers::tableExists;

// The summary only informs: a file another program holds locked mid-write shows "Not available" after a
// short wait instead of holding the window for the driver's full busy time-out on every query.
void waitBrieflyForLocks(QSqlDatabase& db)
{
    QSqlQuery query(db);
    query.exec(QStringLiteral("PRAGMA busy_timeout = 500"));
}

} // namespace

// Runs work on a short-lived connection to the session's trips database; the name is always removed.
template <typename Work> void StartScreen::withTripsConnection(const QString& connectionName, Work work) const
{
    const QString path = m_session ? m_session->tripsPath() : QString();
    if (path.isEmpty())
        return;
    QString error;
    QSqlDatabase db = DatabaseLocator::openShortLivedConnection(connectionName, path, error);
    if (db.isOpen()) {
        waitBrieflyForLocks(db);
        work(db);
    }
    DatabaseLocator::removeShortLivedConnection(db, connectionName);
}

StartScreen::StartScreen(DatabaseSession* session, QWidget* parent) : QWidget(parent), m_session(session)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(14);
    layout->addWidget(PageLayout::titleLabel(QStringLiteral("Quillmere Trip Organizer"), 8, this));
    layout->addWidget(PageLayout::titleLabel(QStringLiteral("Welcome back."), 3, this));

    auto* summary = new QGroupBox(QStringLiteral("Business Summary"), this);
    auto* grid = new QGridLayout(summary);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(1, 1);
    const struct
    {
        const char* caption;
        const char* initial;
        const char* objectName;
        QLabel** target;
    } rows[] = {{"Database:", "No database open", "databaseValue", &m_database},
                {"Trips:", "0", "tripsValue", &m_trips},
                {"Locations:", "0", "locationsValue", &m_locations},
                {"Current Payweek:", "None", "payweekValue", &m_payweek},
                {"Last Backup:", "Not Available", "backupValue", &m_backup}};
    int row = 0;
    for (const auto& entry : rows) {
        auto* caption = new QLabel(QString::fromLatin1(entry.caption), summary);
        QFont font = caption->font();
        font.setBold(true);
        caption->setFont(font);
        caption->setMinimumWidth(130);
        auto* value = new QLabel(QString::fromLatin1(entry.initial), summary);
        value->setObjectName(QString::fromLatin1(entry.objectName));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(caption, row, 0);
        grid->addWidget(value, row, 1);
        *entry.target = value;
        ++row;
    }
    layout->addWidget(summary);

    auto* recent = new QGroupBox(QStringLiteral("Recent Activity"), this);
    auto* recentLayout = new QVBoxLayout(recent);
    recentLayout->setContentsMargins(12, 12, 12, 12);
    m_activity = new QLabel(QStringLiteral("No recent activity available."), recent);
    m_activity->setObjectName(QStringLiteral("activityValue"));
    m_activity->setWordWrap(true);
    recentLayout->addWidget(m_activity);
    layout->addWidget(recent);

    m_missingHint = new QLabel(this);
    m_missingHint->setObjectName(QStringLiteral("missingFilesHint"));
    m_missingHint->setWordWrap(true);
    m_missingHint->setVisible(false);
    layout->addWidget(m_missingHint);
    layout->addStretch();

    refreshStartScreen();
}

void StartScreen::refreshStartScreen()
{
    const QString path = m_session ? m_session->tripsPath() : QString();
    m_database->setText(path.isEmpty() ? QStringLiteral("No database open") : QFileInfo(path).fileName());

    // a file another program holds is not read at all: each query would wait for the lock in turn
    m_tripsInUse = m_session && m_session->tripsHeldByOtherProgram();
    const int trips = m_tripsInUse ? -1 : countTableRows(QStringLiteral("trips"));
    m_trips->setText(trips < 0 ? QStringLiteral("Not available") : QString::number(trips));

    const int locations = countLocations();
    m_locations->setText(locations < 0 ? QStringLiteral("0") : QString::number(locations));

    const QString payweek = m_tripsInUse ? QString() : latestPayweek().trimmed();
    m_payweek->setText(payweek.isEmpty() ? QStringLiteral("None") : payweek);
    m_backup->setText(DatabaseBackups::lastBackupText(path, m_session ? m_session->locationsPath() : QString()));

    const QStringList lines = m_tripsInUse ? QStringList() : recentActivityLines();
    if (lines.isEmpty()) {
        m_activity->setText(QStringLiteral("No recent activity available."));
    } else {
        QStringList shown;
        for (const QString& line : lines)
            shown << QStringLiteral("\u2022 ") + line;
        m_activity->setText(shown.join(QLatin1Char('\n')));
    }

    QStringList missing;
    if (path.isEmpty())
        missing << DatabaseLocator::kTripsFileName;
    if (!m_session || m_session->locationsPath().isEmpty())
        missing << DatabaseLocator::kLocationsFileName;
    QString hint = missing.isEmpty()
                       ? QString()
                       : missing.join(QStringLiteral(" and ")) +
                             QStringLiteral(" could not be found near the application. Choose File > "
                                            "Create Missing Databases to start with empty ones.");
    if (m_tripsInUse)
        hint = QStringLiteral("trips.db is in use by another program; its figures appear when it is free.");
    m_missingHint->setText(hint);
    m_missingHint->setVisible(!hint.isEmpty());
}

QString StartScreen::sanitizeTableName(const QString& text)
{
    QString result;
    for (const QChar c : text) {
        if (c.isLetterOrNumber() || c == QLatin1Char('_'))
            result += c;
    }
    return result;
}

int StartScreen::countTableRows(const QString& table) const
{
    const QString name = sanitizeTableName(table);
    if (name.isEmpty())
        return -1;
    int count = -1;
    withTripsConnection(QStringLiteral("dashboard_count_") + name, [&](QSqlDatabase& db) {
        if (!tableExists(db, name))
            return;
        QSqlQuery query(db);
        if (query.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(name)) && query.next())
            count = query.value(0).toInt();
    });
    return count;
}

int StartScreen::countLocations() const
{
    const QString connectionName = QStringLiteral("dashboard_locations_count");
    const QString path = m_session ? m_session->locationsPath() : QString();
    if (path.isEmpty())
        return -1;
    int count = -1;
    QString error;
    QSqlDatabase db = DatabaseLocator::openShortLivedConnection(connectionName, path, error);
    if (db.isOpen())
        waitBrieflyForLocks(db);
    if (db.isOpen() && tableExists(db, QStringLiteral("locations"))) {
        QSqlQuery query(db);
        if (query.exec(QStringLiteral("SELECT COUNT(*) FROM locations")) && query.next())
            count = query.value(0).toInt();
    }
    DatabaseLocator::removeShortLivedConnection(db, connectionName);
    return count;
}

QString StartScreen::latestPayweek() const
{
    QString payweek;
    withTripsConnection(QStringLiteral("dashboard_current_payweek"), [&](QSqlDatabase& db) {
        if (!tableExists(db, QStringLiteral("trips")))
            return;
        QSqlQuery query(db);
        if (query.exec(QStringLiteral("SELECT payweek FROM trips WHERE TRIM(COALESCE(payweek,'')) <> '' ORDER BY "
                                      "substr(payweek,7,4) || substr(payweek,1,2) || substr(payweek,4,2) DESC, id "
                                      "DESC LIMIT 1")) &&
            query.next())
            payweek = query.value(0).toString().trimmed();
    });
    return payweek;
}

QStringList StartScreen::recentActivityLines() const
{
    QStringList lines;
    withTripsConnection(QStringLiteral("dashboard_recent_activity"), [&](QSqlDatabase& db) {
        if (tableExists(db, QStringLiteral("import_history"))) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("SELECT COUNT(*) FROM import_history")) && query.next()) {
                const int count = query.value(0).toInt();
                if (count > 0)
                    lines << QStringLiteral("Import history contains %1 records").arg(count);
            }
        }
        if (lines.size() <= 2 && tableExists(db, QStringLiteral("trips"))) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("SELECT trip_no FROM trips WHERE TRIM(COALESCE(trip_no,'')) <> '' ORDER "
                                          "BY id DESC LIMIT 1")) &&
                query.next()) {
                const QString tripNo = query.value(0).toString().trimmed();
                if (!tripNo.isEmpty())
                    lines << QStringLiteral("Latest trip: ") + tripNo;
            }
        }
    });
    while (lines.size() > 3)
        lines.removeLast();
    return lines;
}
