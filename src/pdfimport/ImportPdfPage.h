#pragma once

#include "data/StoreLocation.h"

#include "common/RecordTableModel.h"
#include "statements/PdfTextExtractor.h"
#include "statements/SettlementParser.h"
#include "widgets/PageActions.h"

#include <QSet>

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
class ImportPdfPage : public QWidget, public PageWithActions
{
    Q_OBJECT
public:
    QAction* action(PageAction id) const override { return m_actions.action(id); }
    // session: the files the page works on; without one, the files near the application
    explicit ImportPdfPage(DatabaseSession* session, QWidget* parent = nullptr);

    // review grid cells of a row to check carry the reason in this role (and in their tooltip)

    const SettlementParseResult& reviewState() const { return m_review; }
    QString selectedPdf() const { return m_selectedPdf; }
    // the text of a result's message box: title, underline, message, counts and details
    static QString reportText(const ImportResult& result, const QString& title);
    // shows a review as a scan would have left it (tests fill one by hand)
    void setReviewForTest(const SettlementParseResult& review);
    // reads a statement from an extraction as a scan of pdfPath would (tests give the words by hand)
    void readExtractionForTest(const QString& pdfPath, const PdfExtractionResult& extraction);
    // the reconciliation above the grid, one line per sum of the statement, as plain text
    QStringList reconciliationLines() const;
    // review ids of the rows an earlier import already stored
    const QSet<int>& alreadyStoredIds() const { return m_alreadyStored; }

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
    void teachLayout();
    void forgetLayout();

Q_SIGNALS:
    void importAppliedSuccessfully();
    // a line for the window's status bar (a finished export)
    void statusMessage(const QString& text);

protected:
    void changeEvent(QEvent* event) override;

private:
    PageActions m_actions{this};
    QString tripsPath() const;
    // the file, or the office database, that the session works on
    StoreLocation tripsStore() const;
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
    void clearReview();
    void readExtraction(const PdfExtractionResult& extraction);
    void showReview(const SettlementParseResult& review);
    void markStoredRows();
    void updateReconciliation();
    void updateLayoutButtons();
    QString takenLayoutName() const;
    bool askAboutRowsToCheck();
    QString confirmationText(const ImportResult& preview) const;

    QString m_selectedPdf;
    SettlementParseResult m_review;
    // what the last scan extracted, so a taught layout can read the statement again
    PdfExtractionResult m_extraction;
    // a layout taught for this statement, kept once the import is applied
    StatementLayout m_pendingLayout;
    bool m_hasPendingLayout = false;
    QSet<int> m_alreadyStored;

    QLabel* m_reconciliationLabel = nullptr;
    QPushButton* m_teachButton = nullptr;
    QPushButton* m_forgetButton = nullptr;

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
