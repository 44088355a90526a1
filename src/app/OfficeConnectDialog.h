#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// Where an office database is and who logs in: what File > Connect to Office Database... asks. The
// connection text it makes holds no password; the password field goes to the keyring.
struct OfficeLogin
{
    QString host;
    int port = 5432;
    QString database;
    QString user;
    QString caFile; // the server's certificate authority; empty: TLS without checking the name

    // "host=... port=... dbname=... user=... sslmode=...": verify-full with the CA file, require without
    // one, none for a Unix socket folder as host (it never leaves the computer)
    QString connectionString() const;
    static OfficeLogin fromConnectionString(const QString& connectionString);
};

class OfficeConnectDialog : public QDialog
{
    Q_OBJECT
public:
    explicit OfficeConnectDialog(QWidget* parent = nullptr);

    // Run by Connect: true when the connection is made (the dialog closes), else false with the reason,
    // which the dialog shows while staying open.
    std::function<bool(const QString& connectionString, const QString& password, QString& errorText)>
        tryConnect;

    void setLogin(const OfficeLogin& login);
    OfficeLogin login() const;
    // said above the fields: why the password is asked again, or that the keyring is not there
    void setNote(const QString& text);

    QLineEdit* passwordEdit() const { return m_password; }
    QLabel* errorLabel() const { return m_error; }
    QPushButton* connectButton() const { return m_connect; }

private:
    void connectClicked();
    void chooseCaFile();

    QLabel* m_note = nullptr;
    QLineEdit* m_host = nullptr;
    QSpinBox* m_port = nullptr;
    QLineEdit* m_database = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_caFile = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_connect = nullptr;
};
