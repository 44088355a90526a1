/*
 * Gathers the inputs for a copy or a backup on the window's thread, then hands the long work to
 * runWithProgress as a lambda. That function starts a worker thread and spins a local event loop
 * until the worker has ended, so callers read as straight-line code and their lambdas may capture
 * locals by reference. The outcome travels back as one OfficeTransfer::Result, and message boxes
 * appear only after the thread is gone. A cancelled prompt ends an action quietly, before its work
 * starts.
 */
#include "app/OfficeTransferDialog.h"

#include "app/OfficeFigures.h"
#include "data/DatabaseBackups.h"
#include "data/DatabaseLocator.h"
#include "data/DatabaseSession.h"
#include "data/OfficeTransfer.h"
#include "data/ServerBackups.h"
#include "data/ServerConnection.h"
#include "widgets/UserPrompts.h"

#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace OfficeTransferDialog {
namespace {

const QString kCopyInTitle = QStringLiteral("Copy My Files to the Office Database");
const QString kCopyOutTitle = QStringLiteral("Make Files from the Office Database");
const QString kBackupTitle = QStringLiteral("Back Up the Office Database");
// Keeps a message box at a readable height when a copy has hundreds of changes or differences to
// list.
constexpr int kListedLines = 25;

// Returned by reference so that setConnectionAsker can assign through it. While it holds an empty
// function, officeDatabase falls back to askWithDialog.
ConnectionAsker& asker()
{
    static ConnectionAsker current;
    return current;
}

// Both outputs are written only on OK; a cancelled dialog leaves them as the caller passed them.
bool askWithDialog(QWidget* parent, QString& connectionString, QString& password)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Office Database"));
    auto* form = new QFormLayout(&dialog);
    auto* connection = new QLineEdit(&dialog);
    connection->setObjectName(QStringLiteral("officeConnectionEdit"));
    connection->setPlaceholderText(QStringLiteral("host=office.example dbname=fleet user=anna"));
    connection->setMinimumWidth(420);
    auto* secret = new QLineEdit(&dialog);
    secret->setObjectName(QStringLiteral("officePasswordEdit"));
    secret->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Connection:"), connection);
    form->addRow(QStringLiteral("Password:"), secret);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    connectionString = connection->text().trimmed();
    // Taken untrimmed, unlike the connection text, because a leading or trailing space can be part
    // of a password.
    password = secret->text();
    return true;
}

// The session's office database when one is open, else the one the driver names.
bool officeDatabase(QWidget* parent, const DatabaseSession& session, QString& connectionString,
                    QString& password)
{
    // An open server session supplies both values, so nothing is asked and the text is not parsed
    // again.
    if (session.usesServer()) {
        connectionString = session.serverConnectionString();
        password = session.serverPassword();
        return true;
    }
    const bool given = asker() ? asker()(parent, connectionString, password)
                               : askWithDialog(parent, connectionString, password);
    if (!given)
        return false;
    // The parsed parts are thrown away: the call only checks the typed text, so that a malformed
    // one is reported here and not from the worker thread.
    QMap<QString, QString> parts;
    QString errorText;
    if (!ServerConnection::parse(connectionString, parts, errorText)) {
        UserPrompts::critical(parent, QStringLiteral("Office Database"), errorText);
        return false;
    }
    return true;
}

// Runs work in a thread of its own; the progress dialog follows it and its Stop button stops it.
OfficeTransfer::Result
runWithProgress(QWidget* parent, const QString& label,
                const std::function<OfficeTransfer::Result(const OfficeTransfer::Options&)>& work)
{
    // The two threads share just these three while the work runs: the worker writes done and
    // total, the window's thread writes stop. They are atomic because neither side takes a lock.
    std::atomic_bool stop{false};
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{0};
    OfficeTransfer::Options options;
    options.readFigures = &OfficeFigures::read;
    // Called from the work, hence on the worker thread, so it touches the atomics and no widget.
    // Returning false tells the work to stop.
    options.progress = [&](qint64 rowsDone, qint64 rowsTotal) {
        done = rowsDone;
        total = rowsTotal;
        return !stop.load();
    };
    OfficeTransfer::Result result;
    // A range of 0 to 0 shows a busy bar, which stays until a total is known. Work that never
    // reports progress keeps it to the end.
    QProgressDialog progress(label, QStringLiteral("Stop"), 0, 0, parent);
    progress.setObjectName(QStringLiteral("officeTransferProgress"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    QEventLoop loop;
    // The worker writes result and this thread reads it only after wait(), so it needs no lock.
    // The finished signal is queued to this thread, so work that ends before loop.exec() begins
    // still makes the loop quit.
    QThread* thread = QThread::create([&] { result = work(options); });
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    // The dialog is updated by polling from this thread, since widgets may not be touched from the
    // worker. However often the work reports, the bar is redrawn at most about ten times a second.
    QTimer follow;
    QObject::connect(&follow, &QTimer::timeout, &progress, [&] {
        // Only raises the flag; the work sees it at its next call of options.progress, and the
        // loop goes on until the thread has finished.
        if (progress.wasCanceled())
            stop = true;
        const qint64 all = total.load();
        // All rows being done is not the end of the work: the thread is still running, so the
        // label changes while the dialog stays up.
        if (all > 0 && done.load() >= all)
            progress.setLabelText(QStringLiteral("Comparing every page's figures..."));
        if (all > 0) {
            // in thousandths: a fleet's rows need not fit an int
            progress.setMaximum(1000);
            // 1500 of 4000 rows gives 375. All 4000 would give 1000, but the value is held at 999
            // because QProgressDialog resets and hides itself on reaching its maximum.
            progress.setValue(int(std::min<qint64>(999, done.load() * 1000 / all)));
        }
    });
    follow.start(100);
    thread->start();
    loop.exec();
    // The finished signal is sent shortly before the thread really ends, and destroying a QThread
    // that is still running aborts the program, so wait() must come before delete.
    thread->wait();
    delete thread;
    return result;
}

// With 30 lines, the first 25 are shown and then "... and 5 more"; with exactly 25 there is no
// closing line.
QString listed(const QStringList& lines)
{
    QStringList shown = lines.mid(0, kListedLines);
    if (lines.size() > kListedLines)
        shown << QStringLiteral("... and %1 more").arg(lines.size() - kListedLines);
    return shown.join(QLatin1Char('\n'));
}

// The done text must hold a %1, which receives the sum of the row counts. A stop is checked before
// failure because the user asked for it: it is told as information, not as an error.
void reportResult(QWidget* parent, const QString& title, const OfficeTransfer::Result& result,
                  const QString& done)
{
    if (result.ok) {
        qint64 rows = 0;
        for (const qint64 count : result.rowCounts)
            rows += count;
        UserPrompts::information(parent, title, done.arg(rows));
        return;
    }
    if (result.stopped) {
        UserPrompts::information(parent, title, result.errorText);
        return;
    }
    QString text = result.errorText;
    if (!result.differences.isEmpty())
        text += QStringLiteral("\n\n") + listed(result.differences);
    UserPrompts::critical(parent, title, text);
}

// Asks only for the paths the session does not have. Cancelling the first chooser skips the
// second, and the second starts in the folder of trips.db, where its companion is likely to be.
// False means at least one path is still empty.
bool pickFiles(QWidget* parent, const DatabaseSession& session, QString& trips, QString& locations)
{
    trips = session.tripsPath();
    locations = session.locationsPath();
    const QString filter = QStringLiteral("SQLite database (*.db);;All files (*)");
    if (trips.isEmpty())
        trips = UserPrompts::openFileName(parent, QStringLiteral("Choose trips.db"), session.dataFolder(),
                                          filter);
    if (!trips.isEmpty() && locations.isEmpty())
        locations = UserPrompts::openFileName(parent, QStringLiteral("Choose locations.db"),
                                              QFileInfo(trips).absolutePath(), filter);
    return !trips.isEmpty() && !locations.isEmpty();
}

} // namespace

void setConnectionAsker(ConnectionAsker replacement)
{
    asker() = std::move(replacement);
}

void copyFilesToOffice(QWidget* parent, DatabaseSession& session)
{
    QString trips;
    QString locations;
    QString connectionString;
    QString password;
    // The files come first: if they are not chosen, the short circuit leaves the connection
    // question unasked.
    if (!pickFiles(parent, session, trips, locations) ||
        !officeDatabase(parent, session, connectionString, password))
        return;
    // a fleet's files take a while to read: the preview runs behind the progress dialog too
    const OfficeTransfer::Result preview =
        runWithProgress(parent, QStringLiteral("Reading the files..."), [&](const OfficeTransfer::Options&) {
            // previewCopyIn answers with a bool and output arguments; they are packed into a
            // Result so that runWithProgress can carry them like any other work.
            OfficeTransfer::Result read;
            read.ok = OfficeTransfer::previewCopyIn(trips, locations, read.changes, read.errorText);
            return read;
        });
    if (!preview.ok) {
        UserPrompts::critical(parent, kCopyInTitle, preview.errorText);
        return;
    }
    const QList<OfficeTransfer::ChangedForm>& changes = preview.changes;
    // With no changed values there is nothing to accept, and the copy starts without a question.
    if (!changes.isEmpty()) {
        QStringList lines;
        for (const OfficeTransfer::ChangedForm& change : std::as_const(changes))
            lines << OfficeTransfer::describe(change);
        const QString text =
            QStringLiteral("The office database keeps %1 stored values in the form the program "
                           "reads them as:\n\n%2\n\nCopy the files with these changes?")
                .arg(changes.size())
                .arg(listed(lines));
        // Any answer but Yes, including a closed box, ends the action before copyIn is called.
        if (UserPrompts::question(parent, kCopyInTitle, text) != QMessageBox::Yes)
            return;
    }
    const OfficeTransfer::Result result = runWithProgress(
        parent,
        QStringLiteral("Copying the files to %1...").arg(ServerConnection::displayName(connectionString)),
        [&](const OfficeTransfer::Options& options) {
            return OfficeTransfer::copyIn(trips, locations, connectionString, password, options);
        });
    reportResult(parent, kCopyInTitle, result,
                 QStringLiteral("The files were copied to the office database: %1 rows, every page's figures "
                                "equal to the files'."));
}

void makeFilesFromOffice(QWidget* parent, DatabaseSession& session)
{
    QString connectionString;
    QString password;
    if (!officeDatabase(parent, session, connectionString, password))
        return;
    // Asked after the connection, so a cancelled or malformed connection never leads to a folder
    // prompt.
    const QString folder = UserPrompts::existingFolder(
        parent, QStringLiteral("Folder for the new trips.db and locations.db"), QDir::homePath());
    if (folder.isEmpty())
        return;
    const QString trips = QDir(folder).filePath(DatabaseLocator::kTripsFileName);
    const QString locations = QDir(folder).filePath(DatabaseLocator::kLocationsFileName);
    const OfficeTransfer::Result result = runWithProgress(
        parent, QStringLiteral("Making the files in %1...").arg(QDir::toNativeSeparators(folder)),
        [&](const OfficeTransfer::Options& options) {
            return OfficeTransfer::copyOut(connectionString, password, trips, locations, options);
        });
    reportResult(parent, kCopyOutTitle, result,
                 QStringLiteral("trips.db and locations.db were made in ") +
                     QDir::toNativeSeparators(folder) +
                     QStringLiteral(": %1 rows, every page's figures equal to the office database's."));
}

void backUpOffice(QWidget* parent, DatabaseSession& session)
{
    QString connectionString;
    QString password;
    if (!officeDatabase(parent, session, connectionString, password))
        return;
    // the same folder as the files' sets: backups/ beside the data
    const QString folder = QDir(session.dataFolder()).filePath(DatabaseBackups::kFolderName);
    // Filled by the worker through its address and read only after runWithProgress has returned.
    QString dump;
    const OfficeTransfer::Result result = runWithProgress(
        parent, QStringLiteral("Backing up %1...").arg(ServerConnection::displayName(connectionString)),
        [&](const OfficeTransfer::Options&) {
            OfficeTransfer::Result made;
            made.ok =
                ServerBackups::backupNow(connectionString, password, folder, QDateTime::currentDateTime(),
                                         made.errorText, &dump, QStringLiteral("Made from the File menu"));
            return made;
        });
    // Reported here and not by reportResult, whose success text counts rows: a dump has a path to
    // show instead.
    if (!result.ok) {
        UserPrompts::critical(parent, kBackupTitle, result.errorText);
        return;
    }
    UserPrompts::information(parent, kBackupTitle,
                             QStringLiteral("The office database was backed up to\n") +
                                 QDir::toNativeSeparators(dump));
}

} // namespace OfficeTransferDialog
