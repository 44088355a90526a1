/*
 * Turns the problems an audit finds in a database file into a yes/no question and acts on the
 * answer. An import only gets the choice back, while a file in place is rewritten here after a
 * Yes. The in-place offer shares a set of paths already asked about, which forget and resetAsked
 * shrink so that the question can come up again.
 */
#include "widgets/SchemaGuard.h"

#include "data/DatabaseLocator.h"
#include "data/SchemaAudit.h"
#include "widgets/UserPrompts.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>

namespace SchemaGuard {
namespace {

// Kept in memory only, so a new run of the program asks again.
QSet<QString>& asked()
{
    static QSet<QString> files;
    return files;
}

} // namespace

Choice askBeforeImport(QWidget* parent, const QString& title, const QString& path, bool trips)
{
    QStringList problems;
    QString error;
    if (!SchemaAudit::findProblemsInFile(path, trips, problems, error) || problems.isEmpty())
        return Choice::Whole;
    return UserPrompts::question(parent, title, SchemaAudit::dataOnlyQuestion(trips, problems),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes
               ? Choice::DataOnly
               : Choice::Cancel;
}

bool offerDataOnlyInPlace(QWidget* parent, const QString& path, bool trips)
{
    // forget must build its key the same way. Links are not resolved, so a file reached through
    // one counts as another file.
    const QString key = QFileInfo(path).absoluteFilePath();
    if (path.isEmpty() || asked().contains(key))
        return false;
    // whatever the answer, every later connection to a file that holds such things is read-only until it
    // is clean
    QString error;
    const QStringList problems = DatabaseLocator::auditFile(path);
    if (problems.isEmpty())
        return false;
    // Recorded before the question, so neither a No nor a failed replacement is asked about again.
    // A file without problems never gets here and is audited at each call.
    asked().insert(key);
    const QString title = QStringLiteral("Database Check");
    const QString text = SchemaAudit::dataOnlyQuestion(trips, problems) +
                         QStringLiteral("\n\nYes keeps only the rows of the program's tables in:\n") + path +
                         QStringLiteral("\nand the file as it is now as a safety backup beside it. No "
                                        "leaves it open read-only, so nothing is saved into it.");
    if (UserPrompts::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) !=
        QMessageBox::Yes)
        return false;
    // Connections are gone from here on even when the replacement fails, so after a false result
    // too the caller must check whether its own is still open.
    DatabaseLocator::closeAllSqliteConnections();
    if (!SchemaAudit::replaceWithDataOnly(path, path, trips, QDateTime::currentDateTime(), error)) {
        UserPrompts::critical(parent, QStringLiteral("Database Check Failed"), error);
        return false;
    }
    DatabaseLocator::auditFile(path); // the clean file is written again by every connection
    return true;
}

void forget(const QString& path)
{
    asked().remove(QFileInfo(path).absoluteFilePath());
}

void resetAsked()
{
    asked().clear();
}

} // namespace SchemaGuard
