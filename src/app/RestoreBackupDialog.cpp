/*
 * Shows backup sets in a four-column table and hands back the selected one; nothing is restored
 * here. The constructor keeps a copy of the list and fills one row per set in the same order, so a
 * row number is also an index into m_sets. Restore or a double click accepts the dialog, and
 * selectedSet() then turns the selected row back into its set. Sorting the table would break that
 * link between row and index.
 */
#include "app/RestoreBackupDialog.h"
#include "widgets/FittedTableView.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

RestoreBackupDialog::RestoreBackupDialog(const QString& backupFolder,
                                         const QList<DatabaseBackups::BackupSet>& sets, QWidget* parent)
    : QDialog(parent), m_sets(sets)
{
    setObjectName(QStringLiteral("restoreBackupDialog"));
    setWindowTitle(QStringLiteral("Restore from Backup"));
    auto* layout = new QVBoxLayout(this);
    auto* intro =
        new QLabel(QStringLiteral("Choose the backup to bring back. The current trips.db and locations.db "
                                  "are kept as safety copies beside them before they are replaced.\n\n"
                                  "Backups in: ") +
                       QDir::toNativeSeparators(backupFolder),
                   this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    m_table = new QTableWidget(int(sets.size()), 4, this);
    m_table->setObjectName(QStringLiteral("backupTable"));
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("Date"), QStringLiteral("Made"), QStringLiteral("Trips"), QStringLiteral("Files")});
    // A click on any cell selects its whole row, so a selection holds four items that share one
    // row number.
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->setVisible(false);
    m_table->horizontalHeader()->setStretchLastSection(true);
    for (int row = 0; row < sets.size(); ++row) {
        const DatabaseBackups::BackupSet& set = sets.at(row);
        m_table->setItem(row, 0,
                         new QTableWidgetItem(set.stamp.toString(QStringLiteral("MM/dd/yyyy HH:mm:ss"))));
        // sets made before the program kept the reason say so
        m_table->setItem(
            row, 1, new QTableWidgetItem(set.reason.isEmpty() ? QStringLiteral("Not recorded") : set.reason));
        // A negative count means the trips could not be counted; a count of 0 is shown as "0".
        auto* count = new QTableWidgetItem(set.tripCount < 0 ? QStringLiteral("Not available")
                                                             : QString::number(set.tripCount));
        count->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_table->setItem(row, 2, count);
        // A set may hold one file or both: with both paths filled the cell reads "trips.db,
        // locations.db".
        QStringList files;
        if (!set.tripsPath.isEmpty())
            files << QStringLiteral("trips.db");
        if (!set.locationsPath.isEmpty())
            files << QStringLiteral("locations.db");
        m_table->setItem(row, 3, new QTableWidgetItem(files.join(QStringLiteral(", "))));
    }
    fitColumnsToWidestTexts(m_table);
    if (!sets.isEmpty())
        m_table->selectRow(0);
    layout->addWidget(m_table);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* restore = buttons->addButton(QStringLiteral("Restore"), QDialogButtonBox::AcceptRole);
    restore->setObjectName(QStringLiteral("restoreButton"));
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Ctrl+click can clear the selection even in single selection mode; Restore is then greyed
    // until a row is selected again.
    connect(m_table, &QTableWidget::itemSelectionChanged, this,
            [this, restore] { restore->setEnabled(!m_table->selectedItems().isEmpty()); });
    // The first click of the pair has already selected the row, so accepting here returns the set
    // that was clicked.
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this] { accept(); });
    layout->addWidget(buttons);
    resize(720, 360);
}

DatabaseBackups::BackupSet RestoreBackupDialog::selectedSet() const
{
    const QList<QTableWidgetItem*> selected = m_table->selectedItems();
    if (selected.isEmpty())
        return DatabaseBackups::BackupSet();
    // Any selected item will do, since they lie in the same row.
    const int row = selected.first()->row();
    // The range check keeps at() from being called with an index outside the list; the answer is
    // then a default set, as with no selection.
    return row >= 0 && row < m_sets.size() ? m_sets.at(row) : DatabaseBackups::BackupSet();
}
