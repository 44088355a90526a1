#pragma once

#include "widgets/PageActions.h"
#include "widgets/UnsavedChanges.h"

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
class LocationsPage : public QWidget, public PageWithActions, public PageWithUnsavedChanges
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

    // the form, typed into since a location was loaded or the form cleared
    bool isFormChanged() const { return m_formChanged; }
    QString unsavedChanges() const override;
    bool saveChanges() override;
    void discardChanges() override;

Q_SIGNALS:
    void statusMessage(const QString& text);
    void changedStateChanged(bool changed);

private:
    PageActions m_actions{this};
    void setFormEditable(bool on);
    void updateButtons();
    void status(const QString& text);
    bool databaseOpen();
    void setFormChanged(bool changed);
    // the driver picked a row or New: asked first while the form is typed into
    void rowChosen(int row);
    void newChosen();
    // the list shows the location the form keeps, without loading it again
    void showCurrentInList();
    // the form written over the loaded location, asking first when someone else changed it since it was
    // loaded; false when nothing was written (after the answer or the failure)
    bool storeEditedLocation(const QString& code);

    PageConnection* m_connection = nullptr;
    QString m_currentCode;
    QByteArray m_loadedRevision; // the location in the form as loaded or last stored
    bool m_editing = false;
    bool m_creatingNew = false;
    bool m_formChanged = false;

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
