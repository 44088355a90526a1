#pragma once

#include "common/CsvReader.h"
#include "csvimport/CsvImportFields.h"
#include "locations/LocationsRepository.h"
#include "trips/FuelCostItems.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

// Trips, settlement lines and fuel-card purchases from a CSV or TSV file into trips.db: the file read
// into a header and rows, each row's values read by the matched columns, a dry run that sorts the rows
// into new, already stored and refused, and an apply in one transaction after a safety copy.
namespace CsvImportRepository {

using CsvImportFields::ColumnMatch;
using CsvImportFields::Field;
using CsvImportFields::Kind;

// The bounds of a file the page reads: a cell, the filled cells of a row, the columns of the file. A file
// over the size or the rows is read only when the driver says so.
inline constexpr int kMaxCellLength = 10000;
inline constexpr int kMaxFilledCells = 500;
inline constexpr int kMaxColumns = 1000;
inline constexpr qint64 kLargeFileBytes = 50 * 1000 * 1000;
inline constexpr qint64 kLargeFileRows = 200000;
// the longest text of a cell a message quotes whole
inline constexpr int kMaxQuotedLength = 200;
// the years a payweek or a purchase date may have
inline constexpr int kFirstYear = 1970;
inline constexpr int kLastYear = 2100;

struct SourceTable
{
    QString path;
    CsvReader::TextEncoding encoding = CsvReader::TextEncoding::Utf8;
    QChar delimiter = QLatin1Char(',');
    QStringList headers;
    QList<QStringList> rows; // every row as long as the header
};

struct ReadOptions
{
    std::optional<CsvReader::TextEncoding> encoding; // UTF-8 (a byte order mark dropped) unless given
    std::optional<QChar> delimiter;                  // detected unless given
    const std::atomic_bool* cancel = nullptr;
    std::function<void(int percent)> progress;
};

// The first non-blank record is the header; blank records are left out; short rows are filled, long
// ones keep their extra cells under headers "Column N". A file past the bounds above, or with a control
// character in a cell, is refused with its line.
bool parseSource(const QString& text, QChar delimiter, SourceTable& table, QString& errorText,
                 const ReadOptions& options = ReadOptions(), bool* cancelled = nullptr);
// Reads a file; bytes that are not UTF-8 are refused with their line unless another encoding is given.
bool readSource(const QString& path, const ReadOptions& options, SourceTable& table, QString& errorText,
                bool* cancelled = nullptr);
bool readSource(const QString& path, SourceTable& table, QString& errorText,
                const CsvReader::TextEncoding* encoding = nullptr, const QChar* delimiter = nullptr);

struct FileSize
{
    qint64 bytes = 0;
    qint64 lines = 0; // counted only up to just past kLargeFileRows, and not in a file over kLargeFileBytes
    bool large = false;
};
// The size of a file before it is read: large when it is over kLargeFileBytes or holds more than
// kLargeFileRows rows under its header.
FileSize measureFile(const QString& path);

// A cell's text for a message: quoted whole when short, else its start, an ellipsis and its length.
QString quotedText(const QString& text);

struct StopEntry
{
    QString type; // "shipper" or "receiver"
    QString code;
    QString appt; // ISO "yyyy-MM-ddTHH:mm:ss" or empty
    bool hasWindow = false;
    QString latest;
};

struct ImportRow
{
    int line = 0;    // 1 for the first row under the header
    QString problem; // why a value could not be read; empty when every value was read
    QString tripNo;
    QString payweek; // canonical MM/dd/yyyy
    double emptyMiles = 0.0;
    double loadedMiles = 0.0;
    double linehaul = 0.0;
    double fusu = 0.0;
    double carrierPct = 0.0;
    QList<FuelCostItems::CostTotal> payItems;
    QList<FuelCostItems::CostTotal> costItems;
    QList<StopEntry> stops;
    // a trips file's first and last stop as its columns give them, made into stops by readRows
    QString origin;
    QString destination;
    QString lineKind; // "revenue", "expense" or "apr"
    QString name;
    double amount = 0.0;
    QString date; // fuel purchase date, canonical MM/dd/yyyy
    QString location;
    QString product; // "Truck Fuel", "Reefer Fuel" or "Def"
    double gallons = 0.0;
    double cost = 0.0; // before the discount
    double discount = 0.0;
    QString time;         // fuel purchase time of day, "HH:mm:ss", or empty
    QString truck;        // the unit the purchase names; never its trip
    int chosenTripId = 0; // fuel purchases: the trip the driver chose in the dry run's row
};

// Money: "$", digit grouping, "(12.30)" and a leading minus; a blank cell is 0. False when no number.
bool readMoney(const QString& text, double& value);
// Miles, gallons, percentages: digit grouping and a trailing "%"; a blank cell is 0.
bool readNumber(const QString& text, double& value);
// A date as MM/dd/yyyy, M/d/yy, yyyy-MM-dd (and the other payweek forms) of the years kFirstYear to
// kLastYear, a time of day after it allowed; canonical is MM/dd/yyyy. False when it is blank or no such
// date, or what follows the date is no time of day; problem (when given) then says which, to follow the
// quoted text ("is no date ...").
bool readDate(const QString& text, QString& canonical, QString* problem = nullptr);
// "Diesel", "ULSD", "Reefer", "DEF", ... as the fuel editor's types; empty when it is no fuel.
QString fuelProductType(const QString& text);
// The stop list in the exporter's form: stops split by ";", each "type|code|earliest|latest".
bool readStops(const QString& text, QList<StopEntry>& stops, QString& problem);
QString stopsText(const QList<StopEntry>& stops);

QList<ImportRow> readRows(Kind kind, const QList<QStringList>& rows, const QList<ColumnMatch>& matches);

// The stored locations by name (and "name, city, state"), without case: a trips file's origin or
// destination that names one stores its code.
QHash<QString, QString> locationCodesByName(const QList<LocationRow>& locations);
// Each stop's place read as a stored location's code where it names one; else the place as given.
void resolveStopCodes(QList<ImportRow>& rows, const QHash<QString, QString>& codesByName);

// A purchase waiting for its trip (Verdict::ChooseTrip): the trips of the nearest dates.
enum class Verdict { New, Duplicate, Refused, ChooseTrip };

struct TripChoice
{
    int tripId = 0;
    QString label; // "trip 27011, 01/09–01/10, 8 h before"
};

struct RowCheck
{
    Verdict verdict = Verdict::New;
    QString reason;            // refused: why; duplicate: what it matches; choose: why no trip was taken
    int tripId = 0;            // fuel purchases: the trip it goes to
    QList<TripChoice> choices; // ChooseTrip: nearest first
};

struct DryRunResult
{
    QList<RowCheck> checks; // one per row, in order
    int newRows = 0;
    int duplicates = 0;
    int refused = 0;
    int waiting = 0; // purchases waiting for the driver to choose their trip
};

// Writes nothing. A row matches what is stored, or an earlier row of the file, by: trip number and
// payweek (trips); payweek, kind, name and amount, or an APR already set for the payweek (settlement
// lines); trip, product, gallons and amount (fuel purchases). Fuel purchases go to the trip the driver
// chose, else the trip of their number, else the trip whose stops cover the purchase date (its time
// telling apart two trips of one day); a purchase no trip covers waits for a choice among the nearest.
bool dryRun(QSqlDatabase& db, Kind kind, const QList<ImportRow>& rows, DryRunResult& result,
            QString& errorText);

enum class DuplicateChoice { Skip, Add };

struct ApplyOptions
{
    DuplicateChoice duplicates = DuplicateChoice::Skip;
    QString sourcePath;     // shown in the activity row
    bool safetyCopy = true; // false when the caller backed up already (the page, through BackupGuard)
};

struct ApplyResult
{
    int added = 0; // rows written, duplicates added included
    int duplicatesAdded = 0;
    int duplicatesSkipped = 0;
    int refused = 0;
    int tripsUpdated = 0; // fuel purchases: trips whose cost items and totals were brought up to date
    int historyId = 0;
    QString backupPath;
};

// A backup set first (DatabaseBackups, unless the caller made one), then the dry run again and every write
// in one transaction with the activity row: all rows are stored or none. An APR row added over a
// stored APR replaces it.
bool apply(QSqlDatabase& db, Kind kind, const QList<ImportRow>& rows, const ApplyOptions& options,
           ApplyResult& result, QString& errorText);

// A backup set of the connection's file in the backups folder beside it; backupPath is the copy.
bool safetyCopy(QSqlDatabase& db, QString& backupPath, QString& errorText);

QString verdictLabel(Verdict verdict);

} // namespace CsvImportRepository
