#pragma once

#include "common/RecordTableModel.h"
#include "statements/SettlementParser.h"

#include <QWidget>

class DatabaseSession;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTableWidget;
class QTextEdit;
struct ImportResult;

// Scans a settlement PDF for Fuel/DEF rows, lets the user review and edit them, previews the import and
// writes the approved rows with duplicate protection.
class ImportPdfPage : public QWidget
{
    Q_OBJECT
public:
    explicit ImportPdfPage(QWidget* parent = nullptr);

    // The trips.db to work on; without a session the file near the application.
    void setDatabaseSession(DatabaseSession* session) { m_session = session; }
    // review grid cells of a row to check carry the reason in this role (and in their tooltip)
    static constexpr int kSuspectReasonRole = Qt::UserRole + 8;  // beside the table roles

    const SettlementParseResult& reviewState() const { return m_review; }
    QString selectedPdf() const { return m_selectedPdf; }
    // the text of a result's message box: title, underline, message, counts and details
    static QString reportText(const ImportResult& result, const QString& title);

public Q_SLOTS:
    void choosePdf();
    void runScan();
    void clearAll();
    void refreshReviewGrid();
    void addManualRow();
    void deleteSelectedRow();
    void previewImport();
    void applyImport();
    void onReviewSelectionChanged();
    void saveEditorToSelectedRow();

Q_SIGNALS:
    void importAppliedSuccessfully();

private:
    QString tripsPath() const;
    DatabaseSession* m_session = nullptr;
    void setStatus(const QString& text);
    void updateSummary();
    void updatePagesTable();
    void updateLogView();
    void updateFullText();
    int selectedReviewIndex() const;
    void selectGridRowWithId(int id);
    void loadEditor(const ReviewRow& row);
    void clearEditor();
    void appendLog(const QStringList& heading, const QStringList& lines);

    QString m_selectedPdf;
    SettlementParseResult m_review;

    QLabel* m_pathLabel = nullptr;
    QLabel* m_summaryLabel = nullptr;
    QLabel* m_statusLabel = nullptr;
    QTableWidget* m_pagesTable = nullptr;
    QTextEdit* m_fullTextView = nullptr;
    QTextEdit* m_logView = nullptr;
    QTableView* m_reviewGrid = nullptr;
    // the review rows as the grid shows them; KeyRole carries each row's review id
    RecordTableModel<ReviewRow>* m_reviewModel = nullptr;
    QCheckBox* m_useCheck = nullptr;
    QComboBox* m_datasetCombo = nullptr;
    QComboBox* m_routeCombo = nullptr;
    QLineEdit* m_tripEdit = nullptr;
    QLineEdit* m_descriptionEdit = nullptr;
    QLineEdit* m_amountEdit = nullptr;
    QLineEdit* m_costEdit = nullptr;
    QLineEdit* m_discountEdit = nullptr;
    QLineEdit* m_gallonsEdit = nullptr;
    QPlainTextEdit* m_notesEdit = nullptr;
};
