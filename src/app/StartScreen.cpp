#include "app/StartScreen.h"

#include "app/AfterFirstFrame.h"

#include "data/DatabaseBackups.h"
#include "data/DatabaseChecks.h"
#include "data/DatabaseFileTransfer.h"
#include "data/DatabaseLocator.h"
#include "data/DatabaseSession.h"
#include "data/StartSummaryRepository.h"
#include "pdfimport/ImportHistoryRepository.h"
#include "widgets/PageLayout.h"
#include "widgets/UserPrompts.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace {

// A value read from the file may be a megabyte long; the summary shows its start only, so that no
// label asks for a window wider than the screen.
constexpr int kShownValueLength = 60;

QString shownValue(const QString& value)
{
    // A text of exactly 60 characters passes unchanged; one of 61 becomes its first 60 plus the
    // ellipsis.
    if (value.size() <= kShownValueLength)
        return value;
    return value.left(kShownValueLength) + QChar(0x2026);
}

// The health of a file is read again only when the file changed: a quick_check on every visit of the
// start screen would cost the driver time on a large file.
struct SeenHealth
{
    qint64 size = -1;
    QDateTime modified;
    DatabaseFileTransfer::FileHealth health = DatabaseFileTransfer::FileHealth::Missing;
    QString detail;
};

QHash<QString, SeenHealth>& seenHealth()
{
    static QHash<QString, SeenHealth> seen;
    return seen;
}

// The file as it is now, before any health is read
SeenHealth unreadHealth(const QString& path)
{
    const QFileInfo info(path);
    SeenHealth entry;
    entry.size = info.exists() ? info.size() : -1;
    entry.modified = info.exists() ? info.lastModified() : QDateTime();
    return entry;
}

// The health read since the file last changed, or nullptr
const SeenHealth* knownHealth(const QString& path)
{
    const SeenHealth now = unreadHealth(path);
    auto found = seenHealth().constFind(path);
    if (found != seenHealth().constEnd() && found->size == now.size && found->modified == now.modified)
        return &*found;
    return nullptr;
}

void rememberHealth(const QString& path, const SeenHealth& entry)
{
    // a file in use by another program is looked at again next time
    if (!entry.detail.contains(QLatin1String("in use")))
        seenHealth().insert(path, entry);
}

DatabaseFileTransfer::FileHealth cachedHealth(const QString& path, bool trips, QString& detail)
{
    if (const SeenHealth* known = knownHealth(path)) {
        detail = known->detail;
        return known->health;
    }
    SeenHealth entry = unreadHealth(path);
    entry.health = DatabaseFileTransfer::checkDatabaseFile(path, trips, &entry.detail);
    rememberHealth(path, entry);
    detail = entry.detail;
    return entry.health;
}

} // namespace

namespace {

// On the office database the summary keeps one connection per schema open: each new one costs the server
// several round trips, and the files' reason for short-lived ones (a file replaced under them) is none there.
QString serverConnectionName(const StartScreen* screen, bool trips)
{
    return QStringLiteral("dashboard_server_%1_%2")
        .arg(trips ? QStringLiteral("trips") : QStringLiteral("locations"))
        .arg(quintptr(screen));
}

void closeServerConnections(const QStringList& names)
{
    for (const QString& name : names) {
        QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false) : QSqlDatabase();
        StoreLocation::closeConnection(db, name);
    }
}

// Opens the summary's connection (a short-lived one on a file) and sets its short lock wait.
bool openSummaryConnection(const StartScreen* screen, const DatabaseSession& session, bool trips,
                           const QString& fileConnectionName, QSqlDatabase& db)
{
    QString error;
    const StoreLocation store = trips ? session.tripsStore() : session.locationsStore();
    const QString fileName = trips ? DatabaseLocator::kTripsFileName : DatabaseLocator::kLocationsFileName;
    if (!session.usesServer()) {
        if (!store.open(db, fileConnectionName, fileName, error))
            return false;
        StartSummaryRepository::waitBrieflyForLocks(db);
        return true;
    }
    const QString name = serverConnectionName(screen, trips);
    db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false) : QSqlDatabase();
    if (db.isOpen())
        return true;
    if (!store.open(db, name, fileName, error))
        return false;
    StartSummaryRepository::waitBrieflyForLocks(db);
    return true;
}

void closeSummaryConnection(const DatabaseSession& session, QSqlDatabase& db,
                            const QString& fileConnectionName)
{
    if (session.usesServer())
        db = QSqlDatabase(); // kept for the next refresh
    else
        StoreLocation::closeConnection(db, fileConnectionName);
}

} // namespace

// Runs work on a connection to the session's trips database: a short-lived one on a file.
template <typename Work> void StartScreen::withTripsConnection(const QString& connectionName, Work work) const
{
    if (!m_session || !m_session->hasTrips())
        return;
    QSqlDatabase db;
    if (openSummaryConnection(this, *m_session, true, connectionName, db))
        work(db);
    closeSummaryConnection(*m_session, db, connectionName);
}

StartScreen::StartScreen(DatabaseSession* session, QWidget* parent, HealthChecks checks)
    : QWidget(parent), m_session(session), m_deferChecks(checks == HealthChecks::InWorker),
      m_countAfterFirstFrame(checks == HealthChecks::InWorker)
{
    // the server connections go with the screen, and with the storage they were opened on
    const QStringList serverNames{serverConnectionName(this, true), serverConnectionName(this, false)};
    connect(this, &QObject::destroyed, [serverNames] { closeServerConnections(serverNames); });
    if (m_session)
        connect(m_session, &DatabaseSession::tripsFileOpened, this,
                [serverNames] { closeServerConnections(serverNames); });
    // a small window scrolls the page instead of squeezing its rows on top of each other
    QVBoxLayout* layout = PageLayout::scrollPage(this, 18, 14, PageLayout::Frame::Flush).layout;
    layout->addWidget(PageLayout::titleLabel(QStringLiteral("Quillmere Trip Organizer"), 8, this));
    m_welcome = PageLayout::titleLabel(QStringLiteral("Welcome."), 3, this);
    m_welcome->setObjectName(QStringLiteral("welcomeLabel"));
    layout->addWidget(m_welcome);
    m_guide = new QLabel(this);
    m_guide->setObjectName(QStringLiteral("startGuideLabel"));
    m_guide->setWordWrap(true);
    layout->addWidget(m_guide);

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
        // the window's size never follows a value read from the file
        value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        grid->addWidget(caption, row, 0);
        grid->addWidget(value, row, 1);
        *entry.target = value;
        ++row;
    }
    m_backupFailure = new QLabel(summary);
    m_backupFailure->setObjectName(QStringLiteral("backupFailureValue"));
    m_backupFailure->setWordWrap(true);
    m_backupFailure->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_backupFailure->setVisible(false);
    grid->addWidget(m_backupFailure, row, 1);
    layout->addWidget(summary);

    auto* recent = new QGroupBox(QStringLiteral("Recent Activity"), this);
    auto* recentLayout = new QVBoxLayout(recent);
    recentLayout->setContentsMargins(12, 12, 12, 12);
    m_activity = new QLabel(QStringLiteral("No recent activity available."), recent);
    m_activity->setObjectName(QStringLiteral("activityValue"));
    m_activity->setWordWrap(true);
    m_activity->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    recentLayout->addWidget(m_activity);
    layout->addWidget(recent);

    m_missingHint = new QLabel(this);
    m_missingHint->setObjectName(QStringLiteral("missingFilesHint"));
    m_missingHint->setWordWrap(true);
    m_missingHint->setVisible(false);
    layout->addWidget(m_missingHint);

    m_recoveryHint = new QLabel(this);
    m_recoveryHint->setObjectName(QStringLiteral("recoveryHint"));
    m_recoveryHint->setWordWrap(true);
    m_recoveryHint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_recoveryHint->setVisible(false);
    layout->addWidget(m_recoveryHint);
    auto* restoreRow = new QHBoxLayout();
    m_restoreButton = PageLayout::button(QStringLiteral("Restore Newest Good Copy"),
                                         QStringLiteral("restoreButton"), this, restoreRow);
    restoreRow->addStretch();
    m_restoreButton->setVisible(false);
    layout->addLayout(restoreRow);
    connect(m_restoreButton, &QPushButton::clicked, this, &StartScreen::restoreNewestCopies);
    // the window's menus and keys give their commands through these
    connect(m_actions.add(PageAction::Refresh, QStringLiteral("Refresh")), &QAction::triggered, this,
            &StartScreen::refreshStartScreen);
    layout->addStretch();

    // the window fills it once its files are placed, not twice at start; a screen on its own shows them now
    if (!m_deferChecks)
        refreshStartScreen();
}

namespace {

QString activityText(const QStringList& lines)
{
    if (lines.isEmpty())
        return QStringLiteral("No recent activity available.");
    QStringList shown;
    for (const QString& line : lines)
        shown << QStringLiteral("\u2022 ") + shownValue(line);
    return shown.join(QLatin1Char('\n'));
}

QString missingFilesText(const QString& tripsPath, const QString& locationsPath, bool tripsInUse)
{
    if (tripsInUse)
        return QStringLiteral("trips.db is in use by another program; its figures appear when it is free.");
    QStringList missing;
    if (tripsPath.isEmpty())
        missing << DatabaseLocator::kTripsFileName;
    if (locationsPath.isEmpty())
        missing << DatabaseLocator::kLocationsFileName;
    return missing.isEmpty() ? QString()
                             : missing.join(QStringLiteral(" and ")) +
                                   QStringLiteral(" could not be found near the application. Choose File > "
                                                  "Create Missing Databases to start with empty ones.");
}

// What the page says of one file that needs a way back: a leftover, a foreign schema, no copy, or a copy.
QString recoveryLine(const StartScreen::Recovery& recovery)
{
    if (recovery.copy.isEmpty() && recovery.problem.startsWith(QLatin1String("had a leftover")))
        return recovery.fileName + QLatin1Char(' ') + recovery.problem + QLatin1Char('.');
    if (recovery.copy.isEmpty() && !DatabaseLocator::foreignSchemaOf(recovery.target).isEmpty())
        return recovery.fileName + QLatin1Char(' ') + recovery.problem +
               QStringLiteral(". It is open read-only, so nothing is saved into it. To keep only "
                              "its data, open it again with File > Open %1... and answer Yes.")
                   .arg(recovery.fileName);
    if (recovery.copy.isEmpty())
        return recovery.fileName + QLatin1Char(' ') + recovery.problem +
               QStringLiteral(" and no good copy was found beside it. Import an exported copy on the "
                              "Settings page.");
    return recovery.fileName + QLatin1Char(' ') + recovery.problem +
           QStringLiteral(". A good copy from %1 is beside it:\n%2")
               .arg(QFileInfo(recovery.copy).lastModified().toString(QStringLiteral("MM/dd/yyyy hh:mm")),
                    recovery.copy);
}

} // namespace

void StartScreen::refreshStartScreen()
{
    // on the office database the texts name it in place of the files, and nothing is said about files
    const bool onServer = m_session && m_session->usesServer();
    const QString path = !m_session ? QString()
                         : onServer ? m_session->storageName()
                                    : m_session->tripsPath();
    // the office database is named as the window title names it
    m_database->setText(path.isEmpty() ? QStringLiteral("No database open")
                        : onServer     ? QStringLiteral("Office database ") + path
                                       : QFileInfo(path).fileName());

    // a file another program holds is not read at all: each query would wait for the lock in turn
    m_tripsInUse = m_session && m_session->tripsHeldByOtherProgram();
    int trips = -1;
    if (m_tripsInUse) {
        m_trips->setText(QStringLiteral("Not available"));
    } else if (std::exchange(m_countAfterFirstFrame, false)) {
        withTripsConnection(QStringLiteral("dashboard_any_trips"), [&](QSqlDatabase& db) {
            trips = StartSummaryRepository::anyRows(db, QStringLiteral("trips"));
        });
        m_trips->setText(trips < 0 ? QStringLiteral("Not available") : QString());
        if (trips >= 0)
            AfterFirstFrame::run(window(), [screen = QPointer<StartScreen>(this)] {
                if (screen)
                    screen->showTripCount();
            });
    } else {
        trips = countTableRows(QStringLiteral("trips"));
        m_trips->setText(trips < 0 ? QStringLiteral("Not available") : QString::number(trips));
    }

    const int locations = countLocations();
    m_locations->setText(locations < 0 ? QStringLiteral("0") : QString::number(locations));

    const QString payweek = m_tripsInUse ? QString() : latestPayweek().trimmed();
    m_payweek->setText(payweek.isEmpty() ? QStringLiteral("None") : shownValue(payweek));
    const QString locationsPath = !m_session ? QString() : onServer ? path : m_session->locationsPath();
    const QString tripsFile = onServer ? QString() : path;
    const QString locationsFile = onServer ? QString() : locationsPath;
    m_backup->setText(DatabaseBackups::lastBackupText(tripsFile, locationsFile));
    const QString backupFailure = DatabaseBackups::lastFailureText(tripsFile, locationsFile);
    m_backupFailure->setText(backupFailure);
    m_backupFailure->setVisible(!backupFailure.isEmpty());

    m_activity->setText(activityText(m_tripsInUse ? QStringList() : recentActivityLines()));

    // a file held by another program is not counted: its trips are not known to be none
    FirstStartTexts texts = firstStartTexts(onServer ? QStringLiteral("the office database ") + path : path,
                                            m_tripsInUse ? 1 : trips);
    if (onServer) // the server's backups are its own, not the two files'
        texts.guide.replace(QStringLiteral(", and back up both files from Settings now and then"), QString());
    m_welcome->setText(texts.welcome);
    m_guide->setText(texts.guide);

    const QString hint = missingFilesText(path, locationsPath, m_tripsInUse);
    m_missingHint->setText(hint);
    m_missingHint->setVisible(!hint.isEmpty());

    // the way back after a failure: said once here, not as a box per page
    m_recoveries = onServer ? QList<Recovery>() : recoveriesNeeded();
    if (m_checksStarted && !onServer)
        checkFilesInBackground();
    QStringList recoveryLines;
    bool anyCopy = false;
    for (const Recovery& recovery : m_recoveries) {
        recoveryLines << recoveryLine(recovery);
        anyCopy = anyCopy || !recovery.copy.isEmpty();
    }
    m_recoveryHint->setText(recoveryLines.join(QStringLiteral("\n\n")));
    m_recoveryHint->setVisible(!recoveryLines.isEmpty());
    m_restoreButton->setVisible(anyCopy);
}

QString StartScreen::healthPath(const QString& fileName) const
{
    const bool trips = fileName == DatabaseLocator::kTripsFileName;
    const QString target = !m_session ? QString()
                           : trips    ? m_session->tripsPath()
                                      : m_session->locationsPath();
    QString path = target.isEmpty() ? DatabaseLocator::findOrDefaultDatabaseFile(fileName) : target;
    if (target.isEmpty()) {
        // a missing file is looked for where it would be found: the first folder with a copy of it
        for (const QString& dir : DatabaseLocator::candidateDirectories(
                 QDir::currentPath(), QCoreApplication::applicationDirPath())) {
            const QString candidate = QDir::cleanPath(QDir(dir).absoluteFilePath(fileName));
            if (!DatabaseFileTransfer::restoreCandidates(candidate).isEmpty()) {
                path = candidate;
                break;
            }
        }
    }
    return path;
}

QList<StartScreen::Recovery> StartScreen::recoveriesNeeded() const
{
    return recoveries(!m_deferChecks);
}

QList<StartScreen::Recovery> StartScreen::recoveries(bool readHealthNow) const
{
    QList<Recovery> result;
    for (const QString& fileName : {DatabaseLocator::kTripsFileName, DatabaseLocator::kLocationsFileName}) {
        const bool trips = fileName == DatabaseLocator::kTripsFileName;
        const QString path = healthPath(fileName);
        // until the worker has read a changed file, nothing is said about it
        if (!readHealthNow && !knownHealth(path))
            continue;
        QString detail;
        const QString aside = DatabaseLocator::setAsideJournalOf(path);
        if (cachedHealth(path, trips, detail) == DatabaseFileTransfer::FileHealth::Good) {
            if (!aside.isEmpty())
                result << Recovery{
                    fileName, path,
                    QStringLiteral("had a leftover journal of another database beside it; it was "
                                   "moved aside unapplied to ") +
                        aside,
                    QString()};
            continue;
        }
        if (!DatabaseLocator::damageOf(path).isEmpty())
            detail += QStringLiteral(" and is open read-only, so nothing writes into it");
        const QString copy = DatabaseFileTransfer::newestGoodCopy(path, trips);
        // a missing file without any copy is the first start: the missing-files hint covers it
        if (copy.isEmpty() && !QFileInfo::exists(path))
            continue;
        result << Recovery{fileName, path, detail, copy};
    }
    return result;
}

void StartScreen::restoreNewestCopies()
{
    const QString title = QStringLiteral("Restore Database");
    // the driver asked: what the files are now is read here, whether the worker has read them or not
    for (const Recovery& recovery : recoveries(true)) {
        if (recovery.copy.isEmpty())
            continue;
        const QString question = recovery.fileName + QLatin1Char(' ') + recovery.problem +
                                 QStringLiteral(".\n\nRestore it from the newest good copy?\n\n") +
                                 recovery.copy +
                                 (QFileInfo::exists(recovery.target) && QFileInfo(recovery.target).size() > 0
                                      ? QStringLiteral("\n\nThe current file is kept as a safety backup.")
                                      : QString());
        if (UserPrompts::question(this, title, question, QMessageBox::Yes | QMessageBox::No,
                                  QMessageBox::No) != QMessageBox::Yes)
            continue;
        DatabaseLocator::closeAllSqliteConnections();
        QString error;
        if (!DatabaseFileTransfer::replaceDatabaseFile(recovery.copy, recovery.target, error)) {
            UserPrompts::critical(this, QStringLiteral("Restore Database Failed"), error);
            continue;
        }
        QString logError; // a failed log row after a good restore is not worth a message
        ImportHistoryRepository::logActivity(QStringLiteral("Restore"), recovery.fileName, recovery.copy,
                                             logError);
        UserPrompts::information(this, QStringLiteral("Database Restored"),
                                 recovery.fileName + QStringLiteral(" was restored from:\n\n") +
                                     recovery.copy);
        Q_EMIT databaseRestored();
    }
    refreshStartScreen();
}

// Depends on its two arguments and, without a trips file, on the working folder. An empty path is
// tested first, so the count does not matter then; a count above 0 gives the welcome back.
StartScreen::FirstStartTexts StartScreen::firstStartTexts(const QString& tripsPath, int tripCount)
{
    // a long path must wrap at its folders instead of widening the window
    const auto breakable = [](QString path) {
        // Puts a zero-width space after each separator, which gives the label a place to break the
        // line: in C:\data\trips.db after each backslash. The result contains invisible characters
        // and is for display only, not for opening a file.
        return QDir::toNativeSeparators(path).replace(QDir::separator(),
                                                      QString(QDir::separator()) + QChar(0x200B));
    };
    FirstStartTexts texts;
    if (tripsPath.isEmpty()) {
        texts.welcome = QStringLiteral("Welcome to Quillmere Trip Organizer.");
        texts.guide =
            QStringLiteral(
                "Your trips, settlements and pay are kept in a file named trips.db, your pickup and "
                "delivery places in locations.db. The program looks for both in its working folder (") +
            breakable(QDir::currentPath()) +
            QStringLiteral(
                ") and beside the program, and found no trips.db. Once the files exist, the first step "
                "is to add a trip on the Trips page, or to read the fuel of a settlement statement with "
                "Import Settlement PDF.");
    } else if (tripCount <= 0) {
        texts.welcome = QStringLiteral("Welcome to Quillmere Trip Organizer.");
        texts.guide =
            QStringLiteral("Your trips are kept in ") + breakable(tripsPath) +
            QStringLiteral(
                ", which holds no trips yet. First step: on the Trips page press New Trip, fill in the "
                "trip number, payweek, miles and pay, and press Save Trip / Changes; or read the fuel of "
                "a settlement statement with Import Settlement PDF. The week's other settlement lines "
                "go on Edit Settlement.");
    } else {
        texts.welcome = QStringLiteral("Welcome back.");
        texts.guide =
            QStringLiteral("Your trips are kept in ") + breakable(tripsPath) +
            QStringLiteral(". Add this week's trips on Trips, read the week on View Payweek, and back "
                           "up both files from Settings now and then.");
    }
    return texts;
}

// A table name cannot be bound as a query parameter, so it is reduced to characters that can be
// pasted into the SQL. Other characters are dropped, not replaced: "import-history" becomes
// "importhistory", while "import_history" stays as it is. Letters and digits of any script are
// kept.
QString StartScreen::sanitizeTableName(const QString& text)
{
    QString result;
    for (const QChar c : text) {
        if (c.isLetterOrNumber() || c == QLatin1Char('_'))
            result += c;
    }
    return result;
}

void StartScreen::showTripCount()
{
    const int trips = countTableRows(QStringLiteral("trips"));
    m_trips->setText(trips < 0 ? QStringLiteral("Not available") : QString::number(trips));
}

int StartScreen::countTableRows(const QString& table) const
{
    const QString name = sanitizeTableName(table);
    if (name.isEmpty())
        return -1;
    int count = -1;
    withTripsConnection(QStringLiteral("dashboard_count_") + name,
                        [&](QSqlDatabase& db) { count = StartSummaryRepository::countRows(db, name); });
    return count;
}

int StartScreen::countLocations() const
{
    const QString connectionName = QStringLiteral("dashboard_locations_count");
    if (!m_session || !m_session->hasLocations())
        return -1;
    int count = -1;
    QSqlDatabase db;
    // the summary only informs: a locked file shows "Not available" after a short wait
    if (openSummaryConnection(this, *m_session, false, connectionName, db))
        count = StartSummaryRepository::countRows(db, QStringLiteral("locations"));
    closeSummaryConnection(*m_session, db, connectionName);
    return count;
}

QString StartScreen::latestPayweek() const
{
    QString payweek;
    withTripsConnection(QStringLiteral("dashboard_current_payweek"),
                        [&](QSqlDatabase& db) { payweek = StartSummaryRepository::latestPayweek(db); });
    return payweek;
}

QStringList StartScreen::recentActivityLines() const
{
    QStringList lines;
    withTripsConnection(QStringLiteral("dashboard_recent_activity"), [&](QSqlDatabase& db) {
        const int imports = StartSummaryRepository::countRows(db, QStringLiteral("import_history"));
        if (imports > 0)
            lines << QStringLiteral("Import history contains %1 records").arg(imports);
        const QString tripNo = lines.size() <= 2 ? StartSummaryRepository::latestTripNumber(db) : QString();
        if (!tripNo.isEmpty())
            lines << QStringLiteral("Latest trip: ") + tripNo;
    });
    while (lines.size() > 3)
        lines.removeLast();
    return lines;
}

StartScreen::~StartScreen()
{
    // the worker reads files on its own connections: it ends before the screen that takes its result
    if (m_checkThread)
        m_checkThread->wait();
    // its result is not taken: a page's connection checks the file itself again
    for (const QString& path : std::as_const(m_checkedPaths))
        DatabaseChecks::checkFinished(path, QString(), QString());
}

void StartScreen::checkFilesInBackground()
{
    m_deferChecks = true;
    m_checksStarted = true;
    if (m_checkThread)
        return; // the running check refreshes when done, and a file changed meanwhile is read then
    struct Job
    {
        QString path;
        bool trips = false;
        SeenHealth seen;
        QString mark; // taken before the check: a change during it is not taken as checked
    };
    auto jobs = std::make_shared<QList<Job>>();
    for (const QString& fileName : {DatabaseLocator::kTripsFileName, DatabaseLocator::kLocationsFileName}) {
        const QString path = healthPath(fileName);
        if (!knownHealth(path))
            jobs->append(Job{path, fileName == DatabaseLocator::kTripsFileName, unreadHealth(path),
                             DatabaseLocator::fileMarkOf(path)});
    }
    if (jobs->isEmpty())
        return;
    // a save into a file being checked waits for its check
    for (const Job& job : std::as_const(*jobs)) {
        DatabaseChecks::checkStarted(job.path);
        m_checkedPaths << job.path;
    }
    m_checkThread = QThread::create([jobs] {
        for (Job& job : *jobs) {
            DatabaseChecks::beforeCheck(job.path);
            job.seen.health = DatabaseFileTransfer::checkDatabaseFile(job.path, job.trips, &job.seen.detail);
        }
    });
    m_checkThread->setParent(this);
    connect(m_checkThread, &QThread::finished, this, [this, jobs] {
        // kept under the size and time the file had before the check: a change during it is read again
        for (const Job& job : *jobs) {
            rememberHealth(job.path, job.seen);
            const bool damaged = job.seen.health == DatabaseFileTransfer::FileHealth::Damaged &&
                                 job.seen.detail.startsWith(QLatin1String("is damaged"));
            DatabaseChecks::checkFinished(job.path, damaged ? job.seen.detail : QString(), job.mark);
            // a clean file needs no second check when a page opens it
            if (job.seen.health == DatabaseFileTransfer::FileHealth::Good && job.seen.detail.isEmpty())
                DatabaseLocator::rememberCleanCheck(job.path, job.mark);
        }
        m_checkedPaths.clear();
        m_checkThread->deleteLater();
        m_checkThread = nullptr;
        refreshStartScreen();
        Q_EMIT filesChecked();
    });
    m_checkThread->start();
}
