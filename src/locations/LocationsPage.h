#pragma once

#include "widgets/PageActions.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QWidget>

class DatabaseSession;
class PageConnection;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

// The location directory of locations.db: a sortable list and a form to create, edit, rename and
// delete locations. Owns the "locations_connection".
class LocationsPage : public QWidget, public PageWithActions
{
    Q_OBJECT
public:
    QAction* action(PageAction id) const override { return m_actions.action(id); }
    explicit LocationsPage(DatabaseSession* session, QWidget* parent = nullptr);
    ~LocationsPage() override;

    bool openLocationsDatabase(const QString& path);
    PageConnection* connection() const { return m_connection; }
    void browseForDatabase();
    void refreshTable();
    void loadRow(int row);
    void newLocation();
    void beginEdit();
    void saveLocation();
    void deleteLocation();
    void selectCode(const QString& code);

    QString currentCode() const { return m_currentCode; }
    bool isEditing() const { return m_editing; }
    bool isCreatingNew() const { return m_creatingNew; }
    QTableWidget* table() const { return m_table; }

Q_SIGNALS:
    void statusMessage(const QString& text);

private:
    PageActions m_actions{this};
    void setFormEditable(bool on);
    void updateButtons();
    void status(const QString& text);
    bool databaseOpen();
    // the form written over the loaded location, asking first when someone else changed it since it was
    // loaded; false when nothing was written (after the answer or the failure)
    bool storeEditedLocation(const QString& code);

    PageConnection* m_connection = nullptr;
    QString m_currentCode;
    QByteArray m_loadedRevision; // the location in the form as loaded or last stored
    bool m_editing = false;
    bool m_creatingNew = false;

    QTableWidget* m_table = nullptr;
    QLineEdit* m_code = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_street = nullptr;
    QLineEdit* m_city = nullptr;
    QLineEdit* m_state = nullptr;
    QLineEdit* m_zip = nullptr;
    QLineEdit* m_lat = nullptr;
    QLineEdit* m_lon = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    QPushButton* m_editButton = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
};
