#pragma once

#include "widgets/PageActions.h"

#include <QWidget>

class DatabaseSession;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

// The Settings page: the UI scale with a live preview, and export/import of the two database files.
// Every outcome is a message box; the page has no status callback.
class SettingsPage : public QWidget, public PageWithActions
{
    Q_OBJECT
public:
    QAction* action(PageAction id) const override { return m_actions.action(id); }
    // session: the files the page works on; without one, the files near the application
    explicit SettingsPage(DatabaseSession* session, QWidget* parent = nullptr);

    int selectedScale() const;
    void updatePreview(int percent);
    void onPresetChanged();
    void applyScale();
    void resetScale();

    void exportTripsDatabase();
    void importTripsDatabase();
    void exportLocationsDatabase();
    void importLocationsDatabase();

Q_SIGNALS:
    void uiScaleChanged(int percent);

private:
    PageActions m_actions{this};
    struct TransferTexts;
    bool confirmOverwrite(const QString& path);
    void exportDatabase(const TransferTexts& texts);
    void importDatabase(const TransferTexts& texts);

    QString sessionPath(bool trips) const;

    DatabaseSession* m_session = nullptr;
    QComboBox* m_presetCombo = nullptr;
    QSpinBox* m_customSpin = nullptr;
    QLabel* m_currentScaleLabel = nullptr;
    QLabel* m_previewLabel = nullptr;
    QPushButton* m_exportTripsButton = nullptr;
    QPushButton* m_importTripsButton = nullptr;
    QPushButton* m_exportLocationsButton = nullptr;
    QPushButton* m_importLocationsButton = nullptr;
};
