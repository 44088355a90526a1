#pragma once

#include "app/OfficeConnectDialog.h"

#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QString>

class ConnectionWatch;
class DatabaseSession;

class QAbstractButton;
class QAction;
class QLabel;
class QMenu;
class QuillmereDesk;

// Keeps a page's writing buttons disabled while the storage only reads, whatever the page itself enables;
// when it ends, every button is as the page last wanted it.
class WriteLock : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // the buttons of page whose object name matches names
    void guard(QWidget* page, const QRegularExpression& names);
    void setLocked(bool locked);
    bool isLocked() const { return m_locked; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void hold(QAbstractButton* button);
    struct Guarded
    {
        QPointer<QAbstractButton> button;
        bool wanted = true; // what the page last set
    };
    QList<Guarded> m_buttons;
    bool m_locked = false;
    bool m_setting = false;
};

// The window's side of an office database: File > Connect to Office Database... and File > Use Files on
// This Computer, the password in the keyring, the connection remembered and opened again at the next start,
// the storage in the title and on the start screen, a lost connection in the status bar, and a login that
// only reads shown with every writing action disabled.
class OfficeDatabase : public QObject
{
    Q_OBJECT
public:
    explicit OfficeDatabase(QuillmereDesk* window);
    ~OfficeDatabase() override;

    void addMenuActions(QMenu* file);
    // Not blocking: the dialog deletes itself when closed.
    OfficeConnectDialog* openConnectDialog();
    // Connects every page to the office database (after asking about anything typed); the password goes to
    // the keyring. False with errorText, and the storage unchanged, when the server refuses.
    bool connectTo(const QString& connectionString, const QString& password, QString& errorText);
    // Back to trips.db and locations.db on this computer (after asking about anything typed).
    bool useFiles();
    // The start: the office database again when it was the storage in use at the last end. A failure says
    // why and leaves the window on the files, the start screen saying so too.
    void reopenAtStart();
    // One round trip on the window's own connection: the status bar says when it is lost and when it is back.
    bool checkConnection();

    // what the title adds to the page's name: " - Office database fleet on host", or nothing on the files
    QString titleSuffix() const;
    QLabel* readOnlyMark() const { return m_readOnlyMark; }
    QLabel* startNote() const { return m_startNote; }
    QAction* connectAction() const { return m_connectAction; }
    QAction* useFilesAction() const { return m_useFilesAction; }
    OfficeConnectDialog* dialog() const { return m_dialog; }
    WriteLock* writeLock() const { return m_lock; }
    bool connectionLost() const { return m_lost; }

private:
    void guardWritingButtons();
    bool mayLeaveTypedWork(const QString& before);
    void showStorage();
    // the session is on the files again: no watch, no lock, the files opened at the next start
    void leftForFiles();
    void showStartNote(const QString& text);
    void openWatch(const QString& connectionString, const QString& password);
    void closeWatch();
    void reportCheck(const QString& errorText);

    QuillmereDesk* m_window = nullptr;
    DatabaseSession* m_session = nullptr;
    WriteLock* m_lock = nullptr;
    QPointer<OfficeConnectDialog> m_dialog;
    QAction* m_connectAction = nullptr;
    QAction* m_useFilesAction = nullptr;
    QLabel* m_readOnlyMark = nullptr;
    QLabel* m_startNote = nullptr;
    // the files open before the office database: where Use Files on This Computer goes back to
    QString m_filesTrips;
    QString m_filesLocations;
    ConnectionWatch* m_watch = nullptr;
    bool m_lost = false;
    QString m_keyringError;
};
