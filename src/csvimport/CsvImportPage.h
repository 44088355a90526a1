#pragma once

#include "data/StoreLocation.h"

#include "csvimport/CsvImportRepository.h"
#include "widgets/PageActions.h"

#include <QHash>
#include <QWidget>

#include <memory>

class CsvImportGridModel;
class DatabaseSession;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QThread;
class QTimer;

// Trips, settlement lines or fuel-card purchases from a CSV or TSV file: the file in a grid with a
// field chooser over each column, a dry run that marks every row new, already stored or refused,
// and the apply in one transaction after a safety copy.
class CsvImportPage : public QWidget, public PageWithActions
{
    Q_OBJECT
public:
    QAction* action(PageAction id) const override { return m_actions.action(id); }
    // session: the files export reads and import replaces (a trips.db given below wins); without one,
    // the files near the application
    explicit CsvImportPage(DatabaseSession* session, QWidget* parent = nullptr);
    ~CsvImportPage() override;

    void setTripsPath(const QString& path) { m_tripsPath = path; }
    QString tripsPath() const;
    // the file, or the office database, that the import works on
    StoreLocation tripsStore() const;

    // Starts reading the file in the background (a large file asks first); false when it is not read.
    // sourceRead follows every read that starts.
    bool loadFile(const QString& path);
    bool isReading() const { return m_readThread != nullptr; }
    CsvImportFields::Kind kind() const;
    QList<CsvImportFields::ColumnMatch> columnMatches() const;
    const CsvImportRepository::SourceTable& source() const;
    const CsvImportRepository::DryRunResult& lastDryRun() const { return m_dryRun; }

public Q_SLOTS:
    void chooseFile();
    // Stops a read under way; the page keeps nothing of it.
    void cancelRead();
    void previewImport();
    // Forgets the fields chosen for this file's headers and matches its columns by their headers again.
    void resetMatches();
    void applyImport();
    // A year of trips.db as the three files this page reads back.
    void exportYear();
    void reloadExportYears();

Q_SIGNALS:
    void statusMessage(const QString& text);
    // trips.db changed: the main window brings the other pages up to date
    void importApplied();
    // A read ended: read, refused or cancelled.
    void sourceRead(bool ok);

protected:
    void showEvent(QShowEvent* event) override;

private:
    PageActions m_actions{this};
    struct ReadJob;
    void startRead(const QString& path, bool freshFile);
    void finishRead();
    void setReading(bool reading);
    void clearSource();
    void reloadSource();
    void fillGrid();
    void fitColumn(int column);
    void dropFieldCombos();
    void dropTripChoosers();
    void addTripChoosers();
    void onTripChosen(int fileRow, int tripId);
    void onFieldChosen(int column);
    QList<CsvImportRepository::ImportRow> currentRows();
    bool runDryRun(QSqlDatabase& db, QList<CsvImportRepository::ImportRow>& rows, QString& errorText);
    void showChecks();
    void setStatus(const QString& text);
    void setLog(const QStringList& lines);

    DatabaseSession* m_session = nullptr;
    QString m_tripsPath;
    CsvImportRepository::DryRunResult m_dryRun;
    bool m_filling = false;
    QString m_chosenPath; // the file being read, or the one last chosen; the Separator and Text boxes read it
                          // again
    bool m_delimiterKnown = false; // the chosen file was read, so its separator stands in the box
    QThread* m_readThread = nullptr;
    std::shared_ptr<ReadJob> m_readJob;
    QTimer* m_progressTimer = nullptr;

    QComboBox* m_kindCombo = nullptr;
    QComboBox* m_delimiterCombo = nullptr;
    QComboBox* m_encodingCombo = nullptr;
    QComboBox* m_duplicatesCombo = nullptr;
    QComboBox* m_exportYearCombo = nullptr;
    QLabel* m_pathLabel = nullptr;
    QLabel* m_matchLabel = nullptr;
    QLabel* m_summaryLabel = nullptr;
    QLabel* m_statusLabel = nullptr;
    QTableView* m_grid = nullptr;
    CsvImportGridModel* m_gridModel = nullptr; // holds the rows read
    QList<QComboBox*> m_fieldCombos;           // the field row's choosers, one per column of the file
    QHash<int, QComboBox*> m_tripChoosers;     // by row of the file: a purchase waiting for its trip
    QHash<int, int> m_chosenTrips;             // by row of the file: the trip the driver chose
    QPlainTextEdit* m_logView = nullptr;
    QPushButton* m_chooseButton = nullptr;
    QPushButton* m_exportButton = nullptr;
    QPushButton* m_cancelReadButton = nullptr;
    QProgressBar* m_readProgress = nullptr;
    QPushButton* m_dryRunButton = nullptr;
    QPushButton* m_applyButton = nullptr;
    QPushButton* m_resetMatchButton = nullptr; // shown usable while a remembered match stands
};
