/*
 * Asks for the login of an office database and turns it into the text libpq connects with, and
 * back again. The dialog gathers its fields into an OfficeLogin, and Connect hands the connection
 * text and the password, as two separate values, to the tryConnect callback, which makes the
 * connection. The dialog closes when that leaves no error text; otherwise it shows the reason and
 * keeps the fields. The owner has to set tryConnect before Connect is pressed.
 */
#include "app/OfficeConnectDialog.h"

#include "data/ServerConnection.h"
#include "widgets/UserPrompts.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

constexpr int kConnectTimeoutSeconds = 10;

// A value as libpq reads it: quoted when it holds a blank, a quote or a backslash.
QString quoted(const QString& value)
{
    // An empty value takes the quoted way and becomes '': with nothing after the equals sign libpq
    // would skip the blank and read the next key as the value.
    if (!value.isEmpty() && !value.contains(QLatin1Char(' ')) && !value.contains(QLatin1Char('\'')) &&
        !value.contains(QLatin1Char('\\')))
        return value;
    QString escaped = value;
    // Backslashes go first; done after the quotes, the backslash just put before each quote would
    // be doubled too. O'Hare comes out as 'O\'Hare'.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

QLineEdit* field(const QString& objectName, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    return edit;
}

} // namespace

QString OfficeLogin::connectionString() const
{
    QStringList parts;
    // A blank value leaves its key out, so libpq uses its own default for it. Test and value are
    // both trimmed, as a login need not come from the dialog's trimmed fields.
    const auto add = [&parts](const QString& key, const QString& value) {
        if (!value.trimmed().isEmpty())
            parts << key + QLatin1Char('=') + quoted(value.trimmed());
    };
    add(QStringLiteral("host"), host);
    add(QStringLiteral("port"), QString::number(port));
    add(QStringLiteral("dbname"), database);
    add(QStringLiteral("user"), user);
    // a server that does not answer is said after a while, not waited for without end
    add(QStringLiteral("connect_timeout"), QString::number(kConnectTimeoutSeconds));
    // libpq takes a host that starts with a slash, such as /tmp, for a socket folder. An empty
    // host does not count as one here and gets sslmode=require.
    if (!host.trimmed().startsWith(QLatin1Char('/'))) {
        // the password crosses the network: never without TLS, and the server's name checked when the
        // office gave its certificate authority
        if (caFile.trimmed().isEmpty())
            add(QStringLiteral("sslmode"), QStringLiteral("require"));
        else {
            // verify-full checks the certificate's chain and the host name, so the server must be
            // given by a name its certificate holds.
            add(QStringLiteral("sslmode"), QStringLiteral("verify-full"));
            add(QStringLiteral("sslrootcert"), QDir::cleanPath(caFile.trimmed()));
        }
    }
    // Host office, port 5432, database fleet and user clerk, without a CA file, give: host=office
    // port=5432 dbname=fleet user=clerk connect_timeout=10 sslmode=require.
    return parts.join(QLatin1Char(' '));
}

OfficeLogin OfficeLogin::fromConnectionString(const QString& connectionString)
{
    QMap<QString, QString> parts;
    QString ignored;
    OfficeLogin login;
    // Text that does not parse gives the default login, with empty fields and port 5432; the
    // parser's reason is dropped.
    if (!ServerConnection::parse(connectionString, parts, ignored))
        return login;
    login.host = parts.value(QStringLiteral("host"), parts.value(QStringLiteral("hostaddr")));
    // The default covers a missing port only; a port that is no whole number becomes 0, which
    // setLogin() shows as 5432.
    login.port = parts.value(QStringLiteral("port"), QStringLiteral("5432")).toInt();
    login.database = parts.value(QStringLiteral("dbname"));
    login.user = parts.value(QStringLiteral("user"));
    login.caFile = parts.value(QStringLiteral("sslrootcert"));
    return login;
}

OfficeConnectDialog::OfficeConnectDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("officeConnectDialog"));
    setWindowTitle(QStringLiteral("Connect to Office Database"));
    // wide enough for a server's name, a socket folder or a certificate's path
    setMinimumWidth(fontMetrics().averageCharWidth() * 64);
    auto* layout = new QVBoxLayout(this);
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("officeNoteLabel"));
    m_note->setWordWrap(true);
    m_note->hide();
    layout->addWidget(m_note);

    auto* form = new QFormLayout;
    m_host = field(QStringLiteral("officeHostEdit"), this);
    m_host->setPlaceholderText(QStringLiteral("office.example.com"));
    m_port = new QSpinBox(this);
    m_port->setObjectName(QStringLiteral("officePortSpin"));
    m_port->setRange(1, 65535);
    m_port->setValue(5432);
    m_database = field(QStringLiteral("officeDatabaseEdit"), this);
    m_user = field(QStringLiteral("officeUserEdit"), this);
    m_password = field(QStringLiteral("officePasswordEdit"), this);
    m_password->setEchoMode(QLineEdit::Password);
    m_caFile = field(QStringLiteral("officeCaFileEdit"), this);
    m_caFile->setPlaceholderText(QStringLiteral("optional: the office's CA certificate (.pem)"));
    auto* caRow = new QHBoxLayout;
    caRow->addWidget(m_caFile, 1);
    auto* browse = new QPushButton(QStringLiteral("Browse..."), this);
    browse->setObjectName(QStringLiteral("officeCaBrowseButton"));
    caRow->addWidget(browse);
    form->addRow(QStringLiteral("Server:"), m_host);
    form->addRow(QStringLiteral("Port:"), m_port);
    form->addRow(QStringLiteral("Database:"), m_database);
    form->addRow(QStringLiteral("User:"), m_user);
    form->addRow(QStringLiteral("Password:"), m_password);
    form->addRow(QStringLiteral("CA file:"), caRow);
    layout->addLayout(form);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("officeErrorLabel"));
    m_error->setWordWrap(true);
    m_error->hide();
    layout->addWidget(m_error);

    auto* buttons = new QDialogButtonBox(this);
    m_connect = buttons->addButton(QStringLiteral("Connect"), QDialogButtonBox::AcceptRole);
    m_connect->setObjectName(QStringLiteral("officeConnectButton"));
    m_connect->setDefault(true);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("officeCancelButton"));
    layout->addWidget(buttons);

    // Connect decides itself whether the dialog closes: a refused login keeps what was typed
    disconnect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_connect, &QPushButton::clicked, this, &OfficeConnectDialog::connectClicked);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browse, &QPushButton::clicked, this, &OfficeConnectDialog::chooseCaFile);
}

void OfficeConnectDialog::setLogin(const OfficeLogin& login)
{
    m_host->setText(login.host);
    m_port->setValue(login.port > 0 ? login.port : 5432);
    m_database->setText(login.database);
    m_user->setText(login.user);
    m_caFile->setText(login.caFile);
}

// Leaves the password out: OfficeLogin has no place for it, and connectClicked() reads it from its
// own field, untrimmed.
OfficeLogin OfficeConnectDialog::login() const
{
    OfficeLogin login;
    login.host = m_host->text().trimmed();
    login.port = m_port->value();
    login.database = m_database->text().trimmed();
    login.user = m_user->text().trimmed();
    login.caFile = m_caFile->text().trimmed();
    return login;
}

void OfficeConnectDialog::setNote(const QString& text)
{
    m_note->setText(text);
    m_note->setVisible(!text.isEmpty());
}

void OfficeConnectDialog::connectClicked()
{
    QString errorText;
    const OfficeLogin typed = login();
    // login() has trimmed the fields, so one holding only blanks counts as not filled in, and no
    // connection is tried.
    if (typed.host.isEmpty() || typed.database.isEmpty() || typed.user.isEmpty())
        errorText = QStringLiteral("Fill in the server, the database and the user.");
    else if (!tryConnect || !tryConnect(typed.connectionString(), m_password->text(), errorText)) {
        // Covers a callback that refuses without a reason, and one that was not set; an empty text
        // would close the dialog below.
        if (errorText.isEmpty())
            errorText = QStringLiteral("The connection could not be made.");
    }
    m_error->setText(errorText);
    m_error->setVisible(!errorText.isEmpty());
    // The text alone decides, so a tryConnect that returns true must leave errorText empty for the
    // dialog to close.
    if (errorText.isEmpty())
        accept();
}

void OfficeConnectDialog::chooseCaFile()
{
    const QString path = UserPrompts::openFileName(
        this, QStringLiteral("Choose the Office's CA Certificate"), QDir::homePath(),
        QStringLiteral("Certificates (*.pem *.crt);;All files (*)"));
    // Empty when the choice was cancelled; the path already in the field then stays.
    if (!path.isEmpty())
        m_caFile->setText(path);
}
