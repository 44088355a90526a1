/*
 * Keeps office database passwords in the desktop's keyring, with an in-memory store that answers
 * through the same interface. Callers go through PasswordStore::current(), which yields the
 * keyring unless an Override has put another store in place. QtKeychain's asynchronous jobs are
 * turned into plain blocking calls by runToEnd, and their errors into three results: found, not
 * found, or unavailable with a text.
 */
#include "app/PasswordStore.h"

#include "common/AppSettings.h"
#include "data/ServerConnection.h"

#include <QEventLoop>
#include <QMap>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace {

// long enough for the driver to unlock the keyring when the desktop asks
constexpr int kKeyringWaitMs = 60000;

// Null means no override is in force, and current() then uses the keyring.
PasswordStore*& installed()
{
    static PasswordStore* store = nullptr;
    return store;
}

const QString& keyringService()
{
    static const QString service = AppSettings::kApplication;
    return service;
}

// A missing entry is an ordinary answer and sets no error text. Writes use this mapping too, so
// for them Found means the password was stored.
PasswordStore::Result resultOf(const QKeychain::Job& job, QString& errorText)
{
    switch (job.error()) {
    case QKeychain::NoError:
        return PasswordStore::Result::Found;
    case QKeychain::EntryNotFound:
        return PasswordStore::Result::NotFound;
    default:
        errorText = job.errorString();
        return PasswordStore::Result::Unavailable;
    }
}

// QtKeychain answers through the event loop; the caller waits here for that one answer. False when the
// keyring gave none in time (a desktop service that hangs must not hold the window for ever).
bool runToEnd(QKeychain::Job& job)
{
    // The callers keep their jobs on the stack; with auto-delete on, QtKeychain would delete them
    // a second time.
    job.setAutoDelete(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    // The loop is the timer's context, so a timeout that comes after this function has returned
    // does nothing.
    QTimer::singleShot(kKeyringWaitMs, &loop, &QEventLoop::quit);
    job.start();
    // If the job has already answered inside start(), entering the loop would only wait out the
    // whole timeout. User input is held back so that a click cannot start another action in the
    // middle of this one.
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return finished;
}

PasswordStore::Result notAnswered(QString& errorText)
{
    errorText = QStringLiteral("The keyring did not answer.");
    return PasswordStore::Result::Unavailable;
}

} // namespace

PasswordStore& PasswordStore::current()
{
    static KeyringPasswordStore keyring;
    return installed() ? *installed() : keyring;
}

// Remembers the store in force so that overrides can nest; they must end in reverse order. The
// given store is kept by address and must outlive the override.
PasswordStore::Override::Override(PasswordStore& store) : m_previous(installed())
{
    installed() = &store;
}

PasswordStore::Override::~Override()
{
    installed() = m_previous;
}

QString PasswordStore::keyFor(const QString& connectionString)
{
    QMap<QString, QString> parts;
    QString ignored;
    ServerConnection::parse(connectionString, parts, ignored);
    return QStringLiteral("%1@%2:%3/%4")
        .arg(parts.value(QStringLiteral("user")), parts.value(QStringLiteral("host")),
             parts.value(QStringLiteral("port"), QStringLiteral("5432")),
             parts.value(QStringLiteral("dbname")));
}

// The password is cleared first and filled only on Found, so a failed read never leaves an earlier
// one in the caller's variable.
PasswordStore::Result KeyringPasswordStore::read(const QString& key, QString& password, QString& errorText)
{
    password.clear();
    errorText.clear();
    QKeychain::ReadPasswordJob job(keyringService());
    job.setKey(key);
    // never the plain file QtKeychain could fall back to: a password belongs in the keyring or in memory
    job.setInsecureFallback(false);
    if (!runToEnd(job))
        return notAnswered(errorText);
    const Result result = resultOf(job, errorText);
    if (result == Result::Found)
        password = job.textData();
    return result;
}

PasswordStore::Result KeyringPasswordStore::write(const QString& key, const QString& password,
                                                  QString& errorText)
{
    errorText.clear();
    QKeychain::WritePasswordJob job(keyringService());
    job.setKey(key);
    job.setInsecureFallback(false);
    job.setTextData(password);
    if (!runToEnd(job))
        return notAnswered(errorText);
    return resultOf(job, errorText);
}

// The outcome is dropped: a missing entry, a refusal and a timeout all look the same to the
// caller.
void KeyringPasswordStore::remove(const QString& key)
{
    QKeychain::DeletePasswordJob job(keyringService());
    job.setKey(key);
    job.setInsecureFallback(false);
    runToEnd(job);
}

// With m_available false it answers as a desktop without a keyring would, which is kept apart from
// NotFound, where the store works but has no such key.
PasswordStore::Result MemoryPasswordStore::read(const QString& key, QString& password, QString& errorText)
{
    password.clear();
    errorText.clear();
    if (!m_available) {
        errorText = QStringLiteral("No keyring is available on this desktop.");
        return Result::Unavailable;
    }
    if (!m_passwords.contains(key))
        return Result::NotFound;
    password = m_passwords.value(key);
    return Result::Found;
}

PasswordStore::Result MemoryPasswordStore::write(const QString& key, const QString& password,
                                                 QString& errorText)
{
    errorText.clear();
    if (!m_available) {
        errorText = QStringLiteral("No keyring is available on this desktop.");
        return Result::Unavailable;
    }
    // A password already held under this key is replaced.
    m_passwords.insert(key, password);
    return Result::Found;
}
