/*
 * Runs an import from file to database on one page. A worker thread reads the file into a ReadJob,
 * finishRead() moves its table into the grid model, and fillGrid() sets a field chooser over each
 * column. Dry run and apply both build their rows anew from the grid's texts and the choosers, so
 * m_dryRun is a result to throw away once a cell, a field or the file changes. m_filling tells the
 * combo handlers that the page, not the driver, is changing a combo. Each database action opens a
 * connection of its own, and the year export at the end works without the grid.
 */
#include "csvimport/CsvImportPage.h"

#include "common/Money.h"
#include "csvimport/CsvExport.h"
#include "csvimport/CsvImportGridModel.h"
#include "data/DatabaseLocator.h"
#include "data/DatabaseSession.h"
#include "locations/LocationsRepository.h"
#include "widgets/BackupGuard.h"
#include "widgets/PageLayout.h"
#include "widgets/TableExport.h"
#include "widgets/UserPrompts.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTableView>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>

using namespace CsvImportRepository;
using CsvImportFields::ColumnMatch;
using CsvImportFields::Field;
using CsvImportFields::Kind;

namespace {

// Only the stem of the name: ActionConnection adds a number to it. The locations name below is
// used as it stands, because currentRows() opens and closes that connection within one block.
const QString kConnectionName = QStringLiteral("csv_import_connection");
const QString kLocationsConnectionName = QStringLiteral("csv_import_locations_connection");
constexpr int kCheckColumn = CsvImportGridModel::kCheckColumn;

// Tooltip of the field choosers when the match came from memory and not from the headers;
// fillGrid() sets it.
const QString kRememberedText = QStringLiteral("Matched as last time for this file's headers.");

// What the match row says of the columns just matched.
QString matchText(int columns, int matched, bool remembered)
{
    // No columns means no file is shown, so the label is emptied instead of saying that nothing
    // was recognised.
    if (columns == 0)
        return QString();
    // Tested before the count: a remembered choice may well have left every column ignored, and
    // that is still the driver's choice, not a failed match.
    if (remembered)
        return QStringLiteral("Columns matched as last time for this file's headers (your own choice); "
                              "Match by Headers forgets it.");
    if (matched == 0)
        return QStringLiteral("No column header was recognised: choose the field of each column in the "
                              "first grid row.");
    // With 12 columns of which 9 got a field other than Ignore, this reads "9 of 12 columns
    // matched".
    return QStringLiteral("%1 of %2 columns matched by their headers; check them in the first grid row.")
        .arg(matched)
        .arg(columns);
}

// The field chooser's entries: a field, or an item named after the column's header.
QString itemNameFor(const QString& header)
{
    // The header is matched as one of a trips file whatever kind is chosen on the page. If the
    // match is a pay or cost item, the name it found is used; otherwise the header itself, less
    // its outer spaces, becomes the item's name. The chooser labels and columnMatches() both come
    // here, so the name shown and the name imported have one origin.
    const ColumnMatch match = CsvImportFields::matchHeader(Kind::Trips, header);
    if (match.field == Field::PayItem || match.field == Field::CostItem)
        return match.itemName;
    return header.trimmed();
}

// Freeing the rows of a fleet's file takes the good part of a second; the window need not wait for it.
void releaseInBackground(SourceTable table)
{
    // An empty table has nothing worth a pool thread; this is the case when the first file
    // replaces the empty grid.
    if (table.rows.isEmpty())
        return;
    // The pool keeps the lambda as a std::function, which must be copyable. Through the shared
    // pointer a copy of the lambda shares the one list, and the rows are cleared on the pool's
    // thread rather than at the end of this function.
    auto rows = std::make_shared<QList<QStringList>>(std::move(table.rows));
    QThreadPool::globalInstance()->start([rows] { rows->clear(); });
}

// Opens the import's own connection for one action and removes it again.
// Each has a name of its own: an action that runs while another one holds its connection (the export
// years read again when an import's signal reaches the window) must not take that connection away.
class ActionConnection
{
public:
    // The counter goes up before it is used, so the first action gets "csv_import_connection_1"
    // and one opened while it runs gets "csv_import_connection_2". No number comes back while the
    // program runs.
    ActionConnection() : m_name(kConnectionName + QLatin1Char('_') + QString::number(++s_opened)) {}
    // Closing here covers the early returns of the actions too: a refused prompt or a failed dry
    // run needs no clean-up of its own.
    ~ActionConnection() { StoreLocation::closeConnection(m_db, m_name); }
    bool open(const StoreLocation& trips, QString& errorText)
    {
        // On failure errorText is for the caller to show; the destructor still runs
        // closeConnection() for the name.
        return trips.open(m_db, m_name, DatabaseLocator::kTripsFileName, errorText);
    }
    QSqlDatabase& db() { return m_db; }

private:
    // A plain int, so these objects must be made on one thread; the page makes them on the
    // window's.
    static inline int s_opened = 0;
    QString m_name;
    QSqlDatabase m_db;
};

} // namespace

// One read of a file in the background: the worker fills the table, the page takes it when the thread ends.
struct CsvImportPage::ReadJob
{
    // The path, guessKind and options are set before the thread starts and not changed after that.
    QString path;
    bool guessKind = true; // another file than the one shown: its name says what it holds
    ReadOptions options;
    // The two atomics are what both threads touch while the read runs: the page raises cancel, the
    // worker raises percent. The plain members below belong to the worker until finishRead() has
    // waited for the thread, so the page must not look at them earlier.
    std::atomic_bool cancel{false};
    std::atomic_int percent{0};
    SourceTable table;
    QList<QStringList> longest; // the longest texts of each column, for the grid's widths
    QString error;
    bool ok = false;
};

// Builds the page from top to bottom and connects the handlers last. The order counts: a combo's
// first item moves its current index from -1 to 0, which would call fillGrid() or reloadSource()
// on a half-built page if the handlers were connected before the combos were filled.
CsvImportPage::CsvImportPage(DatabaseSession* session, QWidget* parent) : QWidget(parent), m_session(session)
{
    // in a scroll area, so that a narrow window scrolls the page instead of squeezing the navigation
    const PageLayout::ScrollPage page = PageLayout::scrollPage(this, 12, 8, PageLayout::Frame::Flush);
    page.scroll->setObjectName(QStringLiteral("csvImportScrollArea"));
    QVBoxLayout* layout = page.layout;
    layout->addWidget(PageLayout::titleLabel(QStringLiteral("Import CSV"), 4, this));
    auto* intro = new QLabel(
        QStringLiteral(
            "Bring trips, settlement lines or fuel-card purchases from a spreadsheet or a carrier or fuel "
            "card export (CSV or TSV). Check the field over each column, fix any refused cell in the grid, "
            "run the dry run, then apply: a backup of the databases is made first and the rows are "
            "written all together or not at all."),
        this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* fileRow = new QHBoxLayout;
    m_chooseButton =
        PageLayout::button(QStringLiteral("Choose File"), QStringLiteral("chooseFileButton"), this, fileRow);
    fileRow->addWidget(new QLabel(QStringLiteral("File holds:"), this));
    m_kindCombo = new QComboBox(this);
    m_kindCombo->setObjectName(QStringLiteral("kindCombo"));
    // The kind goes into the item's data as an int. kind() and finishRead() go by that data and
    // not by the position, so the order of the list may change freely.
    for (const Kind kind : CsvImportFields::kinds())
        m_kindCombo->addItem(CsvImportFields::kindLabel(kind), int(kind));
    fileRow->addWidget(m_kindCombo);
    fileRow->addWidget(new QLabel(QStringLiteral("Separator:"), this));
    m_delimiterCombo = new QComboBox(this);
    m_delimiterCombo->setObjectName(QStringLiteral("delimiterCombo"));
    // The data is the separator itself as a one-character string: startRead() takes its first
    // character, and finishRead() looks the entry up by the separator of the table read.
    m_delimiterCombo->addItem(QStringLiteral("Comma"), QStringLiteral(","));
    m_delimiterCombo->addItem(QStringLiteral("Semicolon"), QStringLiteral(";"));
    m_delimiterCombo->addItem(QStringLiteral("Tab"), QStringLiteral("\t"));
    fileRow->addWidget(m_delimiterCombo);
    fileRow->addWidget(new QLabel(QStringLiteral("Text:"), this));
    m_encodingCombo = new QComboBox(this);
    m_encodingCombo->setObjectName(QStringLiteral("encodingCombo"));
    m_encodingCombo->addItem(QStringLiteral("UTF-8"), int(CsvReader::TextEncoding::Utf8));
    m_encodingCombo->addItem(QStringLiteral("Windows-1252"), int(CsvReader::TextEncoding::Windows1252));
    fileRow->addWidget(m_encodingCombo);
    fileRow->addStretch();
    layout->addLayout(fileRow);

    auto* readRow = new QHBoxLayout;
    m_readProgress = new QProgressBar(this);
    m_readProgress->setObjectName(QStringLiteral("readProgress"));
    m_readProgress->setRange(0, 100);
    readRow->addWidget(m_readProgress, 1);
    m_cancelReadButton =
        PageLayout::button(QStringLiteral("Cancel"), QStringLiteral("cancelReadButton"), this, readRow);
    layout->addLayout(readRow);
    m_readProgress->hide();
    m_cancelReadButton->hide();
    // The worker does not touch widgets. It stores a percentage in the job, and this timer copies
    // it to the bar ten times a second for as long as setReading() keeps it running.
    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(100);
    connect(m_progressTimer, &QTimer::timeout, this, [this] {
        if (m_readJob)
            m_readProgress->setValue(m_readJob->percent.load());
    });

    m_pathLabel = new QLabel(QStringLiteral("No file selected."), this);
    m_pathLabel->setObjectName(QStringLiteral("pathLabel"));
    m_pathLabel->setWordWrap(true);
    layout->addWidget(m_pathLabel);
    auto* matchRow = new QHBoxLayout;
    m_matchLabel = new QLabel(this);
    m_matchLabel->setObjectName(QStringLiteral("matchLabel"));
    m_matchLabel->setWordWrap(true);
    matchRow->addWidget(m_matchLabel, 1);
    m_resetMatchButton = PageLayout::button(QStringLiteral("Match by Headers"),
                                            QStringLiteral("resetMatchButton"), this, matchRow);
    m_resetMatchButton->setToolTip(
        QStringLiteral("Forget the fields chosen for files with these headers and match the columns by "
                       "their headers again."));
    // Only a remembered choice can be forgotten, so fillGrid() and onFieldChosen() enable this
    // when there is one.
    m_resetMatchButton->setEnabled(false);
    connect(m_resetMatchButton, &QPushButton::clicked, this, &CsvImportPage::resetMatches);
    layout->addLayout(matchRow);

    m_gridModel = new CsvImportGridModel(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("importGrid"));
    m_grid->setModel(m_gridModel);
    m_grid->setMinimumHeight(220);
    // The last column takes the room left over, so the width fitColumn() sets there is not the
    // last word.
    m_grid->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_grid, 3);

    auto* actions = new QHBoxLayout;
    actions->addWidget(new QLabel(QStringLiteral("Rows already stored:"), this));
    m_duplicatesCombo = new QComboBox(this);
    m_duplicatesCombo->setObjectName(QStringLiteral("duplicatesCombo"));
    m_duplicatesCombo->addItem(QStringLiteral("Skip them"), int(DuplicateChoice::Skip));
    m_duplicatesCombo->addItem(QStringLiteral("Add them again"), int(DuplicateChoice::Add));
    actions->addWidget(m_duplicatesCombo);
    m_dryRunButton =
        PageLayout::button(QStringLiteral("Dry-Run Preview"), QStringLiteral("dryRunButton"), this, actions);
    m_applyButton =
        PageLayout::button(QStringLiteral("Apply CSV Import"), QStringLiteral("applyButton"), this, actions);
    actions->addStretch();
    actions->addWidget(new QLabel(QStringLiteral("Year:"), this));
    m_exportYearCombo = new QComboBox(this);
    m_exportYearCombo->setObjectName(QStringLiteral("exportYearCombo"));
    actions->addWidget(m_exportYearCombo);
    m_exportButton = PageLayout::button(QStringLiteral("Export Year to CSV..."),
                                        QStringLiteral("exportYearButton"), this, actions);
    layout->addLayout(actions);

    m_summaryLabel = new QLabel(this);
    m_summaryLabel->setObjectName(QStringLiteral("summaryLabel"));
    m_summaryLabel->setWordWrap(true);
    layout->addWidget(m_summaryLabel);
    m_logView = new QPlainTextEdit(this);
    m_logView->setObjectName(QStringLiteral("logView"));
    m_logView->setReadOnly(true);
    m_logView->setMinimumHeight(90);
    layout->addWidget(m_logView, 1);
    m_statusLabel = new QLabel(QStringLiteral("Ready"), this);
    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
    layout->addWidget(m_statusLabel);

    connect(m_chooseButton, &QPushButton::clicked, this, &CsvImportPage::chooseFile);
    connect(m_cancelReadButton, &QPushButton::clicked, this, &CsvImportPage::cancelRead);
    connect(m_dryRunButton, &QPushButton::clicked, this, &CsvImportPage::previewImport);
    connect(m_applyButton, &QPushButton::clicked, this, &CsvImportPage::applyImport);
    connect(m_exportButton, &QPushButton::clicked, this, &CsvImportPage::exportYear);
    // Another kind offers other fields for the same texts: the columns are matched again, but the
    // file is not read again.
    connect(m_kindCombo, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            fillGrid();
    });
    // Another separator cuts the lines into other cells, so the file must be read again. The flag
    // makes startRead() hand over the driver's separator instead of leaving it to the reader.
    connect(m_delimiterCombo, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling) {
            m_delimiterKnown = true; // chosen by the driver
            reloadSource();
        }
    });
    // Another encoding also needs a new read. After a good read m_delimiterKnown is true, so the
    // separator stays as the combo shows it.
    connect(m_encodingCombo, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            reloadSource();
    });
    // an edited cell needs a new dry run
    connect(m_gridModel, &CsvImportGridModel::cellEdited, this, [this] { m_dryRun = DryRunResult(); });
    // Both drops run before the reset, while the old rows and columns still exist: index() must
    // find the cells the combos sit on for the view to let go of them.
    connect(m_gridModel, &QAbstractItemModel::modelAboutToBeReset, this, &CsvImportPage::dropFieldCombos);
    connect(m_gridModel, &QAbstractItemModel::modelAboutToBeReset, this, &CsvImportPage::dropTripChoosers);
    // Nothing to run without rows; setReading() and fillGrid() enable the two buttons once a file
    // has some.
    m_dryRunButton->setEnabled(false);
    m_applyButton->setEnabled(false);
    // the window's menus and keys give their commands through these
    TableExport::addExportCommand(m_actions, this, QStringLiteral("Import CSV"),
                                  [this](const QString& text) { emit statusMessage(text); });
}

// Closing the page in the middle of a read must not leave a worker behind. The finished signal is
// cut first so that finishRead() is not called on a page being destroyed, then the worker is told
// to stop and waited for, and the thread is deleted last, since a running QThread must not be.
// m_readJob is set whenever m_readThread is: startRead() sets both and finishRead() clears both.
CsvImportPage::~CsvImportPage()
{
    if (m_readThread) {
        disconnect(m_readThread, nullptr, this, nullptr);
        m_readJob->cancel.store(true);
        m_readThread->wait();
        delete m_readThread;
    }
}

void CsvImportPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    reloadExportYears(); // another page may have added a year since
}

// A path set on the page itself goes before the session's; with neither the result is empty.
QString CsvImportPage::tripsPath() const
{
    if (!m_tripsPath.isEmpty())
        return m_tripsPath;
    return m_session ? m_session->tripsPath() : QString();
}

// Chooses in the same order as tripsPath(). With neither a path nor a session the location is made
// from an empty path, so the callers check displayName() for an empty text before they open it.
StoreLocation CsvImportPage::tripsStore() const
{
    if (!m_tripsPath.isEmpty() || !m_session)
        return StoreLocation(m_tripsPath);
    return m_session->tripsStore();
}

Kind CsvImportPage::kind() const
{
    return Kind(m_kindCombo->currentData().toInt());
}

// The text goes to the page's own label and, by the signal, to whoever listens outside the page.
void CsvImportPage::setStatus(const QString& text)
{
    m_statusLabel->setText(text);
    emit statusMessage(text);
}

void CsvImportPage::setLog(const QStringList& lines)
{
    m_logView->setPlainText(lines.join(QLatin1Char('\n')));
}

void CsvImportPage::chooseFile()
{
    // Starts in the folder of the file shown, or in the home folder when none is.
    const QString start =
        source().path.isEmpty() ? QDir::homePath() : QFileInfo(source().path).absolutePath();
    const QString path =
        UserPrompts::openFileName(this, QStringLiteral("Choose CSV File"), start,
                                  QStringLiteral("CSV or TSV files (*.csv *.tsv *.txt);;All files (*)"));
    if (!path.isEmpty())
        loadFile(path);
}

// True means that a read has started, not that it went well: the outcome comes later with
// sourceRead(). False means that one is already running or that the driver declined a large file,
// and then the page keeps what it shows.
bool CsvImportPage::loadFile(const QString& path)
{
    if (isReading())
        return false;
    const QString name = QFileInfo(path).fileName();
    const FileSize size = measureFile(path);
    if (size.large) {
        // Names the measure that made the file large. Too many bytes are shown in millions, so
        // 250,000,000 becomes 250 MB; otherwise it was the lines, less one for the header, so
        // 500,001 lines are shown as 500,000 rows.
        const QString extent = size.bytes > kLargeFileBytes
                                   ? formatGrouped(double(size.bytes) / 1e6, 1) + QStringLiteral(" MB")
                                   : formatCount(size.lines - 1) + QStringLiteral(" rows");
        const QString text =
            QStringLiteral("%1 is a large file (%2). Reading it may take minutes and much memory; the "
                           "page shows how far it is and can stop it.\n\nRead it anyway?")
                .arg(name, extent);
        if (UserPrompts::question(this, QStringLiteral("Large CSV File"), text,
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes) {
            setStatus(name + QStringLiteral(" was not read."));
            return false;
        }
    }
    startRead(path, true);
    return true;
}

// Starts the worker for one read. With freshFile the separator and encoding options keep their
// defaults and the combos follow the table afterwards; without it the combos decide. The callers
// check isReading() first, because a second start would overwrite the job and thread of the first.
void CsvImportPage::startRead(const QString& path, bool freshFile)
{
    auto job = std::make_shared<ReadJob>();
    job->path = path;
    // Compared with the file shown, so reading that file again with another separator or encoding
    // leaves the kind the driver chose alone.
    job->guessKind = path != source().path;
    if (!freshFile) {
        job->options.encoding = CsvReader::TextEncoding(m_encodingCombo->currentData().toInt());
        // Until the separator is known the option stays unset, and the combo's entry is not forced
        // on the file.
        if (m_delimiterKnown)
            job->options.delimiter = m_delimiterCombo->currentData().toString().at(0);
    }
    // The options point into the job that holds them, so a job must not be copied or moved; it is
    // passed around by shared pointer for that reason.
    job->options.cancel = &job->cancel;
    // The progress function lives in the job's own options. Holding the shared pointer there would
    // make the job own itself, and neither it nor its rows would ever be freed.
    ReadJob* progress = job.get(); // the job outlives the thread
    job->options.progress = [progress](int percent) { progress->percent.store(percent); };
    // Set before the result is known: if the read fails, a change of separator or encoding tries
    // this same file again. A cancelled read puts the old path back.
    m_chosenPath = path;
    if (freshFile)
        m_delimiterKnown = false;
    m_readJob = job;
    // The lambda has its own share of the job, so the job stays alive while the worker runs even
    // if the page lets go of it. The longest texts are worked out here too, since that goes
    // through the whole table; a cancelled read skips it because its table is not shown.
    m_readThread = QThread::create([job] {
        job->ok = readSource(job->path, job->options, job->table, job->error);
        if (job->ok && !job->cancel.load())
            job->longest = CsvImportGridModel::longestCells(job->table);
    });
    // Connected before the start, so even a very short read is not missed. The page lives in the
    // window's thread, so finishRead() runs there and may use widgets.
    connect(m_readThread, &QThread::finished, this, &CsvImportPage::finishRead);
    m_readProgress->setValue(0);
    setReading(true);
    setStatus(QStringLiteral("Reading %1; Cancel stops the read.").arg(QFileInfo(path).fileName()));
    m_readThread->start();
}

// Only raises the flag. The worker stops when it next looks, and finishRead() then puts the page
// back, so the read still counts as running when this returns.
void CsvImportPage::cancelRead()
{
    if (m_readJob)
        m_readJob->cancel.store(true);
}

// Switches the page between reading and idle. The last two buttons depend on source(), so after a
// read the new table must be in the model before setReading(false) is called.
void CsvImportPage::setReading(bool reading)
{
    m_readProgress->setVisible(reading);
    m_cancelReadButton->setVisible(reading);
    m_cancelReadButton->setEnabled(reading);
    if (reading)
        m_progressTimer->start();
    else
        m_progressTimer->stop();
    // The list's type is written out because the controls are of different classes, and a plain
    // braced list would have no common type. The Match by Headers button is not among them;
    // resetMatches() checks for a running read itself.
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_chooseButton, m_kindCombo, m_delimiterCombo, m_encodingCombo,
                                         m_duplicatesCombo, m_grid, m_exportYearCombo, m_exportButton})
        control->setEnabled(!reading);
    const bool haveRows = !reading && !source().rows.isEmpty();
    m_dryRunButton->setEnabled(haveRows);
    m_applyButton->setEnabled(haveRows);
}

// Empties the grid, then lets fillGrid() clear what hangs on the old file: matches, marks, summary
// and log.
void CsvImportPage::clearSource()
{
    releaseInBackground(m_gridModel->setSource(SourceTable()));
    fillGrid();
}

// Ends a read on the window's thread in one of three ways. Cancelled keeps the old file, failed
// empties the grid, and a good read replaces the file; each ends with sourceRead().
void CsvImportPage::finishRead()
{
    QThread* thread = m_readThread;
    // The members are emptied before anything else. The warning below runs an event loop and
    // sourceRead() may start another read, and neither may meet the job and thread of this one.
    const std::shared_ptr<ReadJob> job = std::move(m_readJob);
    m_readThread = nullptr;
    // The finished signal comes shortly before the thread has really ended. After the wait, what
    // the worker wrote into the job's plain members can be read here.
    thread->wait();
    thread->deleteLater();
    const QString name = QFileInfo(job->path).fileName();
    // Tested before ok: a cancel that came too late to stop the worker still counts, even if the
    // table is complete.
    if (job->cancel.load()) {
        // the page stays as it was before the read
        m_chosenPath = source().path;
        // The file still shown was read with a known separator, so a later change of encoding
        // keeps it. With no file there is none to keep.
        m_delimiterKnown = !source().path.isEmpty();
        // The driver may have started this read by changing one of these combos. They go back to
        // the file shown, and the flag stops that from starting yet another read.
        m_filling = true;
        m_delimiterCombo->setCurrentIndex(m_delimiterCombo->findData(QString(source().delimiter)));
        m_encodingCombo->setCurrentIndex(m_encodingCombo->findData(int(source().encoding)));
        m_filling = false;
        setReading(false);
        setStatus(QStringLiteral("Reading %1 was cancelled; nothing was read.").arg(name));
        emit sourceRead(false);
        return;
    }
    if (!job->ok) {
        // Must come before setLog(): fillGrid(), called from it, empties the log.
        clearSource();
        setReading(false);
        m_pathLabel->setText(QDir::toNativeSeparators(QFileInfo(job->path).absoluteFilePath()));
        setLog({name + QStringLiteral(" was not read."), job->error});
        UserPrompts::warning(this, QStringLiteral("CSV File Not Read"),
                             job->error + QStringLiteral("\n\nNothing was read and nothing was imported."));
        setStatus(QStringLiteral("Could not read ") + name + QLatin1Char('.'));
        emit sourceRead(false);
        return;
    }
    // setSource() hands back the table shown before, and its many rows are freed on another
    // thread. The widths use the longest texts the worker already found.
    releaseInBackground(m_gridModel->setSource(std::move(job->table), std::move(job->longest)));
    // From here the separator is the one the file was read with, so a new read for another
    // encoding does not look for it again.
    m_delimiterKnown = true;
    {
        // Without the flag, setting the separator or the encoding here would read the file again,
        // and setting the kind would fill the grid an extra time.
        m_filling = true;
        m_delimiterCombo->setCurrentIndex(m_delimiterCombo->findData(QString(source().delimiter)));
        m_encodingCombo->setCurrentIndex(m_encodingCombo->findData(int(source().encoding)));
        if (job->guessKind) {
            // a file named after fuel or settlements is most likely that kind; the driver can change it
            const QString lower = name.toLower();
            // The first word found wins, whatever the capitals: "Fuel_trips.csv" is taken for fuel
            // purchases because fuel is tested before trip. A name with none of these words leaves
            // the kind as it was.
            if (lower.contains(QLatin1String("fuel")))
                m_kindCombo->setCurrentIndex(m_kindCombo->findData(int(Kind::FuelPurchases)));
            else if (lower.contains(QLatin1String("settlement")) || lower.contains(QLatin1String("lines")))
                m_kindCombo->setCurrentIndex(m_kindCombo->findData(int(Kind::SettlementLines)));
            else if (lower.contains(QLatin1String("trip")))
                m_kindCombo->setCurrentIndex(m_kindCombo->findData(int(Kind::Trips)));
        }
        m_filling = false;
    }
    m_pathLabel->setText(QDir::toNativeSeparators(QFileInfo(job->path).absoluteFilePath()));
    setReading(false);
    // Comes after the kind is set, since the kind decides which fields are offered and how the
    // headers are matched.
    fillGrid();
    setStatus(QStringLiteral("Read %1 rows from %2.").arg(source().rows.size()).arg(name));
    emit sourceRead(true);
}

// Goes by m_chosenPath and not by the file shown, so a file that failed with one encoding or
// separator can be tried with another although the grid is empty.
void CsvImportPage::reloadSource()
{
    if (m_chosenPath.isEmpty() || isReading())
        return;
    startRead(m_chosenPath, false);
}

// Builds the field row anew for the rows now in the model and drops all that was worked out for
// the old choices. It serves a new file, another kind, a forgotten match and an emptied grid; with
// no columns the loop does nothing and just the clearing is left.
void CsvImportPage::fillGrid()
{
    m_filling = true;
    m_dryRun = DryRunResult();
    // These are kept by row number, so they would land on the wrong purchases in another file.
    m_chosenTrips.clear();
    dropTripChoosers();
    m_gridModel->setChecks({});
    // When the rows have just been replaced, the model's reset has already dropped the choosers.
    // After a mere change of kind there was no reset, so it must happen here.
    dropFieldCombos();
    const SourceTable& table = source();
    const int columns = int(table.headers.size());

    bool remembered = false;
    const QList<ColumnMatch> matches = CsvImportFields::matchHeaders(kind(), table.headers, &remembered);
    const QList<Field> fields = CsvImportFields::fieldsOf(kind());
    int matched = 0;
    for (int c = 0; c < columns; ++c) {
        auto* combo = new QComboBox(m_grid->viewport());
        combo->setObjectName(QStringLiteral("fieldCombo%1").arg(c));
        for (const Field field : fields) {
            QString label = CsvImportFields::fieldLabel(field);
            // The label is cut to kMaxQuotedLength so that a long header does not stretch the
            // chooser; columnMatches() uses the whole name.
            if (field == Field::PayItem || field == Field::CostItem)
                label += QStringLiteral(": ") + itemNameFor(table.headers.at(c)).left(kMaxQuotedLength);
            combo->addItem(label, int(field));
        }
        // value() gives a default match if the list is shorter than the headers. A field this kind
        // does not offer makes findData() return -1, which the max turns into the first entry.
        const ColumnMatch match = matches.value(c);
        combo->setCurrentIndex(std::max(0, combo->findData(int(match.field))));
        if (remembered)
            combo->setToolTip(kRememberedText);
        if (match.field != Field::Ignore)
            ++matched;
        m_fieldCombos << combo;
        // Column c of the file is column c + 1 of the grid, because the marks take column 0. The
        // view owns the chooser from here on.
        m_grid->setIndexWidget(m_gridModel->index(CsvImportGridModel::kFieldRow, c + 1), combo);
        m_gridModel->setFieldLabel(c, combo->currentText());
        // Connected after the index is set, so a match made by the page is not remembered as a
        // choice of the driver.
        connect(combo, &QComboBox::currentIndexChanged, this, [this, c] { onFieldChosen(c); });
    }
    // Runs from the marks' column to the last file column, hence the <=. It waits until the
    // choosers exist, because fitColumn() measures them too.
    for (int c = 0; c <= columns; ++c)
        fitColumn(c);
    m_filling = false;

    m_matchLabel->setText(matchText(columns, matched, remembered));
    m_resetMatchButton->setEnabled(remembered);
    m_summaryLabel->clear();
    m_logView->clear();
    const bool haveRows = !table.rows.isEmpty();
    m_dryRunButton->setEnabled(haveRows);
    m_applyButton->setEnabled(haveRows);
}

void CsvImportPage::dropFieldCombos()
{
    // The handlers are cut before the view is told to let go, so a chooser waiting for its
    // deletion cannot call onFieldChosen() for a column that now means something else.
    for (int c = 0; c < m_fieldCombos.size(); ++c) {
        QComboBox* combo = m_fieldCombos.at(c);
        // the view deletes it later; until then no test or driver must find or use it
        disconnect(combo, nullptr, this, nullptr);
        combo->setObjectName(QString());
        combo->hide();
        m_grid->setIndexWidget(m_gridModel->index(CsvImportGridModel::kFieldRow, c + 1), nullptr);
    }
    m_fieldCombos.clear();
}

void CsvImportPage::fitColumn(int column)
{
    // the widest of the longest texts, the header and the field chooser; measuring every cell's pixels
    // would take seconds over a fleet's file
    const QFontMetrics metrics(m_grid->font());
    // The room an item's text gets at its left and right, plus one pixel: with a focus margin of 2
    // it is 2 * (2 + 1) + 1 = 7.
    const int margin =
        2 * (m_grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_grid) + 1) + 1;
    int width = m_grid->horizontalHeader()->sectionSizeHint(column);
    for (const QString& text : m_gridModel->longestTexts(column))
        width = std::max(width, metrics.horizontalAdvance(text) + margin);
    // The chooser at position column - 1 belongs to this column; the marks' column has none.
    if (column != kCheckColumn && column - 1 < m_fieldCombos.size())
        width = std::max(width, m_fieldCombos.at(column - 1)->sizeHint().width());
    // Keeps the width between 90 and 320 pixels, so a text 500 wide gets 320 and one 40 wide gets
    // 90. The marks' column stops at 280 once there are marks, which it learns from m_dryRun, so
    // that must be set before the call.
    m_grid->setColumnWidth(
        column, std::clamp(width, 90, column == kCheckColumn && !m_dryRun.checks.isEmpty() ? 280 : 320));
}

const SourceTable& CsvImportPage::source() const
{
    return m_gridModel->source();
}

// One match per header, in the file's order, as the choosers stand now. A column without a chooser
// counts as ignored, and the item name is filled in for the pay and cost item fields alone.
QList<ColumnMatch> CsvImportPage::columnMatches() const
{
    QList<ColumnMatch> matches;
    const QStringList& headers = source().headers;
    for (int c = 0; c < headers.size(); ++c) {
        const QComboBox* combo = m_fieldCombos.value(c);
        const Field field = combo ? Field(combo->currentData().toInt()) : Field::Ignore;
        const bool item = field == Field::PayItem || field == Field::CostItem;
        matches << ColumnMatch{field, item ? itemNameFor(headers.at(c)) : QString()};
    }
    return matches;
}

void CsvImportPage::onFieldChosen(int column)
{
    if (m_filling)
        return;
    // The label under the chooser is updated as well, since it is the model's text for this cell.
    if (const QComboBox* combo = m_fieldCombos.value(column))
        m_gridModel->setFieldLabel(column, combo->currentText());
    // the next file with these headers opens with the same choices
    CsvImportFields::rememberMatches(kind(), source().headers, columnMatches());
    // The old result was reached with other fields and no longer holds.
    m_dryRun = DryRunResult();
    m_matchLabel->setText(
        QStringLiteral("Your choice of fields is remembered for files with these headers."));
    m_resetMatchButton->setEnabled(true);
}

// Forgetting must come before fillGrid(), which asks for the matches again and would otherwise get
// the remembered ones back.
void CsvImportPage::resetMatches()
{
    if (isReading())
        return;
    CsvImportFields::forgetMatches(kind(), source().headers);
    fillGrid();
    setStatus(QStringLiteral("Columns matched by their headers again."));
}

// Turns the grid's texts into import rows with the fields chosen now. Dry run and apply both start
// here, and nothing is kept between them except the trips the driver chose.
QList<ImportRow> CsvImportPage::currentRows()
{
    // the grid writes every edit into the rows read, so these are the texts the driver sees
    QList<ImportRow> rows = readRows(kind(), source().rows, columnMatches());
    // The keys are row numbers of the file, counted from 0 without the field row; the check keeps
    // a key outside the rows from being used as an index.
    for (auto it = m_chosenTrips.cbegin(); it != m_chosenTrips.cend(); ++it)
        if (it.key() >= 0 && it.key() < rows.size())
            rows[it.key()].chosenTripId = it.value();
    if (kind() == Kind::Trips && m_session && m_session->hasLocations()) {
        // a place that names a stored location stores its code; without locations.db the place as given
        QString error;
        QSqlDatabase locations;
        QList<LocationRow> stored;
        // If the locations cannot be opened or listed, the error is dropped on purpose of the
        // condition: the rows go on with the places as typed, and the import does not stop for it.
        if (m_session->locationsStore().open(locations, kLocationsConnectionName,
                                             DatabaseLocator::kLocationsFileName, error) &&
            LocationsRepository::listLocations(locations, stored, error))
            resolveStopCodes(rows, locationCodesByName(stored));
        StoreLocation::closeConnection(locations, kLocationsConnectionName);
    }
    return rows;
}

// Hands the rows back to the caller, so that applyImport() writes the very rows that were checked
// and not a second reading of the grid. On failure the marks are not redrawn and errorText says
// why.
bool CsvImportPage::runDryRun(QSqlDatabase& db, QList<ImportRow>& rows, QString& errorText)
{
    rows = currentRows();
    if (!dryRun(db, kind(), rows, m_dryRun, errorText))
        return false;
    showChecks();
    return true;
}

// The order matters: the old trip choosers go first, as their rows may no longer be waiting, then
// the marks are set, then new choosers are laid over them, and the width is measured last with the
// new marks in place.
void CsvImportPage::showChecks()
{
    dropTripChoosers();
    m_gridModel->setChecks(m_dryRun.checks);
    addTripChoosers();
    fitColumn(kCheckColumn);
    QString summary = QStringLiteral("Dry run: %1 new, %2 already stored, %3 refused")
                          .arg(m_dryRun.newRows)
                          .arg(m_dryRun.duplicates)
                          .arg(m_dryRun.refused);
    if (m_dryRun.waiting > 0)
        summary += QStringLiteral(", %1 waiting for you to choose their trip").arg(m_dryRun.waiting);
    m_summaryLabel->setText(summary + QLatin1Char('.'));
}

void CsvImportPage::dropTripChoosers()
{
    for (auto it = m_tripChoosers.cbegin(); it != m_tripChoosers.cend(); ++it) {
        // the view deletes it later; until then no test or driver must find or use it
        disconnect(it.value(), nullptr, this, nullptr);
        it.value()->setObjectName(QString());
        it.value()->hide();
        // Row r of the file is row r + 1 of the grid, below the field row.
        m_grid->setIndexWidget(m_gridModel->index(it.key() + 1, kCheckColumn), nullptr);
    }
    m_tripChoosers.clear();
}

// a purchase no trip covers gets the trips of the nearest dates in its own row: one click places it
void CsvImportPage::addTripChoosers()
{
    for (int r = 0; r < m_dryRun.checks.size(); ++r) {
        const RowCheck& check = m_dryRun.checks.at(r);
        if (check.verdict != Verdict::ChooseTrip)
            continue;
        auto* combo = new QComboBox(m_grid->viewport());
        combo->setObjectName(QStringLiteral("tripChooser%1").arg(r + 1));
        combo->setToolTip(check.reason);
        // A prompt and not a trip; its id of 0 is never passed on, because the handler below takes
        // indexes above 0 only.
        combo->addItem(QStringLiteral("Choose its trip…"), 0);
        for (const TripChoice& choice : check.choices)
            combo->addItem(choice.label, choice.tripId);
        m_tripChoosers.insert(r, combo);
        m_grid->setIndexWidget(m_gridModel->index(r + 1, kCheckColumn), combo);
        // Activated fires for a choice by the driver and not when code sets the index. The choice
        // leads to a new dry run, which drops this very combo while its signal is still being
        // handled; that works because the view deletes it later and not at once.
        connect(combo, &QComboBox::activated, this, [this, r, combo](int index) {
            if (index > 0)
                onTripChosen(r, combo->itemData(index).toInt());
        });
    }
}

void CsvImportPage::onTripChosen(int fileRow, int tripId)
{
    // Replaces an earlier choice for the same row. currentRows() puts it into the row at the next
    // check.
    m_chosenTrips.insert(fileRow, tripId);
    // checked again at once, so the row shows where it goes; the other rows stay as they were
    previewImport();
}

// Checks the rows against the database and shows the result as marks, summary and log. It also
// runs after a trip is chosen in the grid, so it must bear being called again and again on the
// same rows.
void CsvImportPage::previewImport()
{
    if (isReading() || source().rows.isEmpty())
        return;
    const StoreLocation store = tripsStore();
    const QString path = store.displayName();
    if (path.isEmpty()) {
        UserPrompts::warning(this, QStringLiteral("No Database"),
                             QStringLiteral("Open or create trips.db first."));
        return;
    }
    ActionConnection connection;
    QString error;
    QList<ImportRow> rows;
    // The dry run is not tried if the database did not open, so error holds the text of the step
    // that failed.
    if (!connection.open(store, error) || !runDryRun(connection.db(), rows, error)) {
        UserPrompts::critical(this, QStringLiteral("CSV Dry Run Failed"), error);
        setStatus(QStringLiteral("CSV dry run failed."));
        return;
    }
    QStringList lines{QStringLiteral("Dry run: no database rows were written."),
                      QStringLiteral("Database: ") + QDir::toNativeSeparators(path),
                      QStringLiteral("File: ") + QDir::toNativeSeparators(source().path),
                      QStringLiteral("Would add: %1").arg(m_dryRun.newRows),
                      QStringLiteral("Already stored: %1").arg(m_dryRun.duplicates),
                      QStringLiteral("Refused: %1").arg(m_dryRun.refused)};
    if (m_dryRun.waiting > 0)
        lines << QStringLiteral("Waiting for you to choose their trip: %1").arg(m_dryRun.waiting);
    // New rows are left out, so the log lists the ones that need a look. Rows count from 1 without
    // the header: the first row under it is "Row 1".
    for (int r = 0; r < m_dryRun.checks.size(); ++r)
        if (m_dryRun.checks.at(r).verdict != Verdict::New)
            lines << QStringLiteral("Row %1: %2: %3")
                         .arg(r + 1)
                         .arg(verdictLabel(m_dryRun.checks.at(r).verdict), m_dryRun.checks.at(r).reason);
    setLog(lines);
    // The summary was written by showChecks() during the run just made.
    setStatus(m_summaryLabel->text());
}

// Checks again, asks, makes the backup and then writes, in that order. The dry run is repeated
// even if one was just shown, so edits and trips stored in the meantime count.
void CsvImportPage::applyImport()
{
    if (isReading() || source().rows.isEmpty())
        return;
    const StoreLocation store = tripsStore();
    const QString path = store.displayName();
    if (path.isEmpty()) {
        UserPrompts::warning(this, QStringLiteral("No Database"),
                             QStringLiteral("Open or create trips.db first."));
        return;
    }
    // Stays open through the questions below and is used for the write as well; it closes when the
    // function returns.
    ActionConnection connection;
    QString error;
    QList<ImportRow> rows;
    if (!connection.open(store, error) || !runDryRun(connection.db(), rows, error)) {
        UserPrompts::critical(this, QStringLiteral("CSV Import Failed"), error);
        setStatus(QStringLiteral("CSV import failed; nothing was imported."));
        return;
    }
    const auto choice = DuplicateChoice(m_duplicatesCombo->currentData().toInt());
    // With 40 new rows and 5 already stored, adding them again makes 45 and skipping them makes
    // 40. Refused and waiting rows are not counted in either case.
    const int adding = m_dryRun.newRows + (choice == DuplicateChoice::Add ? m_dryRun.duplicates : 0);
    // Stops before the question and the backup, since there is nothing to write.
    if (adding == 0) {
        UserPrompts::information(
            this, QStringLiteral("Apply CSV Import"),
            QStringLiteral("No row would be added: %1 rows are already stored and %2 are "
                           "refused. Nothing was imported.")
                .arg(m_dryRun.duplicates)
                .arg(m_dryRun.refused));
        return;
    }
    QString question = QStringLiteral("Add %1 rows from %2 to trips.db?")
                           .arg(adding)
                           .arg(QFileInfo(source().path).fileName());
    if (m_dryRun.duplicates > 0)
        question +=
            (choice == DuplicateChoice::Add ? QStringLiteral("\n\n%1 rows already stored are added again.")
                                            : QStringLiteral("\n\n%1 rows already stored are skipped."))
                .arg(m_dryRun.duplicates);
    if (m_dryRun.refused > 0)
        question +=
            QStringLiteral("\n\n%1 refused rows are left out; the grid says why.").arg(m_dryRun.refused);
    if (m_dryRun.waiting > 0)
        question +=
            QStringLiteral("\n\n%1 purchases with no trip chosen are left out.").arg(m_dryRun.waiting);
    question += QStringLiteral("\n\nA backup of the databases is made first.");
    if (UserPrompts::question(this, QStringLiteral("Apply CSV Import"), question) != QMessageBox::Yes)
        return;

    // the house backup before any import; a failed one asks whether to go on without it
    if (!BackupGuard::backupBefore(this, QStringLiteral("the CSV import"), m_session, store.path(),
                                   m_session ? m_session->locationsPath() : QString())) {
        setStatus(QStringLiteral("CSV import cancelled; nothing was imported."));
        return;
    }
    ApplyOptions options;
    options.duplicates = choice;
    // The backup was dealt with just above, where the driver may also have agreed to go on without
    // one, so apply() is told not to make a copy of its own.
    options.safetyCopy = false;
    options.sourcePath = source().path;
    ApplyResult result;
    if (!apply(connection.db(), kind(), rows, options, result, error)) {
        UserPrompts::critical(this, QStringLiteral("CSV Import Failed"),
                              error + QStringLiteral("\n\nNothing was imported; trips.db is as it was."));
        setStatus(QStringLiteral("CSV import failed; nothing was imported."));
        return;
    }
    QStringList lines{QStringLiteral("CSV import applied. History ID: %1").arg(result.historyId),
                      QStringLiteral("Added: %1").arg(result.added),
                      QStringLiteral("Already stored, added again: %1").arg(result.duplicatesAdded),
                      QStringLiteral("Already stored, skipped: %1").arg(result.duplicatesSkipped),
                      QStringLiteral("Refused: %1").arg(result.refused)};
    // Only fuel purchases report trips they changed, so the line is left out for the other kinds.
    if (kind() == Kind::FuelPurchases)
        lines << QStringLiteral("Trips brought up to date: %1").arg(result.tripsUpdated);
    setLog(lines);
    m_summaryLabel->setText(lines.first());
    setStatus(QStringLiteral("CSV import added %1 rows.").arg(result.added));
    // What was new is stored now, so the counts are out of date; the next action checks again.
    m_dryRun = DryRunResult();
    // The rows just added may bring a new year. This opens a second connection while the one above
    // is still open.
    reloadExportYears();
    emit importApplied();
}

// Fills the year list again and keeps the driver's year if it is still there. The list is emptied
// first, so without a database, or when it cannot be opened or listed, it stays empty and
// exportYear() says that there is nothing to export. Failures stay silent here because this runs
// whenever the page is shown.
void CsvImportPage::reloadExportYears()
{
    const QString kept = m_exportYearCombo->currentText();
    m_exportYearCombo->clear();
    const StoreLocation store = tripsStore();
    const QString path = store.displayName();
    if (path.isEmpty())
        return;
    ActionConnection connection;
    QString error;
    if (!connection.open(store, error))
        return;
    QStringList years;
    if (CsvExport::listExportYears(connection.db(), years, error))
        m_exportYearCombo->addItems(years);
    // If 2023 was chosen and is still listed, it is chosen again; if it is gone, the first year
    // added stays current.
    if (m_exportYearCombo->findText(kept) >= 0)
        m_exportYearCombo->setCurrentText(kept);
}

void CsvImportPage::exportYear()
{
    const StoreLocation store = tripsStore();
    const QString path = store.displayName();
    const QString year = m_exportYearCombo->currentText();
    if (path.isEmpty() || year.isEmpty()) {
        UserPrompts::information(this, QStringLiteral("Export Year to CSV"),
                                 QStringLiteral("trips.db holds no trips with a year to export."));
        return;
    }
    // A server's display name is no place in the file system, so the dialog then starts in the
    // home folder; a local trips.db offers its own folder.
    const QString target =
        UserPrompts::saveFileName(this, QStringLiteral("Export Year to CSV"),
                                  QDir(store.isServer() ? QDir::homePath() : QFileInfo(path).absolutePath())
                                      .filePath(QStringLiteral("trips_%1.csv").arg(year)),
                                  QStringLiteral("CSV files (*.csv)"));
    if (target.isEmpty())
        return;
    ActionConnection connection;
    QString error;
    CsvExport::ExportedFiles files;
    // Three files are written, so just the folder of the chosen name is passed on; the log shows
    // the paths that come back in files.
    if (!connection.open(store, error) ||
        !CsvExport::exportYear(connection.db(), year, QFileInfo(target).absolutePath(), files, error)) {
        UserPrompts::critical(this, QStringLiteral("Export Year Failed"), error);
        return;
    }
    // Trips are named first because the last line tells the driver to import in this order.
    setLog({QStringLiteral("Exported %1:").arg(year),
            QStringLiteral("%1 trips: ").arg(files.tripRows) + QDir::toNativeSeparators(files.trips),
            QStringLiteral("%1 fuel purchases: ").arg(files.fuelRows) +
                QDir::toNativeSeparators(files.fuelPurchases),
            QStringLiteral("%1 settlement lines: ").arg(files.lineRows) +
                QDir::toNativeSeparators(files.settlementLines),
            QStringLiteral("Import them in this order into another trips.db to bring the year over.")});
    setStatus(QStringLiteral("Exported %1 to three CSV files.").arg(year));
}
