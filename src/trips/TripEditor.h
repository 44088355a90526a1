#pragma once

#include "trips/TripFigures.h"
#include "trips/TripWrites.h"
#include "trips/TripsRepository.h"

#include <QByteArray>
#include <QDate>
#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <optional>

// The trip loaded into the Trips page: its id and number, its form values, its four lists as last read
// or stored, whether the driver changed anything since, and every write of it. No widget: the page and
// its editors show it and report what it answers.
class TripEditor : public QObject
{
    Q_OBJECT
public:
    // the figures typed into the form, as they are stored
    struct Values
    {
        QString tripNumber;
        QString payweek;
        double emptyMiles = 0.0;
        double loadedMiles = 0.0;
        double linehaul = 0.0;
        double fusu = 0.0;
        double carrierPct = 0.0;
    };
    // the form's texts, before they are checked
    struct TypedValues
    {
        QString tripNumber, payweek, emptyMiles, loadedMiles, linehaul, fusu, carrierPct;
    };
    struct Lists
    {
        QList<TripWrites::StopRow> stops;
        QList<TripWrites::ItemRow> payItems;
        QList<TripWrites::ItemRow> costItems;
        QList<FuelRow> fuelRows;
    };
    struct StoredFigures
    {
        TripFigures figures;
        TripHours hours;
    };
    struct Problem
    {
        QString title;
        QString text;
    };
    // what a save of the trip row did
    enum class SaveResult { Saved, ChangedElsewhere, Failed };
    // what a save does with a trip row someone else changed since it was loaded
    enum class WhenChanged { Refuse, Overwrite };

    explicit TripEditor(QSqlDatabase& db, QObject* parent = nullptr);

    // The stored totals of a trip from its values and lists: what a save writes and what a refresh from
    // the file writes again, so the two never disagree. The stops count in their stored order.
    static StoredFigures storedFigures(const Values& values, const Lists& lists);
    // A typed figure (blank 0, "1,234.50", "$1,234.50", "(12.30)", "-12.30"), or the warning that refuses
    // it with the field's name and the text; value is untouched then.
    static std::optional<Problem> readFigure(const QString& fieldName, const QString& text, double& value);
    // The typed form as it is stored, or the warning that refuses it (a payweek comes back canonical).
    static std::optional<Problem> checkValues(const TypedValues& typed, Values& values);

    bool isOpen() const;
    QSqlDatabase& database() { return m_db; }

    int tripId() const { return m_tripId; }
    QString tripNumber() const { return m_values.tripNumber; }
    const Values& values() const { return m_values; }
    const Lists& lists() const { return m_lists; }
    bool isChanged() const { return m_changed; }

    // A trip (or none, for a new one) is in the form with these values; nothing is changed yet.
    void setLoaded(int tripId, const Values& values);
    void setTripNumber(const QString& tripNumber) { m_values.tripNumber = tripNumber.trimmed(); }
    // the driver changed the form or a list
    void markChanged();
    void setChanged(bool changed);

    // The loaded trip's lists from the file, each kept as the trip's list once read.
    bool readStops(QList<TripsRepository::StoredStop>& stops, QString& errorText);
    bool readItems(const QString& table, QList<TripWrites::ItemRow>& items, QString& errorText);
    bool readFuelRows(QList<TripsRepository::StoredFuelRow>& rows, QString& errorText);

    // The date on the file's usual payweek weekday nearest to payweek when payweek falls on another day;
    // invalid when it does not, or the file has no payweeks yet or several weekdays.
    bool usualPayweekDate(const QString& payweek, QDate& usual, QString& errorText);
    // The fingerprint of the loaded trip's row as the file holds it now, the one a save compares with.
    bool readRevision(QString& errorText);
    // The trip row and its four lists in one transaction; a new trip gets its id. The figures stored.
    // A trip row changed elsewhere since it was loaded is left alone (ChangedElsewhere) unless the
    // driver chose to overwrite it; one deleted elsewhere fails with the reason.
    SaveResult save(const Values& values, const Lists& lists, StoredFigures& stored, QString& errorText,
                    WhenChanged whenChanged = WhenChanged::Refuse);
    // One list of the loaded trip and the stored totals that follow it, in one transaction.
    bool saveStops(const QList<TripWrites::StopRow>& stops, QString& errorText);
    bool saveItems(const QString& table, const QList<TripWrites::ItemRow>& items, QString& errorText);
    // the fuel rows and the cost items that mirror them, together
    bool saveFuelRows(const QList<TripWrites::ItemRow>& costItems, const QList<FuelRow>& rows,
                      QString& errorText);
    // The loaded trip and everything stored under it; afterwards no trip is loaded.
    bool remove(QString& errorText);

    // what the editors tell the page
    void reportStatus(const QString& text) { emit statusMessage(text); }
    void itemNamesStored() { emit itemNameHistoriesChanged(); }
    // after an editor stored its list: the list row follows, then the editor's sentence, then the others
    void listSaved(const QString& status);

signals:
    void statusMessage(const QString& text);
    // an editor stored rows of the loaded trip: the list row and the other pages are out of date
    void rowsStored(int tripId);
    void itemNameHistoriesChanged();
    void dataChanged();
    void changedStateChanged(bool changed);

private:
    template <typename Write> bool writeList(Write write, QString& errorText);
    // inside a save's transaction: is the stored row still the one loaded?
    SaveResult checkRevision(WhenChanged whenChanged, QString& errorText);

    QSqlDatabase& m_db;
    int m_tripId = 0;
    Values m_values;
    Lists m_lists;
    bool m_changed = false;
    QByteArray m_revision; // the trip row as loaded or last stored; empty for a new trip
};
