#pragma once

#include <QSqlDatabase>
#include <QString>

#include <functional>

// What the editors of the Trips page need from the page: its trips connection, the loaded trip and a way
// to report status. Empty functions are not called.
class DatabaseSession;

struct TripEditorContext
{
    QSqlDatabase* tripsDb = nullptr;
    DatabaseSession* session = nullptr; // the locations.db of the stop codes
    std::function<int()> currentTripId;
    std::function<QString()> currentTripNumber;
    std::function<void(const QString&)> status;
    std::function<void()> refreshTrips;
    std::function<void()> reloadItemNameHistories;
    std::function<void()> dataChanged; // an editor stored rows: the other pages are out of date

    bool tripsOpen() const { return tripsDb && tripsDb->isValid() && tripsDb->isOpen(); }
    int tripId() const { return currentTripId ? currentTripId() : 0; }
    QString tripNumber() const { return currentTripNumber ? currentTripNumber() : QString(); }
    void report(const QString& text) const
    {
        if (status)
            status(text);
    }
};
