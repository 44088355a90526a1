#pragma once

#include "pdfimport/ImportHistoryRepository.h"
#include "widgets/PageActions.h"
#include "widgets/PageCallbacks.h"

#include <QList>
#include <QWidget>

class DatabaseSession;
class QLabel;
class QPlainTextEdit;
class QTableWidget;

// The Database Activity History page: every row of the import and activity log, the details of the
// selected row, and deleting single audit rows (never the data they describe).
class ImportHistoryPage : public QWidget, public PageWithActions
{
    Q_OBJECT
public:
    QAction* action(PageAction id) const override { return m_actions.action(id); }
    explicit ImportHistoryPage(QWidget* parent = nullptr);

    // The trips.db to work on; without a session the file near the application.
    void setDatabaseSession(DatabaseSession* session) { m_session = session; }

    static QString detailsText(const ImportHistoryEntry& entry);

    const QList<ImportHistoryEntry>& entries() const { return m_entries; }
    QTableWidget* table() const { return m_table; }
    QPlainTextEdit* detailsView() const { return m_details; }
    QLabel* statusLabel() const { return m_status; }

    StatusCallback statusCallback;

public Q_SLOTS:
    void refreshHistory();
    void deleteSelectedHistoryRow();
    void showSelectedHistoryDetails();

private:
    PageActions m_actions{this};
    QString tripsPath() const;
    DatabaseSession* m_session = nullptr;
    int selectedRow() const;
    void setStatus(const QString& text);

    QList<ImportHistoryEntry> m_entries;
    QTableWidget* m_table = nullptr;
    QPlainTextEdit* m_details = nullptr;
    QLabel* m_status = nullptr;
};
