#pragma once

#include <QHash>
#include <QString>

// Where the office database's password is kept: the desktop's keyring, never the settings file or a log.
// Behind this seam so that a test (which has no keyring) keeps it in memory instead.
class PasswordStore
{
public:
    enum class Result { Found, NotFound, Unavailable };

    virtual ~PasswordStore() = default;
    // Unavailable: there is no keyring to ask (errorText says why); the program asks for the password
    // each time and keeps it in memory only.
    virtual Result read(const QString& key, QString& password, QString& errorText) = 0;
    virtual Result write(const QString& key, const QString& password, QString& errorText) = 0;
    virtual void remove(const QString& key) = 0;

    // The store the program uses: the keyring, unless a test installed another one.
    static PasswordStore& current();
    // Replaces the keyring for the life of the object (tests).
    class Override
    {
    public:
        explicit Override(PasswordStore& store);
        ~Override();
        Override(const Override&) = delete;
        Override& operator=(const Override&) = delete;

    private:
        PasswordStore* m_previous;
    };

    // The key a connection's password is kept under: its login and where it goes, never the password.
    static QString keyFor(const QString& connectionString);
};

// The desktop's keyring through QtKeychain (the Secret Service, KWallet, ...).
class KeyringPasswordStore : public PasswordStore
{
public:
    Result read(const QString& key, QString& password, QString& errorText) override;
    Result write(const QString& key, const QString& password, QString& errorText) override;
    void remove(const QString& key) override;
};

// Passwords in memory only: the tests' keyring, and what a desktop without one is left with.
class MemoryPasswordStore : public PasswordStore
{
public:
    Result read(const QString& key, QString& password, QString& errorText) override;
    Result write(const QString& key, const QString& password, QString& errorText) override;
    void remove(const QString& key) override { m_passwords.remove(key); }

    // false: behaves as a desktop without a keyring (every read and write is Unavailable)
    void setAvailable(bool available) { m_available = available; }
    const QHash<QString, QString>& passwords() const { return m_passwords; }

private:
    QHash<QString, QString> m_passwords;
    bool m_available = true;
};
