#pragma once

#include "widgets/PageActions.h"

#include <QStringList>
#include <QWidget>

class DatabaseSession;
class QLabel;
class QPushButton;
class QThread;

// The first page: a welcome and a small business summary read fresh from the database files on
// every refresh, through short-lived connections. Nothing is cached and no failure is shown.
class StartScreen : public QWidget, public PageWithActions
{
    Q_OBJECT
public:
    QAction* action(PageAction id) const override { return m_actions.action(id); }
    // Where the files' health (quick_check, tables) is read: by each refresh, or only by the worker of
    // checkFilesInBackground (the window's start screen: its first refresh must not read a large file)
    enum class HealthChecks { OnRefresh, InWorker };
    explicit StartScreen(DatabaseSession* session, QWidget* parent = nullptr,
                         HealthChecks checks = HealthChecks::OnRefresh);
    ~StartScreen() override;

    void refreshStartScreen();

    int countTableRows(const QString& table) const;
    // the trips counted and shown (the window's first look leaves this until after its first frame)
    void showTripCount();
    int countLocations() const;
    QString latestPayweek() const;
    QStringList recentActivityLines() const;
    static QString sanitizeTableName(const QString& text);

    // A trips.db or locations.db that is missing, empty of the program's tables or damaged, and the
    // newest good copy beside it that could bring its data back.
    struct Recovery
    {
        QString fileName; // trips.db
        QString target;   // where the file is (or would be)
        QString problem;  // "is damaged (...)"
        QString copy;     // the newest good copy; empty when there is none
    };
    // the session's files (a missing one where it would be found)
    QList<Recovery> recoveriesNeeded() const;
    // Restores every file of the offer through the safe import path, after asking.
    void restoreNewestCopies();
    // From deferHealthChecks on no refresh reads the files' health (quick_check, tables) itself:
    // checkFilesInBackground reads it in a worker thread on its own read-only connections, once per change
    // of a file, and the screen refreshes when it is known. Without deferHealthChecks a refresh reads it.
    void deferHealthChecks() { m_deferChecks = true; }
    void checkFilesInBackground();
    bool checkingFiles() const { return m_checkThread != nullptr; }
    // what the page says above the summary, true to the state: no trips file, an empty one, or data
    struct FirstStartTexts
    {
        QString welcome;
        QString guide;
    };
    static FirstStartTexts firstStartTexts(const QString& tripsPath, int tripCount);
    QLabel* welcomeLabel() const { return m_welcome; }
    QLabel* guideLabel() const { return m_guide; }

    QLabel* databaseValue() const { return m_database; }
    QLabel* tripsValue() const { return m_trips; }
    QLabel* locationsValue() const { return m_locations; }
    QLabel* payweekValue() const { return m_payweek; }
    QLabel* backupValue() const { return m_backup; }
    // under Last Backup while the newest backup of the files failed in this run, with the reason
    QLabel* backupFailureValue() const { return m_backupFailure; }
    QLabel* activityValue() const { return m_activity; }
    // shown only while a database file is missing (points to the way of creating it) or held by another
    // program
    QLabel* missingFilesHint() const { return m_missingHint; }
    // the last refresh found trips.db held by another program
    bool tripsInUse() const { return m_tripsInUse; }
    // shown while a file needs its way back: what is wrong and which copy would restore it
    QLabel* recoveryHint() const { return m_recoveryHint; }
    QPushButton* restoreButton() const { return m_restoreButton; }

Q_SIGNALS:
    // a file was restored: the session opens its files again and the pages reload
    void databaseRestored();
    // the worker has read the files' health and the screen says it
    void filesChecked();

private:
    PageActions m_actions{this};
    QString healthPath(const QString& fileName) const;
    // readHealthNow false: a file whose health the worker has not read since it changed is left out
    QList<Recovery> recoveries(bool readHealthNow) const;
    template <typename Work> void withTripsConnection(const QString& connectionName, Work work) const;

    DatabaseSession* m_session = nullptr;
    bool m_tripsInUse = false;
    QLabel* m_welcome = nullptr;
    QLabel* m_guide = nullptr;
    QLabel* m_database = nullptr;
    QLabel* m_trips = nullptr;
    QLabel* m_locations = nullptr;
    QLabel* m_payweek = nullptr;
    QLabel* m_backup = nullptr;
    QLabel* m_backupFailure = nullptr;
    QLabel* m_activity = nullptr;
    QLabel* m_missingHint = nullptr;
    QLabel* m_recoveryHint = nullptr;
    QPushButton* m_restoreButton = nullptr;
    QList<Recovery> m_recoveries;
    bool m_deferChecks = false;
    bool m_checksStarted = false;
    // the window's first look counts no trips: the count grows with the file, and follows the first frame
    bool m_countAfterFirstFrame = false;
    QThread* m_checkThread = nullptr;
    QStringList m_checkedPaths; // the files the running check reads
};
