/*
 * Reads and writes the non-trip lines of a payweek and its stored APR, and lists the payweeks and
 * item names to choose from. The database functions first clear the error text and require an open
 * connection, then report by return value and error text. Payweeks and names are trimmed and kinds
 * put in lower case before they are written, and the readers trim the payweek they look for in the
 * same way. An edit can be guarded: readSettlementItem hands out a fingerprint with the row, and
 * updateLoadedSettlementItem writes only while that fingerprint still holds.
 */
#include "settlements/SettlementRepository.h"

#include "common/Money.h"
#include "data/DatabaseLocator.h"
#include "data/DatabaseSchema.h"
#include "data/SqlDialect.h"
#include "data/SqlHelpers.h"
#include "data/TransactionScope.h"
#include "settlements/PayweekOrder.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace SettlementRepository {
namespace {

const QString kKindInvalid = QStringLiteral("Kind must be revenue or expense.");
const QString kNameBlank = QStringLiteral("Name cannot be blank.");
// Shared by the plain update that hits no row and the guarded update that finds its row gone, so
// both tell the user the same thing.
const QString kNotUpdated =
    QStringLiteral("No settlement item was updated. It may have already been deleted.");
// The fingerprint read and the later check must name the same table, so both take it from here.
const QString kItemsTable = QStringLiteral("settlement_non_trip_items");
const QString kPayweekRequired = QStringLiteral("Settlement / payweek is required.");

using SqlHelpers::fail;

// the kind (already lower case) before the name, as both writers check them
bool checkKindAndName(const QString& kind, const QString& name, QString& errorText)
{
    if (kind != QLatin1String("revenue") && kind != QLatin1String("expense"))
        errorText = kKindInvalid;
    else if (name.isEmpty())
        errorText = kNameBlank;
    // The result is read off the error text, so the caller must have cleared it before the call; a
    // message left over from earlier would reject a valid kind and name.
    return errorText.isEmpty();
}

// Appends the values of the first column to the list, skipping blanks and what is already in seen.
// The caller passes the same set for both tables, so a payweek with trips and items is listed
// once: trips giving A and B, then items giving B and C, leave A, B, C.
bool addDistinct(QSqlQuery& query, const QString& sql, QStringList& payweeks, QSet<QString>& seen,
                 QString& errorText)
{
    if (!query.exec(sql))
        return fail(query, errorText);
    while (query.next()) {
        // Trimming comes before the duplicate check, so two stored spellings that differ only in
        // outer spaces become one entry.
        const QString value = query.value(0).toString().trimmed();
        if (value.isEmpty() || seen.contains(value))
            continue;
        seen.insert(value);
        payweeks.append(value);
    }
    return true;
}

// The distinct trimmed payweeks of a table, walked along its key index when the file has it.
QString distinctKeysSql(QSqlDatabase& db, const QString& table, const QString& column)
{
    // The fragment from distinctKeysCte defines the table named weeks, whose column v is read
    // here; NULL keys are dropped in the query.
    return QStringLiteral("WITH RECURSIVE ") +
           DatabaseSchema::distinctKeysCte(db, QStringLiteral("weeks"), table, column) +
           QStringLiteral(" SELECT v FROM weeks WHERE v IS NOT NULL");
}

} // namespace

QDate parseSettlementDate(const QString& text)
{
    return ::parsePayweekDate(text);
}

void sortPayweeksNewestFirst(QStringList& payweeks)
{
    // The parser handed over is the one listSettlementItemNames uses for its year test, so sorting
    // and year filtering agree on what counts as a date.
    PayweekOrder::sortDatesFirst(payweeks, &parseSettlementDate, true);
}

bool listSettlementPayweeks(QSqlDatabase& db, QStringList& payweeks, QString& errorText)
{
    errorText.clear();
    payweeks.clear();
    if (!DatabaseLocator::requireOpen(db, errorText))
        return false;
    QSet<QString> seen;
    QSqlQuery query(db);
    if (!addDistinct(query, distinctKeysSql(db, QStringLiteral("trips"), QStringLiteral("payweek")), payweeks,
                     seen, errorText)) {
        payweeks.clear();
        return false;
    }
    if (!addDistinct(query,
                     distinctKeysSql(db, QStringLiteral("settlement_non_trip_items"),
                                     QStringLiteral("settlement_date")),
                     payweeks, seen, errorText))
        return false;
    // The second table's payweeks were appended behind the first's, so the list has no overall
    // order until this sort.
    sortPayweeksNewestFirst(payweeks);
    return true;
}

// Fills the rows and both totals from one read. A blank payweek is not an error here: it gives an
// empty list and zero totals, whereas insertSettlementItem refuses it.
bool listSettlementItems(QSqlDatabase& db, const QString& payweek, QList<SettlementItem>& rows,
                         double& revenueTotal, double& expenseTotal, QString& errorText)
{
    errorText.clear();
    rows.clear();
    revenueTotal = 0.0;
    expenseTotal = 0.0;
    if (!DatabaseLocator::requireOpen(db, errorText))
        return false;
    const QString key = payweek.trimmed();
    if (key.isEmpty())
        return true;
    QSqlQuery query(db);
    if (!query.prepare(
            QStringLiteral("SELECT id, settlement_date, kind, name, amount FROM settlement_non_trip_items "
                           "WHERE settlement_date = ? ORDER BY kind ASC, id ASC")))
        return fail(query, errorText);
    query.addBindValue(key);
    if (!query.exec())
        return fail(query, errorText);
    while (query.next()) {
        const double amount = storedNumber(query.value(4));
        SettlementItem item;
        item.id = query.value(0).toLongLong();
        item.payweek = query.value(1).toString();
        item.kind = query.value(2).toString();
        item.name = query.value(3).toString();
        item.amount = amount;
        rows.append(item);
        // The row keeps the kind as stored, while the totals compare it trimmed and in lower case,
        // so "Revenue " still counts as revenue. A line of another kind is listed but enters
        // neither total: revenue 100, expense 40 and a third kind of 5 give three rows with totals
        // 100 and 40.
        const QString kind = query.value(2).toString().trimmed().toLower();
        if (kind == QLatin1String("revenue"))
            revenueTotal += amount;
        else if (kind == QLatin1String("expense"))
            expenseTotal += amount;
    }
    return true;
}

// Stores the cleaned values, so " Expense " becomes "expense" and passes the check, which knows
// only the lower-case forms. The amount is stored as given, with no test of its sign or range.
bool insertSettlementItem(QSqlDatabase& db, const QString& payweek, const QString& kind, const QString& name,
                          double amount, QString& errorText)
{
    errorText.clear();
    if (!DatabaseLocator::requireOpen(db, errorText))
        return false;
    const QString key = payweek.trimmed();
    const QString cleanKind = kind.trimmed().toLower();
    const QString cleanName = name.trimmed();
    if (key.isEmpty()) {
        errorText = kPayweekRequired;
        return false;
    }
    if (!checkKindAndName(cleanKind, cleanName, errorText))
        return false;
    QSqlQuery query(db);
    if (!query.prepare(
            QStringLiteral("INSERT INTO settlement_non_trip_items (settlement_date, kind, name, amount) "
                           "VALUES (?, ?, ?, ?)")))
        return fail(query, errorText);
    query.addBindValue(key);
    query.addBindValue(cleanKind);
    query.addBindValue(cleanName);
    query.addBindValue(amount);
    if (!query.exec())
        return fail(query, errorText);
    return true;
}

// Changes kind, name and amount; the line stays in its payweek, as settlement_date is not part of
// the statement.
bool updateSettlementItem(QSqlDatabase& db, int id, const QString& kind, const QString& name, double amount,
                          QString& errorText)
{
    errorText.clear();
    if (!DatabaseLocator::requireOpen(db, errorText))
        return false;
    if (id <= 0) {
        errorText = QStringLiteral("Select a settlement item first.");
        return false;
    }
    const QString cleanKind = kind.trimmed().toLower();
    const QString cleanName = name.trimmed();
    if (!checkKindAndName(cleanKind, cleanName, errorText))
        return false;
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral(
            "UPDATE settlement_non_trip_items SET kind = ?, name = ?, amount = ? WHERE id = ?")))
        return fail(query, errorText);
    query.addBindValue(cleanKind);
    query.addBindValue(cleanName);
    query.addBindValue(amount);
    query.addBindValue(id);
    if (!query.exec())
        return fail(query, errorText);
    // The statement succeeds even when no row has this id, so the count is what tells a saved edit
    // from a line that has been deleted meanwhile.
    if (query.numRowsAffected() <= 0) {
        errorText = kNotUpdated;
        return false;
    }
    return true;
}

// A missing row is not a failure: the function returns true with found false and a default item,
// so callers must look at found before using the item.
bool readSettlementItem(QSqlDatabase& db, int id, SettlementItem& item, bool& found, QByteArray& revision,
                        QString& errorText)
{
    errorText.clear();
    found = false;
    revision.clear();
    item = SettlementItem();
    if (!DatabaseLocator::requireOpen(db, errorText))
        return false;
    // the fingerprint before the row: a write in between makes the save ask, never overwrite unseen
    if (!RowRevision::read(db, kItemsTable, QStringLiteral("id"), id, revision, errorText))
        return false;
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("SELECT id, settlement_date, kind, name, amount FROM "
                                      "settlement_non_trip_items WHERE id = ?")))
        return fail(query, errorText);
    query.addBindValue(id);
    if (!query.exec())
        return fail(query, errorText);
    // A false next() means either no row or a read error; only the last error tells them apart.
    if (!query.next())
        return query.lastError().isValid() ? fail(query, errorText) : true;
    found = true;
    item.id = query.value(0).toLongLong();
    item.payweek = query.value(1).toString();
    item.kind = query.value(2).toString();
    item.name = query.value(3).toString();
    item.amount = storedNumber(query.value(4));
    return true;
}

// Same means the edit was saved, and revision then holds the fingerprint to pass with the next
// save. Any other state means this call did not complete the save, and revision is empty.
RowRevision::State updateLoadedSettlementItem(QSqlDatabase& db, int id, const QByteArray& loadedRevision,
                                              const QString& kind, const QString& name, double amount,
                                              QByteArray& revision, QString& errorText)
{
    errorText.clear();
    revision.clear();
    if (!DatabaseLocator::requireOpen(db, errorText))
        return RowRevision::State::Failed;
    // The check, the write and the new fingerprint belong to one transaction, so they are
    // committed together or not at all.
    TransactionScope transaction(db);
    if (!transaction.isActive()) {
        errorText = transaction.errorText();
        return RowRevision::State::Failed;
    }
    // An empty loaded fingerprint skips the comparison and lets the write go ahead unguarded.
    const RowRevision::State state =
        loadedRevision.isEmpty()
            ? RowRevision::State::Same
            : RowRevision::check(db, kItemsTable, QStringLiteral("id"), id, loadedRevision, errorText);
    if (state == RowRevision::State::Gone)
        errorText = kNotUpdated;
    if (state != RowRevision::State::Same)
        return state;
    // The order matters: the fingerprint is read after the update, so it describes the new values,
    // and before the commit, so it belongs to this write. The first step that fails stops the
    // rest.
    if (!updateSettlementItem(db, id, kind, name, amount, errorText) ||
        !RowRevision::read(db, kItemsTable, QStringLiteral("id"), id, revision, errorText) ||
        !transaction.commit(errorText)) {
        // The fingerprint may already have been read when the commit fails; it would describe
        // values that were not committed, so it is dropped.
        revision.clear();
        return RowRevision::State::Failed;
    }
    return RowRevision::State::Same;
}

bool deleteSettlementItem(QSqlDatabase& db, int id, QString& errorText)
{
    errorText.clear();
    if (!DatabaseLocator::requireOpen(db, errorText))
        return false;
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("DELETE FROM settlement_non_trip_items WHERE id = ?")))
        return fail(query, errorText);
    query.addBindValue(id);
    if (!query.exec())
        return fail(query, errorText);
    // Deleting an id that is not there counts as a failure, so the user learns that the list shown
    // was out of date.
    if (query.numRowsAffected() <= 0) {
        errorText = QStringLiteral("No settlement item was deleted. It may have already been deleted.");
        return false;
    }
    return true;
}

// Lists the names used in one year, without regard to case, for lines whose date really falls in
// that year. A year below 1 gives an empty list and true.
bool listSettlementItemNames(QSqlDatabase& db, int year, QStringList& names, QString& errorText)
{
    errorText.clear();
    names.clear();
    if (!DatabaseLocator::requireOpen(db, errorText))
        return false;
    if (year < 1)
        return true;
    // Only two kinds of rows can be of the year, both index ranges: those whose year key is the year, and
    // those without a four-digit key (1/5/2024, 2024-01-05, padded dates), which the date reader decides.
    const QString yearKey = DatabaseSchema::payweekYearSql(QStringLiteral("settlement_date"));
    // Ends in AND because it is used twice, each half of the union adding its own condition on the
    // year key. The date is selected beside the name since the year is decided again per row
    // below.
    const QString select = QStringLiteral(
        "SELECT TRIM(COALESCE(settlement_date,'')) AS date_value, TRIM(COALESCE(name,'')) AS name_value FROM "
        "settlement_non_trip_items WHERE TRIM(COALESCE(name,'')) <> '' AND ");
    QSqlQuery query(db);
    const SqlDialect dialect = SqlDialect::of(db);
    if (!query.prepare(dialect.sortedRows(
            QStringLiteral("SELECT DISTINCT date_value, name_value FROM (") + select + yearKey +
                QStringLiteral(" = ? UNION ALL ") + select +
                DatabaseSchema::payweekHasYearKeySql(dialect, QStringLiteral("settlement_date")) +
                QStringLiteral(" = 0) AS year_lines"),
            dialect.orderNoCase(QStringLiteral("name_value")) +
                QStringLiteral(" ASC, name_value ASC, date_value ASC"))))
        return fail(query, errorText);
    // Padded to four digits to compare with the year key as text: 2024 stays "2024", 987 becomes
    // "0987".
    query.addBindValue(QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0')));
    if (!query.exec())
        return fail(query, errorText);
    QSet<QString> seen;
    while (query.next()) {
        const QString name = query.value(1).toString().trimmed();
        if (name.isEmpty())
            continue;
        const QDate date = parseSettlementDate(query.value(0).toString());
        // Must come before the name is marked as seen: if "Tolls" appears first with a 2023 date
        // and then with a 2024 one, the 2023 row is passed over and the name is still listed for
        // 2024.
        if (!date.isValid() || date.year() != year)
            continue;
        // Of spellings that differ only in case, the first in query order is kept and shown as
        // stored.
        const QString key = name.toLower();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        names.append(name);
    }
    return true;
}

// A blank payweek or one without a stored row gives 0 and true, so the caller can't tell "none
// stored" from a stored 0.
bool loadSettlementApr(QSqlDatabase& db, const QString& payweek, double& apr, QString& errorText)
{
    errorText.clear();
    apr = 0.0;
    if (!DatabaseLocator::requireOpen(db, errorText))
        return false;
    const QString key = payweek.trimmed();
    if (key.isEmpty())
        return true;
    QSqlQuery query(db);
    if (!query.prepare(
            QStringLiteral("SELECT ") + SqlDialect::of(db).number(QStringLiteral("apr")) +
            QStringLiteral(" FROM settlement_meta WHERE TRIM(COALESCE(settlement_date,'')) = ? LIMIT 1")))
        return fail(query, errorText);
    query.addBindValue(key);
    if (!query.exec())
        return fail(query, errorText);
    if (query.next())
        apr = storedNumber(query.value(0));
    return true;
}

// Updates first and inserts only when no row was hit. The update compares trimmed dates, so a row
// stored with outer spaces is reused rather than joined by a second one. If several rows match,
// all get the same APR, so it does not matter which one the LIMIT 1 in loadSettlementApr picks.
bool saveSettlementApr(QSqlDatabase& db, const QString& payweek, double apr, QString& errorText)
{
    errorText.clear();
    if (!DatabaseLocator::requireOpen(db, errorText))
        return false;
    const QString key = payweek.trimmed();
    if (key.isEmpty()) {
        errorText = kPayweekRequired;
        return false;
    }
    QSqlQuery update(db);
    if (!update.prepare(QStringLiteral(
            "UPDATE settlement_meta SET apr = ? WHERE TRIM(COALESCE(settlement_date,'')) = ?")))
        return fail(update, errorText);
    update.addBindValue(apr);
    update.addBindValue(key);
    if (!update.exec())
        return fail(update, errorText);
    if (update.numRowsAffected() > 0)
        return true;
    QSqlQuery insert(db);
    if (!insert.prepare(QStringLiteral("INSERT INTO settlement_meta (settlement_date, apr) VALUES (?, ?)")))
        return fail(insert, errorText);
    insert.addBindValue(key);
    insert.addBindValue(apr);
    if (!insert.exec())
        return fail(insert, errorText);
    return true;
}

} // namespace SettlementRepository
