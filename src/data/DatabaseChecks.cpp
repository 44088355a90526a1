/*
 * Remembers, by file, whether a check is running and what damage the last one reported, and turns
 * that into a refusal text for code about to write. checkStarted and checkFinished must come in
 * pairs for a path, since they fill the in-memory tables that damageFound and refusalBeforeWrite
 * read.
 */
#include "data/DatabaseChecks.h"

#include "data/DatabaseLocator.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace DatabaseChecks {
namespace {

QString keyOf(const QString& path)
{
    // Relative and absolute spellings of a path share one entry; links are not resolved, so a link
    // and its target count as two files.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// files whose check runs now; only the thread that owns the worker reads and writes these
QSet<QString>& running()
{
    static QSet<QString> files;
    return files;
}

struct Found
{
    QString damage;
    QString mark;
};

QHash<QString, Found>& found()
{
    static QHash<QString, Found> files;
    return files;
}

std::function<void(const QString&)>& waitNote()
{
    static std::function<void(const QString&)> note;
    return note;
}

std::function<void(const QString&)>& hook()
{
    static std::function<void(const QString&)> before;
    return before;
}

} // namespace

void checkStarted(const QString& path)
{
    running().insert(keyOf(path));
}

void checkFinished(const QString& path, const QString& damage, const QString& mark)
{
    const QString key = keyOf(path);
    running().remove(key);
    // Without a mark the damage could not be tied to one state of the file, so an older finding is
    // dropped too.
    if (damage.isEmpty() || mark.isEmpty())
        found().remove(key);
    else
        found().insert(key, Found{damage, mark});
}

bool checkRunning(const QString& path)
{
    return running().contains(keyOf(path));
}

QString damageFound(const QString& path)
{
    const auto entry = found().constFind(keyOf(path));
    // a file replaced since (a restore) is no longer the damaged one
    if (entry == found().constEnd() || DatabaseLocator::fileMarkOf(path) != entry->mark)
        return QString();
    return entry->damage;
}

QString refusalBeforeWrite(const QString& path)
{
    if (path.isEmpty())
        return QString();
    // The wait comes first because until checkFinished runs, the table still holds the previous
    // check's result.
    if (checkRunning(path)) {
        if (waitNote())
            waitNote()(QStringLiteral("Checking ") + QFileInfo(path).fileName() + QChar(0x2026));
        // the check's end arrives as an event from the worker; the driver's clicks wait until it is done
        while (checkRunning(path))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents |
                                            QEventLoop::ExcludeUserInputEvents);
    }
    const QString damage = damageFound(path);
    if (damage.isEmpty())
        return QString();
    // The damage text must read on from the file name: "is damaged" gives "trips.db is damaged, so
    // nothing was saved into it."
    return QFileInfo(path).fileName() + QLatin1Char(' ') + damage +
           QStringLiteral(", so nothing was saved into it. The Start Screen offers the newest good copy to "
                          "restore.");
}

void setWaitNote(std::function<void(const QString& text)> note)
{
    waitNote() = std::move(note);
}

// An empty function removes the hook, as beforeCheck tests it before calling.
void setBeforeCheckHook(std::function<void(const QString& path)> before)
{
    hook() = std::move(before);
}

void beforeCheck(const QString& path)
{
    if (hook())
        hook()(path);
}

} // namespace DatabaseChecks
