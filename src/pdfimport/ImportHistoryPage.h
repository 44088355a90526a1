#pragma once

#include "data/StoreLocation.h"

#include "pdfimport/ImportHistoryRepository.h"
#include "widgets/PageActions.h"

#include <QList>
#include <QSqlDatabase>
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
    // session: the files the page works on; without one, the files near the application
    explicit ImportHistoryPage(DatabaseSession* session, QWidget* parent = nullptr);
    ~ImportHistoryPage() override;

    static QString detailsText(const ImportHistoryEntry& entry);

    const QList<ImportHistoryEntry>& entries() const { return m_entries; }
    QTableWidget* table() const { return m_table; }
    QPlainTextEdit* detailsView() const { return m_details; }
    QLabel* statusLabel() const { return m_status; }

Q_SIGNALS:
    void statusMessage(const QString& text);

public Q_SLOTS:
    // Reads the rows again and says so in the status bar (Refresh, F5, the page brought forward).
    void refreshHistory();
    void deleteSelectedHistoryRow();
    void showSelectedHistoryDetails();

private:
    PageActions m_actions{this};
    QString tripsPath() const;
    // the file, or the office database, that the session works on
    StoreLocation tripsStore() const;
    DatabaseSession* m_session = nullptr;
    int selectedRow() const;
    // Reads the rows again; only the page's own line says how many.
    void loadHistory();
    void setStatus(const QString& text);

    // On the office database the page keeps its connection between refreshes (a new one costs several
    // round trips); on the files every read opens its own, since a restore may replace the file.
    QList<ImportHistoryEntry> readHistory(QString& error);
    QString serverConnectionName() const;
    QSqlDatabase m_serverDb;

    QList<ImportHistoryEntry> m_entries;
    QTableWidget* m_table = nullptr;
    QPlainTextEdit* m_details = nullptr;
    QLabel* m_status = nullptr;
};
