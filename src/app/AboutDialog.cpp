/*
 * Builds a modal-style box in one pass: the constructors settle two folders, the licence text is
 * looked up there, and build lays out a product panel, the licence view and a Close button. The
 * lookup walks an ordered list of paths and falls back to a built-in message, so build gets text
 * to show in either case. The static functions need no dialog and can be called on their own.
 */
#include "app/AboutDialog.h"

#include "common/AppIdentity.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {
// The same notice twice: the plain form ends the not-found text, where markup would show as typed,
// and the rich form goes into a label. A change to one belongs in the other too.
const QString kCopyrightPlain = QStringLiteral("Copyright \u00A9 2026 Tarnwick LLC.\nAll rights reserved.");
const QString kCopyrightRich = QStringLiteral("Copyright &copy; 2026 Tarnwick LLC.<br>All rights reserved.");
const QString kWebsite = QStringLiteral("https://www.tarnwick.com/quillmere");
} // namespace

AboutDialog::AboutDialog(QWidget* parent)
    : AboutDialog(QCoreApplication::applicationDirPath(), QDir::currentPath(), parent)
{
}

AboutDialog::AboutDialog(const QString& applicationDir, const QString& workingDir, QWidget* parent)
    : QDialog(parent)
{
    // The file is read once, here, so a licence replaced on disk shows up only in a dialog made
    // afterwards.
    build(loadLicenseText(applicationDir, workingDir));
}

// The order decides which file wins: the program's own folder, then the working folder, then the
// Installer folders beside or above the program, then the installed share folder. With EULA.txt in
// the working folder and License.txt beside the program, License.txt is shown.
QStringList AboutDialog::licenseCandidates(const QString& applicationDir, const QString& workingDir)
{
    const QDir app(applicationDir);
    const QDir work(workingDir);
    return {app.filePath(QStringLiteral("EULA.txt")), app.filePath(QStringLiteral("License.txt")),
            app.filePath(QStringLiteral("LICENSE.txt")), work.filePath(QStringLiteral("EULA.txt")),
            work.filePath(QStringLiteral("License.txt")), work.filePath(QStringLiteral("LICENSE.txt")),
            app.filePath(QStringLiteral("Installer/EULA.txt")),
            app.filePath(QStringLiteral("../Installer/EULA.txt")),
            app.filePath(QStringLiteral("../../Installer/EULA.txt")),
            // where an installed program keeps it: <prefix>/share/quillmere-trip-organizer
            app.filePath(QStringLiteral("../share/quillmere-trip-organizer/EULA.txt"))};
}

QString AboutDialog::loadLicenseText(const QString& applicationDir, const QString& workingDir)
{
    for (const QString& path : licenseCandidates(applicationDir, workingDir)) {
        QFile file(path);
        // A file that is missing or cannot be opened does not end the search; the next candidate
        // gets its turn.
        if (!file.exists() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        // The bytes are taken as UTF-8, and a file holding only blanks trims to nothing and is
        // passed over like a missing one.
        const QString text = QString::fromUtf8(file.readAll()).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return notFoundText();
}

QString AboutDialog::notFoundText()
{
    return QStringLiteral(
               "EULA.txt was not found next to the application executable.\n\nPlace EULA.txt in the same "
               "folder as QuillmereDesk.exe so this license viewer can display it.\n\nQuillmere Trip "
               "Organizer\n") +
           kCopyrightPlain;
}

QString AboutDialog::versionText()
{
    // The version macro must expand to a string literal. The date and time are those at which this
    // source file was compiled, so a build that does not recompile it keeps the earlier ones.
    return QStringLiteral("Version: %1\nBuild date: %2 %3")
        .arg(QStringLiteral(QUILLMERE_VERSION), QString::fromLatin1(__DATE__), QString::fromLatin1(__TIME__));
}

void AboutDialog::build(const QString& licenseText)
{
    setWindowTitle(QStringLiteral("About Quillmere Trip Organizer"));
    resize(620, 520);
    setMinimumSize(520, 420);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(12);

    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(12, 12, 12, 12);
    panelLayout->setSpacing(6);

    auto* product = new QLabel(QStringLiteral("Quillmere Trip Organizer"), panel);
    QFont productFont = product->font();
    productFont.setPointSize(productFont.pointSize() + 6);
    productFont.setBold(true);
    product->setFont(productFont);
    panelLayout->addWidget(product);

    // The format is given each time so that Qt does not guess from the text whether it is markup.
    // The label is returned for callers that set more on it, and the panel owns it.
    auto wrapped = [panel, panelLayout](const QString& text, Qt::TextFormat format) {
        auto* label = new QLabel(text, panel);
        label->setTextFormat(format);
        label->setWordWrap(true);
        panelLayout->addWidget(label);
        return label;
    };
    wrapped(QStringLiteral("Desktop Edition"), Qt::PlainText);
    panelLayout->addSpacing(4);
    wrapped(QStringLiteral(
                "Professional software for trucking trip management, settlement management, reporting, "
                "and transportation data analysis."),
            Qt::PlainText);
    wrapped(kCopyrightRich, Qt::RichText);
    // One arg call fills both places of %1, the link's target and its visible text.
    QLabel* website = wrapped(QStringLiteral("<a href=\"%1\">%1</a>").arg(kWebsite), Qt::RichText);
    website->setObjectName(QStringLiteral("websiteLabel"));
    website->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // The click is handed to the desktop's browser by the label itself, so no slot is connected
    // for it.
    website->setOpenExternalLinks(true);
    wrapped(versionText(), Qt::PlainText)->setObjectName(QStringLiteral("versionLabel"));
    layout->addWidget(panel);

    auto* licenseTitle = new QLabel(QStringLiteral("License / EULA"), this);
    QFont bold = licenseTitle->font();
    bold.setBold(true);
    licenseTitle->setFont(bold);
    layout->addWidget(licenseTitle);

    m_licenseView = new QPlainTextEdit(this);
    m_licenseView->setObjectName(QStringLiteral("licenseView"));
    m_licenseView->setReadOnly(true);
    m_licenseView->setMinimumHeight(190);
    m_licenseView->setPlainText(licenseText);
    // The stretch of 1 gives the licence view the extra height when the dialog grows.
    layout->addWidget(m_licenseView, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    // Close has the reject role in a button box, so its click arrives as rejected, not accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}
