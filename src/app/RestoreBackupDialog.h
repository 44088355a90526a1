#pragma once

#include "data/DatabaseBackups.h"

#include <QDialog>

class QTableWidget;

// Lists the backup sets, newest first, with their date, trip count and files; the driver picks one.
class RestoreBackupDialog : public QDialog
{
    Q_OBJECT
public:
    RestoreBackupDialog(const QString& backupFolder, const QList<DatabaseBackups::BackupSet>& sets,
                        QWidget* parent = nullptr);

    QTableWidget* table() const { return m_table; }
    // the chosen set; a default one (no folder) when none is selected
    DatabaseBackups::BackupSet selectedSet() const;

private:
    QList<DatabaseBackups::BackupSet> m_sets;
    QTableWidget* m_table = nullptr;
};
