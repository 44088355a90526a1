#pragma once

#include "widgets/PageCallbacks.h"

#include <QStringList>
#include <QWidget>

class DatabaseSession;
class QLabel;

// The first page: a welcome and a small business summary read fresh from the database files on
// every refresh, through short-lived connections. Nothing is cached and no failure is shown.
class StartScreen : public QWidget
{
    Q_OBJECT
public:
    explicit StartScreen(DatabaseSession* session, QWidget* parent = nullptr);

    void refreshStartScreen();

    int countTableRows(const QString& table) const;
    int countLocations() const;
    QString latestPayweek() const;
    QStringList recentActivityLines() const;
    static QString sanitizeTableName(const QString& text);

    QLabel* databaseValue() const { return m_database; }
    QLabel* tripsValue() const { return m_trips; }
    QLabel* locationsValue() const { return m_locations; }
    QLabel* payweekValue() const { return m_payweek; }
    QLabel* backupValue() const { return m_backup; }
    QLabel* activityValue() const { return m_activity; }
    // shown only while a database file is missing (points to the way of creating it) or held by another program
    QLabel* missingFilesHint() const { return m_missingHint; }
    // the last refresh found trips.db held by another program
    bool tripsInUse() const { return m_tripsInUse; }

private:
    template <typename Work> void withTripsConnection(const QString& connectionName, Work work) const;

    DatabaseSession* m_session = nullptr;
    bool m_tripsInUse = false;
    QLabel* m_database = nullptr;
    QLabel* m_trips = nullptr;
    QLabel* m_locations = nullptr;
    QLabel* m_payweek = nullptr;
    QLabel* m_backup = nullptr;
    QLabel* m_activity = nullptr;
    QLabel* m_missingHint = nullptr;
};
