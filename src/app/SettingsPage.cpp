/*
 * Builds the settings page, lets the user choose a UI scale, and copies trips.db or locations.db
 * out of the program or into it. Preset and custom value meet in the spin box; changing them moves
 * only the preview, and applyScale() saves the value and emits uiScaleChanged. The export and
 * import slots share exportDatabase() and importDatabase(), steered by a TransferTexts whose trips
 * flag selects the file and whose strings supply the wording. An import asks its questions and
 * makes its backup first, then closes the connections, replaces the file and sets the session's
 * paths again.
 */
#include "app/SettingsPage.h"

#include "common/AppSettings.h"
#include "data/DatabaseFileTransfer.h"
#include "data/DatabaseLocator.h"
#include "data/DatabaseSession.h"
#include "data/SchemaAudit.h"
#include "pdfimport/ImportHistoryRepository.h"
#include "widgets/BackupGuard.h"
#include "widgets/PageLayout.h"
#include "widgets/SchemaGuard.h"
#include "widgets/UserPrompts.h"

#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// The ";;" separates two filters; the second lets the user pick a database whose name does not end
// in .db.
const QString kDatabaseFilter = QStringLiteral("SQLite Database (*.db);;All Files (*)");
} // namespace

// The texts that tell the trips transfer from the locations transfer.
struct SettingsPage::TransferTexts
{
    QString fileName;      // trips.db
    QString exportCaption; // Export Trips Database
    QString proposedFile;  // trips_backup.db
    QString sourceMissing;
    QString exportFailed;
    QString exportedTitle;
    // Ends with a blank line because exportDatabase() appends the target path.
    QString exportedText;
    QString importCaption;
    QString confirmTitle;
    QString confirmSentence;
    // Shown when neither the open file nor the fallback gives importDatabase() a path to write to.
    QString noTarget;
    QString importFailed;
    QString importedTitle;
    QString importedText;
    // Not a text: it selects the session path and the target, and is passed to the schema and
    // program checks.
    bool trips = true;

    // Builds every text from one word in two spellings. of(false) gives fileName "locations.db",
    // proposedFile "locations_backup.db" and exportFailed "Export Locations Database Failed". The
    // order matters: fileName, exportCaption and importCaption must be set before the texts that
    // are put together from them.
    static TransferTexts of(bool trips)
    {
        const QString word = trips ? QStringLiteral("Trips") : QStringLiteral("Locations");
        const QString lower = trips ? QStringLiteral("trips") : QStringLiteral("locations");
        TransferTexts t;
        t.trips = trips;
        t.fileName = lower + QStringLiteral(".db");
        t.exportCaption = QStringLiteral("Export ") + word + QStringLiteral(" Database");
        t.proposedFile = lower + QStringLiteral("_backup.db");
        t.sourceMissing = t.fileName + QStringLiteral(" is not open or could not be found.");
        t.exportFailed = t.exportCaption + QStringLiteral(" Failed");
        t.exportedTitle = word + QStringLiteral(" Database Exported");
        t.exportedText = word + QStringLiteral(" database exported successfully.\n\n");
        t.importCaption = QStringLiteral("Import ") + word + QStringLiteral(" Database");
        t.confirmTitle = QStringLiteral("Confirm ") + word + QStringLiteral(" Database Import");
        t.confirmSentence = QStringLiteral("Importing this file will replace the current ") + t.fileName +
                            QStringLiteral(" used by the application.");
        t.noTarget = QStringLiteral("Could not determine ") + t.fileName + QStringLiteral(" target path.");
        t.importFailed = t.importCaption + QStringLiteral(" Failed");
        t.importedTitle = word + QStringLiteral(" Database Imported");
        t.importedText =
            word + QStringLiteral(" database imported successfully. Restart the application before "
                                  "continuing work.");
        return t;
    }
};

// session may be null: the page then finds its files through DatabaseLocator and leaves the
// transfer buttons enabled. The signals are connected after the controls are filled, and the saved
// scale is put into them last.
SettingsPage::SettingsPage(DatabaseSession* session, QWidget* parent) : QWidget(parent), m_session(session)
{
    // a small window scrolls the page instead of squeezing its rows on top of each other
    QVBoxLayout* layout = PageLayout::scrollPage(this, 18, 12, PageLayout::Frame::Flush).layout;

    layout->addWidget(PageLayout::titleLabel(QStringLiteral("Settings"), 5, this));

    auto* intro =
        new QLabel(QStringLiteral("Adjust appearance settings for the app. Use preset values or enter a "
                                  "custom UI scale percent."),
                   this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* appearance = new QGroupBox(QStringLiteral("Appearance"), this);
    auto* appearanceLayout = new QVBoxLayout(appearance);
    appearanceLayout->setSpacing(10);
    auto* scaleRow = new QHBoxLayout();
    scaleRow->addWidget(new QLabel(QStringLiteral("UI Scale:"), appearance));
    m_presetCombo = new QComboBox(appearance);
    m_presetCombo->setObjectName(QStringLiteral("presetCombo"));
    // The number is stored as item data beside the text, so findData() and currentData() work with
    // 110 and not with "110%".
    for (int percent : {90, 100, 110, 125, 150, 175})
        m_presetCombo->addItem(QString::number(percent) + QLatin1Char('%'), percent);
    scaleRow->addWidget(m_presetCombo);
    scaleRow->addSpacing(12);
    scaleRow->addWidget(new QLabel(QStringLiteral("Custom %:"), appearance));
    m_customSpin = new QSpinBox(appearance);
    m_customSpin->setObjectName(QStringLiteral("customSpin"));
    m_customSpin->setRange(AppSettings::kMinUiScalePercent, AppSettings::kMaxUiScalePercent);
    m_customSpin->setSingleStep(5);
    m_customSpin->setSuffix(QStringLiteral("%"));
    m_customSpin->setMinimumWidth(140);
    // No signal is connected yet and the preview labels do not exist at this point; the end of the
    // constructor brings the preview in line.
    m_customSpin->setValue(AppSettings::loadUiScalePercent());
    scaleRow->addWidget(m_customSpin);
    QPushButton* applyButton =
        PageLayout::button(QStringLiteral("Apply"), QStringLiteral("applyButton"), appearance, scaleRow);
    QPushButton* resetButton = PageLayout::button(QStringLiteral("Reset to 100%"),
                                                  QStringLiteral("resetButton"), appearance, scaleRow);
    scaleRow->addStretch();
    appearanceLayout->addLayout(scaleRow);

    m_currentScaleLabel = new QLabel(appearance);
    m_currentScaleLabel->setObjectName(QStringLiteral("currentScaleLabel"));
    appearanceLayout->addWidget(m_currentScaleLabel);
    m_previewLabel = new QLabel(QStringLiteral("Preview: Quillmere Trip Organizer"), appearance);
    m_previewLabel->setObjectName(QStringLiteral("previewLabel"));
    m_previewLabel->setFrameShape(QFrame::StyledPanel);
    m_previewLabel->setMargin(10);
    appearanceLayout->addWidget(m_previewLabel);
    // The limits are written out by hand in this text, while the spin box takes its range from
    // AppSettings: a change there needs one here too.
    auto* scaleNote =
        new QLabel(QStringLiteral("The selected scale is saved and used again the next time the "
                                  "program starts. A custom value from 75% to 175% works just like a "
                                  "preset."),
                   appearance);
    scaleNote->setWordWrap(true);
    appearanceLayout->addWidget(scaleNote);
    layout->addWidget(appearance);

    auto* databases = new QGroupBox(QStringLiteral("Database Management"), this);
    auto* databaseLayout = new QVBoxLayout(databases);
    databaseLayout->setSpacing(10);
    auto* databaseNote =
        new QLabel(QStringLiteral("Export database backups or import previously exported database "
                                  "files. Import replaces the selected application database after "
                                  "confirmation."),
                   databases);
    databaseNote->setWordWrap(true);
    databaseLayout->addWidget(databaseNote);
    databaseLayout->addWidget(new QLabel(QStringLiteral("Trips Database"), databases));
    auto* tripsRow = new QHBoxLayout();
    m_exportTripsButton = PageLayout::button(QStringLiteral("Export Trips Database"),
                                             QStringLiteral("exportTripsButton"), databases, tripsRow);
    m_importTripsButton = PageLayout::button(QStringLiteral("Import Trips Database"),
                                             QStringLiteral("importTripsButton"), databases, tripsRow);
    tripsRow->addStretch();
    databaseLayout->addLayout(tripsRow);
    databaseLayout->addWidget(new QLabel(QStringLiteral("Locations Database"), databases));
    auto* locationsRow = new QHBoxLayout();
    m_exportLocationsButton =
        PageLayout::button(QStringLiteral("Export Locations Database"),
                           QStringLiteral("exportLocationsButton"), databases, locationsRow);
    m_importLocationsButton =
        PageLayout::button(QStringLiteral("Import Locations Database"),
                           QStringLiteral("importLocationsButton"), databases, locationsRow);
    locationsRow->addStretch();
    databaseLayout->addLayout(locationsRow);
    auto* filesOnly = new QLabel(QStringLiteral("These work on the database files on this computer only; the "
                                                "office database is open now."),
                                 databases);
    filesOnly->setObjectName(QStringLiteral("filesOnlyLabel"));
    filesOnly->setWordWrap(true);
    databaseLayout->addWidget(filesOnly);
    layout->addWidget(databases);
    // the export and import copy files: on the office database there are none to copy
    const auto showStorage = [this, filesOnly] {
        // A page without a session counts as working on files, so the note is hidden and the four
        // buttons are enabled.
        const bool onServer = m_session && m_session->usesServer();
        filesOnly->setVisible(onServer);
        for (QPushButton* button :
             {m_exportTripsButton, m_importTripsButton, m_exportLocationsButton, m_importLocationsButton})
            button->setEnabled(!onServer);
    };
    // Run once for the storage in use now, then again at each tripsFileOpened, since the session
    // can move between files and the office database while the page exists.
    showStorage();
    if (m_session)
        connect(m_session, &DatabaseSession::tripsFileOpened, this, showStorage);
    layout->addStretch();

    connect(applyButton, &QPushButton::clicked, this, &SettingsPage::applyScale);
    connect(resetButton, &QPushButton::clicked, this, &SettingsPage::resetScale);
    // Connected only after the presets were added: the first item added to an empty combo box
    // becomes the current one, and the signal for that would have put 90 into the spin box over
    // the saved scale.
    connect(m_presetCombo, &QComboBox::currentIndexChanged, this, [this] { onPresetChanged(); });
    connect(m_customSpin, &QSpinBox::valueChanged, this,
            [this](int value) { updatePreview(AppSettings::clampUiScalePercent(value)); });
    connect(m_exportTripsButton, &QPushButton::clicked, this, &SettingsPage::exportTripsDatabase);
    connect(m_importTripsButton, &QPushButton::clicked, this, &SettingsPage::importTripsDatabase);
    connect(m_exportLocationsButton, &QPushButton::clicked, this, &SettingsPage::exportLocationsDatabase);
    connect(m_importLocationsButton, &QPushButton::clicked, this, &SettingsPage::importLocationsDatabase);

    // A saved 110 is found at index 2 and the combo box moves there. A saved 115 matches no
    // preset, so findData() returns -1, the combo box stays on its first entry and only the spin
    // box shows the real value.
    const int percent = AppSettings::loadUiScalePercent();
    const int presetIndex = m_presetCombo->findData(percent);
    if (presetIndex >= 0)
        m_presetCombo->setCurrentIndex(presetIndex);
    m_customSpin->setValue(percent);
    // Called directly because setValue() emits nothing when the value stays the same, and the spin
    // box has held this one since it was built; the scale label would otherwise stay empty for a
    // saved custom value.
    updatePreview(percent);
}

// The spin box decides, because a chosen preset is copied into it while a custom value is not
// copied back: with the preset at 125% and the spin box moved to 130, the result is 130. The later
// branches serve only when a control does not exist.
int SettingsPage::selectedScale() const
{
    if (m_customSpin)
        return AppSettings::clampUiScalePercent(m_customSpin->value());
    if (m_presetCombo)
        return AppSettings::clampUiScalePercent(m_presetCombo->currentData().toInt());
    return AppSettings::kDefaultUiScalePercent;
}

// Changes the two labels and saves nothing. In the text only "%1" is replaced and the last "%"
// stays, so 125 reads "Current selected scale: 125%".
void SettingsPage::updatePreview(int percent)
{
    m_currentScaleLabel->setText(QStringLiteral("Current selected scale: %1%").arg(percent));
    QFont font = m_previewLabel->font();
    font.setPointSize(AppSettings::uiFontPointSize(percent));
    m_previewLabel->setFont(font);
}

void SettingsPage::onPresetChanged()
{
    // A changed value already updates the preview through valueChanged; the call after it covers a
    // spin box that held the preset's value before.
    m_customSpin->setValue(AppSettings::clampUiScalePercent(m_presetCombo->currentData().toInt()));
    updatePreview(selectedScale());
}

// The scale is saved before the signal goes out, so a receiver that reads the setting again finds
// the new value.
void SettingsPage::applyScale()
{
    const int percent = selectedScale();
    AppSettings::saveUiScalePercent(percent);
    updatePreview(percent);
    Q_EMIT uiScaleChanged(percent);
}

// Unlike choosing a preset, this takes effect at once, as it ends in applyScale().
void SettingsPage::resetScale()
{
    const int index = m_presetCombo->findData(100);
    if (index >= 0)
        m_presetCombo->setCurrentIndex(index);
    // Needed besides the preset: with the combo box already on 100% and the spin box at 130,
    // setCurrentIndex() changes nothing and emits no signal, so this line is what brings the value
    // back.
    m_customSpin->setValue(100);
    applyScale();
}

// Returns true without a question when nothing exists at path. No is the preset button, so
// pressing Enter by habit does not overwrite a file.
bool SettingsPage::confirmOverwrite(const QString& path)
{
    if (!QFileInfo::exists(path))
        return true;
    return UserPrompts::question(this, QStringLiteral("Confirm Overwrite"),
                                 QStringLiteral("This file already exists:\n\n") + path +
                                     QStringLiteral("\n\nOverwrite it?"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

// Copies the current file to a place the user picks. The source path is read only after the file
// dialog, and a missing source or a failed copy ends in a message, with no log row and no success
// box.
void SettingsPage::exportDatabase(const TransferTexts& texts)
{
    const QString target =
        UserPrompts::saveFileName(this, texts.exportCaption, texts.proposedFile, kDatabaseFilter);
    // An empty name means the file dialog was cancelled, which needs no message.
    if (target.trimmed().isEmpty() || !confirmOverwrite(target))
        return;
    const QString source = sessionPath(texts.trips);
    if (source.trimmed().isEmpty()) {
        UserPrompts::critical(this, texts.exportFailed, texts.sourceMissing);
        return;
    }
    QString error;
    if (!DatabaseFileTransfer::copyDatabaseFile(source, target, error)) {
        UserPrompts::critical(this, texts.exportFailed, error);
        return;
    }
    QString logError; // a failed log row after a good export is not worth a message
    // The log call gets the trips path for both kinds of export; texts.fileName tells which
    // database was copied.
    ImportHistoryRepository::logActivity(QStringLiteral("Export"), texts.fileName, target, logError,
                                         sessionPath(true));
    UserPrompts::information(this, texts.exportedTitle, texts.exportedText + target);
}

// Replaces one of the program's databases with a chosen file. The steps run from harmless to
// final: checks and questions, then the backup, then closing the connections and replacing the
// file. A return before the connections are closed leaves the replacement unstarted, so a new
// check belongs above that point.
void SettingsPage::importDatabase(const TransferTexts& texts)
{
    // the file another window has open is that window's to replace
    if (m_session && !m_session->readOnlyReason().isEmpty()) {
        UserPrompts::information(this, texts.importCaption,
                                 m_session->readOnlyReason() +
                                     QStringLiteral(" This window only reads it; import from that window."));
        return;
    }
    const QString source = UserPrompts::openFileName(this, texts.importCaption, QString(), kDatabaseFilter);
    if (source.trimmed().isEmpty())
        return;
    // a file that would run code of its own at a save comes in as data only, or not at all
    const SchemaGuard::Choice choice =
        SchemaGuard::askBeforeImport(this, texts.importCaption, source, texts.trips);
    if (choice == SchemaGuard::Choice::Cancel)
        return;
    // This choice steers three later steps: it skips the check for the program's own tables,
    // copies through SchemaAudit instead of taking the file whole, and changes the name of the log
    // entry.
    const bool dataOnly = choice == SchemaGuard::Choice::DataOnly;
    // another application's database would leave every page without its tables
    QString notOurs;
    // isProgramDatabase() is asked only about SQLite files and puts its reason into notOurs, which
    // opens the message. A file of another kind is not reported at this step.
    if (!dataOnly && DatabaseFileTransfer::isSqliteDatabase(source) &&
        !DatabaseFileTransfer::isProgramDatabase(source, texts.trips, notOurs)) {
        UserPrompts::warning(this, texts.importFailed,
                             notOurs + QStringLiteral("\n\n") + source +
                                 QStringLiteral("\n\nNothing was changed."));
        return;
    }
    const QString confirmText =
        texts.confirmSentence +
        QStringLiteral("\n\nA safety backup of the existing database will be created before "
                       "replacement.\n\nSource:\n") +
        source + QStringLiteral("\n\nContinue?");
    // Anything but a clear Yes stops the import, and No is the preset button.
    if (UserPrompts::warning(this, texts.confirmTitle, confirmText, QMessageBox::Yes | QMessageBox::No,
                             QMessageBox::No) != QMessageBox::Yes)
        return;
    // The file in use is the one to replace. When none is open, the session names the place for
    // it, or DatabaseLocator does if there is no session, so an import can also bring in a
    // database that was not there before.
    QString target = sessionPath(texts.trips);
    if (target.isEmpty())
        target = !m_session    ? DatabaseLocator::findOrDefaultDatabaseFile(texts.fileName)
                 : texts.trips ? m_session->tripsTarget()
                               : m_session->locationsTarget();
    if (target.trimmed().isEmpty()) {
        UserPrompts::critical(this, texts.importFailed, texts.noTarget);
        return;
    }
    // Done while the old file is still in place, and given both paths although one file is
    // replaced. A false result stops the import before anything is closed.
    if (!BackupGuard::backupBefore(this, QStringLiteral("the Settings import"), m_session, sessionPath(true),
                                   sessionPath(false)))
        return;
    // A connection left open could lock the file against replacement or go on working with the old
    // contents.
    DatabaseLocator::closeAllSqliteConnections();
    QString error;
    const bool replaced = dataOnly ? SchemaAudit::replaceWithDataOnly(source, target, texts.trips,
                                                                      QDateTime::currentDateTime(), error)
                                   : DatabaseFileTransfer::replaceDatabaseFile(source, target, error);
    // every connection was closed for the copy: the pages reopen their files, the replaced one or the old
    // one after a failure, and reload when they are next shown
    if (m_session) {
        // Both paths are set whatever the outcome, which is why this comes before the failure
        // return. After a good trips import the first call gets target and the second the
        // unchanged locations path; after a locations import it is the other way round; after a
        // failure both get the paths they had.
        m_session->setTripsPath(texts.trips && replaced ? target : m_session->tripsPath());
        m_session->setLocationsPath(!texts.trips && replaced ? target : m_session->locationsPath());
    }
    if (!replaced) {
        UserPrompts::critical(this, texts.importFailed, error);
        return;
    }
    // sessionPath(true) is read again here, after the paths were set, so that the row of a trips
    // import is meant for the file now in use and not for the one replaced.
    QString logError;
    ImportHistoryRepository::logActivity(dataOnly ? QStringLiteral("Import data only")
                                                  : QStringLiteral("Import"),
                                         texts.fileName, source, logError, sessionPath(true));
    UserPrompts::information(this, texts.importedTitle, texts.importedText);
}

// The result may be empty, so callers test it: the export reports a missing source, the import
// falls back to another target. Without a session the file is searched for anew at each call.
QString SettingsPage::sessionPath(bool trips) const
{
    if (!m_session)
        return DatabaseLocator::findDatabaseFile(trips ? DatabaseLocator::kTripsFileName
                                                       : DatabaseLocator::kLocationsFileName);
    return trips ? m_session->tripsPath() : m_session->locationsPath();
}

// The four slots take no argument, so the checked flag that clicked() carries is dropped and
// cannot be mistaken for the trips flag.
void SettingsPage::exportTripsDatabase()
{
    exportDatabase(TransferTexts::of(true));
}

void SettingsPage::importTripsDatabase()
{
    importDatabase(TransferTexts::of(true));
}

void SettingsPage::exportLocationsDatabase()
{
    exportDatabase(TransferTexts::of(false));
}

// The false passed here makes importDatabase() work on the locations path and, if none is open, on
// locationsTarget().
void SettingsPage::importLocationsDatabase()
{
    importDatabase(TransferTexts::of(false));
}
