#pragma once

#include "widgets/PageActions.h"
#include "widgets/UnsavedChanges.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QWidget>

class DatabaseSession;
class PageConnection;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
struct SettlementItem;
template <typename Record> class RecordTableModel;

// The non-trip side of a weekly settlement: list, add, change and delete the items of a payweek
// one at a time, and keep the payweek's APR.
class EditSettlementPage : public QWidget, public PageWithActions, public PageWithUnsavedChanges
{
    Q_OBJECT
public:
    QAction* action(PageAction id) const override { return m_actions.action(id); }
    explicit EditSettlementPage(DatabaseSession* session, QWidget* parent = nullptr);
    ~EditSettlementPage() override;

    bool openTripsDatabase(const QString& path);
    PageConnection* connection() const { return m_connection; }
    void reloadPayweeks();
    void refreshItems();
    bool loadItemIntoEditor(int row);
    void clearEditor();
    void reloadItemNames();
    void loadApr();
    int selectedPayweekYear() const;
    // id of the item in the editor, 0 in new-item mode
    int selectedItemId() const;

    void saveApr();
    void saveItem();
    void deleteSelectedItem();

    // the line in the editor, typed into since it was loaded or cleared
    bool isLineChanged() const { return m_lineChanged; }
    QString unsavedChanges() const override;
    bool saveChanges() override;
    void discardChanges() override;

Q_SIGNALS:
    void statusMessage(const QString& text);
    void changedStateChanged(bool changed);

private:
    PageActions m_actions{this};
    void reportStatus(const QString& text);
    bool hasConnection() const;
    // warn and refuse when there is no connection, or (requirePayweek) no payweek chosen
    bool requireConnection();
    bool requirePayweek(QString& payweek);
    QString selectedPayweek() const;
    void restoreName(const QString& name);
    void showSelectedPayweek();
    void typedPayweekEntered();
    // the canonical date of a payweek about to be stored; empty, after a warning, when it is no date
    QString payweekToStore(const QString& payweek);
    void setLineChanged(bool changed);
    // the driver picked another line, another payweek or a new line: asked first while the line is typed
    void lineChosen(int row);
    void payweekChosen();
    void newLineChosen();
    int rowOfItem(int id) const;
    // the list and the selector show the line and payweek the editor keeps, without loading anything
    void showLineInList(int id);
    void showPayweekInSelector(const QString& payweek);
    // the line in the editor written over its stored row, asking first when someone else changed the row
    // since it was loaded; false when nothing was written (after the answer or the failure)
    bool storeEditedItem(int id, const QString& kind, const QString& name, double amount);

    PageConnection* m_connection = nullptr;
    QComboBox* m_payweekSelector = nullptr;
    QDoubleSpinBox* m_aprBox = nullptr;
    QLabel* m_summaryLabel = nullptr;
    QLabel* m_emptyListLabel = nullptr;
    RecordTableModel<SettlementItem>* m_itemModel = nullptr;
    QTableView* m_itemsTable = nullptr;
    QLabel* m_selectedIdLabel = nullptr;
    QComboBox* m_kindBox = nullptr;
    QComboBox* m_nameBox = nullptr;
    QLineEdit* m_amountField = nullptr;
    QByteArray m_loadedRevision; // the line in the editor as it was loaded or last stored
    QString m_loadedName;
    QString m_shownPayweek;
    QString m_lastSavedKind = QStringLiteral("revenue");
    bool m_checkingTypedPayweek = false;
    bool m_lineChanged = false;
    QString m_loadedLineName; // the name of the line in the editor, as stored
    // the page itself fills or selects in the list: the editor is filled on purpose, not by the signal
    bool m_quietSelection = false;
};
