/*
 * Pulls one trip's fuel rows out of a settlement PDF and puts them in the fuel table as unsaved
 * edits. The entry step checks the trip, asks for a file, has its text extracted and lets the
 * parser pick the rows that belong to the trip number. Only a non-empty result goes on to the
 * second step, which settles what becomes of rows already in the table before it changes anything
 * there. Neither step keeps state of its own; it all lives in the two editors passed in.
 */
#include "trips/TripFuelScan.h"

#include "statements/ExtractionProgress.h"
#include "statements/SettlementParser.h"
#include "trips/FuelEditor.h"
#include "trips/TripEditor.h"
#include "trips/TripFigures.h"
#include "widgets/UserPrompts.h"

void TripFuelScan::run(FuelEditor* fuel, TripEditor* trip)
{
    const QString title = QStringLiteral("Scan Fuel From Settlement PDF");
    const int tripId = trip->tripId();
    const QString tripNumber = trip->tripNumber().trimmed();
    // An id alone is not enough: the parser finds rows by trip number, so a number made only of
    // spaces, trimmed to nothing above, stops here too.
    if (tripId <= 0 || tripNumber.isEmpty()) {
        UserPrompts::information(
            fuel, title,
            QStringLiteral("Load or save a trip before scanning fuel details. The scanner needs "
                           "the current trip number."));
        return;
    }
    const QString path = UserPrompts::openFileName(fuel, QStringLiteral("Select Settlement PDF"), QString(),
                                                   QStringLiteral("PDF Files (*.pdf);;All Files (*.*)"));
    if (path.trimmed().isEmpty())
        return;
    trip->reportStatus(QStringLiteral("Scanning settlement PDF for fuel rows on trip ") + tripNumber +
                       QStringLiteral("..."));

    const PdfExtractionResult extracted = extractWithProgress(fuel, path);
    if (!extracted.ok) {
        QString message = extracted.errorText.trimmed();
        if (message.isEmpty())
            message = QStringLiteral("PDF text/OCR extraction failed.");
        if (!extracted.log.isEmpty())
            message += QStringLiteral("\n\nDetails:\n") + extracted.log.join(QLatin1Char('\n'));
        UserPrompts::warning(fuel, QStringLiteral("Fuel Scan Failed"), message);
        trip->reportStatus(QStringLiteral("Fuel scan failed."));
        return;
    }

    const QList<ReviewRow> scanned = SettlementParser::scanTripFuel(tripNumber, extracted);
    // Stopping on an empty result means the user is never asked to replace existing rows when
    // there is nothing to put in their place.
    if (scanned.isEmpty()) {
        UserPrompts::information(
            fuel, QStringLiteral("No Fuel Rows Found"),
            QStringLiteral("No Truck Fuel, Reefer Fuel, or Def rows were found for trip ") + tripNumber +
                QStringLiteral(".\n\nThe PDF was read, but the OCR/parser did not find matching "
                               "fuel details for this trip."));
        trip->reportStatus(QStringLiteral("No matching fuel rows found for trip ") + tripNumber +
                           QStringLiteral("."));
        return;
    }
    applyScannedRows(fuel, trip, tripNumber, scanned);
}

void TripFuelScan::applyScannedRows(FuelEditor* fuel, TripEditor* trip, const QString& tripNumber,
                                    const QList<ReviewRow>& scanned)
{
    bool replaced = false;
    if (fuel->rowCount() > 0) {
        const QMessageBox::StandardButton choice = UserPrompts::question(
            fuel, QStringLiteral("Existing Fuel Rows"),
            QStringLiteral(
                "This trip already has %1 fuel/detail row(s).\n\nChoose Yes to replace them with the "
                "scanned rows.\nChoose No to append the scanned rows.\nChoose Cancel to make no changes.")
                .arg(fuel->rowCount()),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel);
        // Yes clears the table, No falls through with the old rows kept, and every other answer
        // leaves before the first change.
        if (choice == QMessageBox::Yes) {
            fuel->clearFuelRows();
            replaced = true;
        } else if (choice != QMessageBox::No) {
            trip->reportStatus(QStringLiteral("Fuel scan canceled before applying rows."));
            return;
        }
    }

    fuel->setFuelEditing(true);
    int added = 0;
    QStringList toCheck;
    for (const ReviewRow& row : scanned) {
        // The type is judged after normalizing. A row that is no fuel type is skipped and does not
        // count in the totals reported below.
        const QString type = FuelEditor::normalizeFuelItemType(row.description);
        if (!FuelEditor::isFuelItemType(type))
            continue;
        fuel->addFuelRow(type, row.cost, row.discount, formatFixed(row.gallons, 3));
        // The new row is taken to be the last one. With 2 rows kept, the first scanned row has
        // index 2 here and is called row 3 in the list of rows to check.
        fuel->updateRowPricePerGallon(fuel->rowCount() - 1);
        ++added;
        if (!row.suspectReason.isEmpty())
            toCheck << QStringLiteral("- Row %1 (%2): %3").arg(fuel->rowCount()).arg(type, row.suspectReason);
    }
    fuel->applyColumnWidths();
    fuel->refreshFuelSummary();
    // A replace counts as a change even when no scanned row passed the type test, because the old
    // rows are gone from the table.
    if (added > 0 || replaced)
        trip->markChanged(); // scanned rows wait for the driver's save
    const QString done =
        QStringLiteral("Added %1 scanned fuel/detail row(s) for trip %2.").arg(added).arg(tripNumber);
    QString text =
        done + QStringLiteral("\n\nReview the rows, then click Save Fuel Rows to write them to the trip.");
    if (!toCheck.isEmpty())
        text += QStringLiteral("\n\nCompare these rows with the statement first:\n") +
                toCheck.join(QLatin1Char('\n'));
    UserPrompts::information(fuel, QStringLiteral("Fuel Rows Added"), text);
    trip->reportStatus(done);
}
