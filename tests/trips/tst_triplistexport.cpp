/*
 * Checks that a trip list exported to CSV comes out byte for byte the same whether the export can
 * read the model's extra export roles or only the shown texts. Each test fills a TripListModel,
 * puts ShownTextOnly over the same rows, and writes both through exported(), which builds a table
 * view and returns the file's bytes. One test sets a single unusual value among ordinary trips;
 * the other goes through the filtering and sorting proxy with one column hidden and one moved.
 * Both exports of a pair need the same view layout, or they would differ for that reason alone.
 */
#include "common/TableRoles.h"
#include "trips/TripListModel.h"
#include "widgets/TableExport.h"

#include <QFile>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

// The list as an export read it before it knew the stored figures: only the shown texts.
class ShownTextOnly : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override
    {
        // An invalid QVariant is what a Qt model gives for a role it does not support, so a reader
        // of these two roles finds nothing here.
        if (role == TableRoles::ExportTextRole || role == TableRoles::ExportUnitRole)
            return QVariant();
        return QIdentityProxyModel::data(index, role);
    }
};

// All values follow from the id, so a row can be predicted: id 3 gives trip number 1003, payweek
// 2026-03-04 and 30.75 + column as each figure.
TripListRow ordinaryTrip(int id)
{
    TripListRow trip;
    trip.id = id;
    trip.tripNo = QString::number(1000 + id);
    // The remainder keeps the day between 01 and 07; ids 1, 8, 15 and so on share 2026-03-02,
    // which the filter test searches for.
    trip.payweek = QStringLiteral("2026-03-0%1").arg(id % 7 + 1);
    for (int column = TripListRow::EmptyMiles; column < TripListRow::ColumnCount; ++column)
        trip.setNumber(column, 10.25 * id + column);
    return trip;
}

// On a failed write the error text comes back in place of the file's bytes, with a prefix the
// caller can look for.
QByteArray exported(QAbstractItemModel& model, const std::function<void(QTableView&)>& arrange = {})
{
    QTableView view;
    view.setModel(&model);
    // Runs after setModel, since hiding or moving a column needs the header sections that the
    // model brings.
    if (arrange)
        arrange(view);
    static int serial = 0;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list%1.csv").arg(++serial));
    QString error;
    if (!TableExport::writeViewCsv(view, path, error))
        return "failed: " + error.toUtf8();
    // Declared after dir, so the file is closed before the temporary directory is deleted.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
}

} // namespace

class TestTripListExport : public QObject
{
    Q_OBJECT
private slots:
    void storedFiguresLeaveAsTheShownTextWould_data();
    void storedFiguresLeaveAsTheShownTextWould();
    void filteredSortedListLeavesAsShown();
};

// With fromStops false, the stored value goes into the column; with it true, the trip's hour
// fields are all worked out from hours.
void TestTripListExport::storedFiguresLeaveAsTheShownTextWould_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("fromStops");
    QTest::addColumn<bool>("range");
    QTest::addColumn<double>("hours");

    const QVariant none;
    QTest::newRow("negative linehaul")
        << int(TripListRow::Linehaul) << QVariant(-12.5) << false << false << 0.0;
    QTest::newRow("linehaul rounding up")
        << int(TripListRow::Linehaul) << QVariant(1234.565) << false << false << 0.0;
    QTest::newRow("NULL linehaul shows $0.00") << int(TripListRow::Linehaul) << none << false << false << 0.0;
    QTest::newRow("linehaul stored as text")
        << int(TripListRow::Linehaul) << QVariant(QStringLiteral("$1,200.5")) << false << false << 0.0;
    QTest::newRow("linehaul range text")
        << int(TripListRow::Linehaul) << QVariant(QStringLiteral("100 - 200")) << false << false << 0.0;
    QTest::newRow("huge fusu") << int(TripListRow::Fusu) << QVariant(9.87654321e14) << false << false << 0.0;
    QTest::newRow("negative CPM") << int(TripListRow::Cpm) << QVariant(-45.0) << false << false << 0.0;
    QTest::newRow("CPM rounding to zero") << int(TripListRow::Cpm) << QVariant(-0.2) << false << false << 0.0;
    QTest::newRow("NULL CPM is blank") << int(TripListRow::Cpm) << none << false << false << 0.0;
    QTest::newRow("CPM stored as text")
        << int(TripListRow::Cpm) << QVariant(QStringLiteral("n/a")) << false << false << 0.0;
    QTest::newRow("miles with many decimals")
        << int(TripListRow::LoadedMiles) << QVariant(1234.5678) << false << false << 0.0;
    QTest::newRow("negative miles") << int(TripListRow::EmptyMiles) << QVariant(-3.0) << false << false
                                    << 0.0;
    QTest::newRow("miles text as formula")
        << int(TripListRow::TotalMiles) << QVariant(QStringLiteral("=1+2")) << false << false << 0.0;
    QTest::newRow("hours from the stops") << int(TripListRow::TripHours) << none << true << false << 7.125;
    QTest::newRow("hours range from the stops") << int(TripListRow::TripHours) << none << true << true << 7.0;
    // Hours of -2.0 give a netPerHour of -7.0 (times 3.5), a negative amount without a range.
    QTest::newRow("net per hour from the stops")
        << int(TripListRow::NetPerHour) << none << true << false << -2.0;
    // The low end becomes -3.0 and the high end 6.0, so this range crosses zero.
    QTest::newRow("net per hour range") << int(TripListRow::NetPerHour) << none << true << true << 3.0;
    QTest::newRow("infinite stored figure")
        << int(TripListRow::Linehaul) << QVariant(std::numeric_limits<double>::infinity()) << false << false
        << 0.0;
    QTest::newRow("trip number as a formula")
        << int(TripListRow::TripNo) << QVariant(QStringLiteral("=cmd")) << false << false << 0.0;
    QTest::newRow("trip number as money")
        << int(TripListRow::TripNo) << QVariant(QStringLiteral("$1,000")) << false << false << 0.0;
}

// The export writes from the stored figures; the file must be the one the shown texts made.
void TestTripListExport::storedFiguresLeaveAsTheShownTextWould()
{
    QFETCH(int, column);
    QFETCH(QVariant, stored);
    QFETCH(bool, fromStops);
    QFETCH(bool, range);
    QFETCH(double, hours);

    TripListRow odd = ordinaryTrip(3);
    // The trip number is a text member of its own, so it is set directly and not through
    // setFigure.
    if (column == TripListRow::TripNo) {
        odd.tripNo = stored.toString();
    } else if (fromStops) {
        odd.hoursFromStops = true;
        odd.hours.isRange = range;
        odd.hours.hours = hours;
        odd.hours.netPerHour = hours * 3.5;
        odd.hours.minHours = hours;
        odd.hours.maxHours = hours + 1.5;
        odd.hours.netPerHourLow = -hours;
        odd.hours.netPerHourHigh = hours * 2;
    } else {
        odd.setFigure(column, StoredNumber::fromValue(stored));
    }
    TripListModel model;
    model.upsertRow(ordinaryTrip(1));
    model.upsertRow(odd);
    model.upsertRow(ordinaryTrip(2));
    ShownTextOnly shown;
    shown.setSourceModel(&model);

    const QByteArray fromStored = exported(model);
    // Two failures with the same message would compare equal, so a failed write is ruled out
    // first.
    QVERIFY2(!fromStored.startsWith("failed"), fromStored.constData());
    QCOMPARE(fromStored, exported(shown));
}

// Find and a sort on: the rows the driver sees, in that order, and only the columns shown.
void TestTripListExport::filteredSortedListLeavesAsShown()
{
    TripListModel model;
    for (int id = 1; id <= 1200; ++id) // more rows than one written chunk
        model.upsertRow(ordinaryTrip(id));
    TripListProxyModel proxy(&model);
    proxy.setSearchText(QStringLiteral("2026-03-02"));
    proxy.sort(TripListRow::NetRevenue, Qt::AscendingOrder);
    ShownTextOnly shown;
    shown.setSourceModel(&proxy);
    const auto arrange = [](QTableView& view) {
        view.setColumnHidden(TripListRow::Fusu, true);
        // moveSection takes visual positions. Cpm can be used as one because no section has moved
        // yet, and a hidden column still keeps its position.
        view.horizontalHeader()->moveSection(TripListRow::Cpm, 0);
    };

    const QByteArray file = exported(proxy, arrange);
    QCOMPARE(file, exported(shown, arrange));
    const QList<QByteArray> lines = file.trimmed().split('\n');
    // Ids 1, 8 and so on up to 1198 match, 172 trips: 1200 / 7 is 171 in whole numbers, plus one.
    // Trimming drops the last line end, which would otherwise add an empty line to the count.
    QCOMPARE(lines.size(), 1 + 1200 / 7 + 1); // the header and every seventh trip
    QVERIFY2(lines.first().contains("CPM"), lines.first().constData());
    QVERIFY(!lines.first().contains("FUSU"));
    // The figures grow with the id, so trip 1 comes first in ascending order. The commas make the
    // match a whole field, not a digit inside 1001; the \r form covers a last field, as the split
    // is at \n only.
    QVERIFY2(lines.at(1).contains(",1,") || lines.at(1).contains(",1\r"), lines.at(1).constData());
}

QTEST_MAIN(TestTripListExport)
#include "tst_triplistexport.moc"
