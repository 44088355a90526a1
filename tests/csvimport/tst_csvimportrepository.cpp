/*
 * Takes CSV text through the import stage by stage: a source becomes a table of cells, its columns
 * are paired with fields, the cells become rows, and the rows are checked against stored data and
 * then written. A file past the reader's bounds is refused whole, while a bad value marks its own
 * row with a problem text and lets the others go on. The dry run and the write are both handed the
 * rows themselves, so a trip chosen by the driver has to be set on the row before either call.
 * Remembered header matches live in the application settings, which the tests share, so they are
 * cleared before a test starts.
 */
#include "csvimport/CsvImportRepository.h"

#include "locations/LocationsRepository.h"
#include "support/TestDatabases.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTest>

#include <atomic>

using namespace CsvImportRepository;

// Qt Test runs the private slots in the order declared here. A slot ending in _data fills a table,
// and the slot of the same name without the suffix then runs once for each row of it, with init()
// called before each of those runs. A new test must be declared here to be run at all, and the two
// names of a pair must stay in step.
class TestCsvImportRepository : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void readsEachDelimiterAndEncoding_data();
    void readsEachDelimiterAndEncoding();
    void quotedFieldsKeepSeparatorsQuotesAndLineBreaks();
    void filesPastTheBoundsAreRefusedWithTheirLine_data();
    void filesPastTheBoundsAreRefusedWithTheirLine();
    void cancelledReadKeepsNothing();
    void largeFilesAreMeasuredBeforeTheRead_data();
    void largeFilesAreMeasuredBeforeTheRead();
    void textsPastTheFormsLimitsRefuseTheRow_data();
    void textsPastTheFormsLimitsRefuseTheRow();
    void valueForms_data();
    void valueForms();
    void headersMatchedAutomatically_data();
    void headersMatchedAutomatically();
    void handMatchIsRememberedForTheSameHeaderSet();
    void unreadableValueRefusesTheRowWithItsReason();
    void rowsLackingWhatTheirKindNeeds_data();
    void rowsLackingWhatTheirKindNeeds();
    void tripDuplicates_data();
    void tripDuplicates();
    void settlementLinesAndAprs();
    void fuelFindsItsTripByNumberOrByStopDates();
    void oneTripNumberOnSeveralTripsIsTakenByDate();
    void failingRowPartWayLeavesTheDatabaseUnchanged();
    void applyWritesAnActivityRowAndASafetyCopy();
    void tripsSheetStopsFromPickupAndDelivery_data();
    void tripsSheetStopsFromPickupAndDelivery();
    void placesThatNameAStoredLocationStoreItsCode();
    void purchaseFiguresAreCrossChecked_data();
    void purchaseFiguresAreCrossChecked();
    void purchaseFindsItsTrip_data();
    void purchaseFindsItsTrip();
    void tripsSheetThenCardExportLandWithoutHandWork_data();
    void tripsSheetThenCardExportLandWithoutHandWork();
};

namespace {

// Takes the automatic path: the separator is detected and the columns are matched by their header
// words. A test using this helper therefore depends on its header names as well as on its cells,
// and would also pick up a remembered match if init() had not cleared the settings.
QList<ImportRow> rowsOf(Kind kind, const QString& csv)
{
    SourceTable table;
    QString error;
    // QVERIFY2 returns without a value on failure, so it cannot be used in a function that returns
    // a list. A failed parse is logged here, and the calling test then fails on its own checks of
    // the rows.
    if (!parseSource(csv, CsvReader::detectDelimiter(csv), table, error))
        qWarning("%s", qPrintable(error));
    return readRows(kind, table.rows, CsvImportFields::matchHeaders(kind, table.headers));
}

// the rows of a file whose columns hold the given fields, in order, whatever their headers say
QList<ImportRow> rowsWith(Kind kind, const QList<Field>& fields, const QString& csv)
{
    // The separator is fixed to a comma and header matching is bypassed, so the headers in the
    // text can be mere letters. The field list must have the same order as the columns; a field
    // added on one side alone shifts the values after it.
    SourceTable table;
    QString error;
    if (!parseSource(csv, QLatin1Char(','), table, error))
        qWarning("%s", qPrintable(error));
    QList<ColumnMatch> matches;
    // A cost column also needs the name of the item it pays for, which would otherwise come from
    // its header. "Tolls" is set for it here, and the last test looks for that name in
    // trip_cost_items.
    for (const Field field : fields)
        matches << ColumnMatch{field, field == Field::CostItem ? QStringLiteral("Tolls") : QString()};
    return readRows(kind, table.rows, matches);
}

int count(QSqlDatabase& db, const QString& sql)
{
    return Fixture::scalar(db, sql).toInt();
}

} // namespace

void TestCsvImportRepository::init()
{
    QSettings().clear(); // no remembered header set carries over from another test
}

void TestCsvImportRepository::readsEachDelimiterAndEncoding_data()
{
    // A value streamed into a row must have exactly the type of its column, hence the
    // QByteArray(...) around concatenated bytes and the enums stored as int. A plain string
    // literal is the exception: Qt Test turns it into a QString.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QString>("name");

    // The mark must be dropped from the text. If it stayed, the first header would be the mark
    // followed by "Payweek" and the header comparison in the test would fail.
    const QByteArray bom("\xEF\xBB\xBF");
    const int utf8 = int(CsvReader::TextEncoding::Utf8);
    const int cp1252 = int(CsvReader::TextEncoding::Windows1252);
    QTest::newRow("comma, UTF-8")
        << QByteArray("Payweek,Kind,Name,Amount\r\n01/05/2024,expense,Caf\xC3\xA9 \xE2\x80\x93 ELD,14.95\r\n")
        << "," << utf8 << QStringLiteral("Café – ELD");
    // The comma in 14,95 belongs to the amount. The file has three semicolons on its header line
    // and no comma there, and the separator has to come out as a semicolon.
    QTest::newRow("semicolon, UTF-8 with BOM")
        << QByteArray(bom +
                      "Payweek;Kind;Name;Amount\n01/05/2024;expense;Caf\xC3\xA9 \xE2\x80\x93 ELD;14,95\n")
        << ";" << utf8 << QStringLiteral("Café – ELD");
    // The same name as in the two rows above, in other bytes: é is C3 A9 in UTF-8 and E9 in
    // Windows-1252, and the dash is E2 80 93 against 96. Reading this file with the wrong encoding
    // cannot give the expected text.
    QTest::newRow("tab, Windows-1252")
        << QByteArray("Payweek\tKind\tName\tAmount\n01/05/2024\texpense\tCaf\xE9 \x96 ELD\t14.95\n") << "\t"
        << cp1252 << QStringLiteral("Café – ELD");
    // The bytes 93, 94 and 80 are curly quotes and the euro sign in Windows-1252, but control
    // characters in Latin-1, so this row tells the two encodings apart. The curly quotes are part
    // of the name and must not be taken as CSV quoting.
    QTest::newRow("comma, Windows-1252 curly quotes")
        << QByteArray("Payweek,Kind,Name,Amount\n01/05/2024,expense,\x93Lumper\x94 \x80,14.95\n") << ","
        << cp1252 << QStringLiteral("“Lumper” €");
}

void TestCsvImportRepository::readsEachDelimiterAndEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, delimiter);
    QFETCH(int, encoding);
    QFETCH(QString, name);
    // Only the directory of this fixture is used here, as a place for the file.
    TestDatabases files(false);
    SourceTable table;
    QString error;
    // UTF-8 is read unless the driver chooses another encoding; a guess would garble what it got wrong
    const auto chosen = CsvReader::TextEncoding(encoding);
    // A null pointer stands for "no encoding chosen", which is the UTF-8 default. For the
    // Windows-1252 rows the pointer refers to the local above, which outlives the call.
    QVERIFY2(readSource(Fixture::writeFileIn(files.dir(), QStringLiteral("lines.csv"), bytes), table, error,
                        chosen == CsvReader::TextEncoding::Utf8 ? nullptr : &chosen),
             qPrintable(error));
    QCOMPARE(QString(table.delimiter), delimiter);
    QCOMPARE(int(table.encoding), encoding);
    QCOMPARE(table.headers, (QStringList{"Payweek", "Kind", "Name", "Amount"}));
    QCOMPARE(table.rows.size(), 1);
    QCOMPARE(table.rows.first().at(2), name);
}

void TestCsvImportRepository::quotedFieldsKeepSeparatorsQuotesAndLineBreaks()
{
    // The first name holds the separator, a comma, doubled quotes and a line break at once. The
    // text has four line breaks but three records, so after the header two rows must remain; a
    // reader that split on line breaks first would give three.
    const QString csv =
        QStringLiteral("Payweek;Kind;Name;Amount\n"
                       "01/05/2024;expense;\"Tolls; I-80, \"\"Ohio\"\"\nand PA\";\"1.234,50\"\n"
                       "01/05/2024;revenue;Detention;\"$1,050.00\"\n");
    SourceTable table;
    QString error;
    // Commas occur inside the cells of the first row, yet the semicolon has to be detected, since
    // it is what separates the headers.
    QVERIFY2(parseSource(csv, CsvReader::detectDelimiter(csv), table, error), qPrintable(error));
    QCOMPARE(table.delimiter, QLatin1Char(';'));
    QCOMPARE(table.rows.size(), 2);
    QCOMPARE(table.rows.at(0).at(2), QStringLiteral("Tolls; I-80, \"Ohio\"\nand PA"));
    const QList<ImportRow> rows =
        readRows(Kind::SettlementLines, table.rows,
                 CsvImportFields::matchHeaders(Kind::SettlementLines, table.headers));
    // "1.234,50" is a European number: not read, and said so, rather than taken as 1.2345
    QVERIFY(rows.at(0).problem.contains(QStringLiteral("is no amount")));
    // The dollar sign and a comma before a group of three digits are accepted, so "$1,050.00"
    // gives 1050. The bad amount in the first row leaves this row untouched.
    QVERIFY(rows.at(1).problem.isEmpty());
    QCOMPARE(rows.at(1).amount, 1050.0);
}

void TestCsvImportRepository::filesPastTheBoundsAreRefusedWithTheirLine_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error"); // empty: the file is read

    const QByteArray header("Trip #,Payweek\n");
    // Joins count copies of a cell with commas and ends the line. The stated return type turns the
    // concatenation into a QByteArray while the local still exists, even in a build where Qt's
    // string builder makes + return an expression that refers to it.
    const auto cells = [](int count, const QByteArray& cell) -> QByteArray {
        QByteArray line;
        for (int i = 0; i < count; ++i)
            line += (i ? "," : "") + cell;
        return line + '\n';
    };
    // The message gives the full length, so the reader has to count past its limit of 10,000 to
    // the end of the cell. The time limit in the test keeps that count cheap.
    QTest::newRow("a cell of ten million characters")
        << QByteArray(header + QByteArray(10'000'000, 'A') + ",01/05/2024\n")
        << "Line 2, column 1: the cell has 10,000,000 characters; a cell may have at most 10,000.";
    // The surrounding quotes do not count: the cell is 10,001 characters without them, and the
    // message says 10,001.
    QTest::newRow("a quoted cell one character over")
        << QByteArray(header + "T1,\"" + QByteArray(10'001, 'x') + "\"\n")
        << "Line 2, column 2: the cell has 10,001 characters; a cell may have at most 10,000.";
    // The limit itself is allowed, one character below the refused case above.
    QTest::newRow("a cell of 10,000 characters")
        << QByteArray(header + QByteArray(10'000, 'A') + ",01/05/2024\n") << "";
    // Here the header line is the one refused. The message says "more than 1,000" instead of a
    // total, so nothing beyond the 1,001st column needs to be counted.
    QTest::newRow("100,000 columns") << cells(100'000, "a")
                                     << "Line 1 has more than 1,000 columns; a file may have at most 1,000.";
    // 501 columns are well within the 1,000 allowed, so the number of filled cells is a separate
    // bound from the number of columns.
    QTest::newRow("501 filled cells")
        << QByteArray(header + cells(501, "x")) << "Line 2 has 501 filled cells; a row may have at most 500.";
    // Both bounds are met exactly. The 500 filled cells contain 499 commas; chopped(1) removes
    // their line break and 500 more commas follow, which makes 999 commas and so 1,000 columns,
    // half of them empty.
    QTest::newRow("500 filled cells padded to 1,000 columns")
        << QByteArray(header + cells(500, "x").chopped(1) + QByteArray(500, ',') + '\n') << "";
    // The length is passed because the constructor would otherwise stop at the NUL. The 14 bytes
    // are T, NUL, 1, a comma and the ten characters of the date, so the row ends without a line
    // break. The literal is split after \0 because "\01" would be read as one octal escape.
    QTest::newRow("NUL in a trip number")
        << QByteArray(header + QByteArray("T\0"
                                          "1,01/05/2024\n",
                                          14))
        << "Line 2, column 1 holds a control character (U+0000); remove it and read the file again.";
    // A good row comes first, which shows that the reported line follows the file and is not fixed
    // to the first data row. Being inside quotes does not excuse the character.
    QTest::newRow("escape in a quoted cell on the third line")
        << QByteArray(header + "T1,01/05/2024\n\"T\x1B\",01/05/2024\n")
        << "Line 3, column 1 holds a control character (U+001B); remove it and read the file again.";
    // C2 85 are two bytes above 7F that decode to U+0085. Testing the raw bytes for values below
    // 20 would miss it, so the check has to work on decoded characters.
    QTest::newRow("a C1 control written as UTF-8")
        << QByteArray(header + "T1,01/05/2024\xC2\x85\n")
        << "Line 2, column 2 holds a control character (U+0085); remove it and read the file again.";
    // A tab is a control character like the others unless it separates the columns, as it does in
    // the accepted tab file below.
    QTest::newRow("a tab inside a comma file's cell")
        << QByteArray(header + "T\t1,01/05/2024\n")
        << "Line 2, column 1 holds a control character (U+0009); remove it and read the file again.";
    QTest::newRow("tabs as the separator") << QByteArray("Trip #\tPayweek\nT1\t01/05/2024\n") << "";
    // A line break within quotes is data, so carriage return and line feed are exempt from the
    // control character rule there.
    QTest::newRow("line breaks inside a quoted cell") << QByteArray(header + "\"T\r\n1\",01/05/2024\n") << "";
    const QString notUtf8 = QStringLiteral("Line %1 is not UTF-8; choose the encoding of the file under Text "
                                           "(Windows-1252 for a spreadsheet saved on Windows).");
    QTest::newRow("Windows-1252 on line 3")
        << QByteArray(header + "T1,01/05/2024\nCaf\xE9,01/05/2024\n") << notUtf8.arg(3);
    // C0 AF would decode to a slash in a lenient decoder. Strict UTF-8 forbids writing a character
    // in more bytes than it needs.
    QTest::newRow("an overlong UTF-8 slash")
        << QByteArray(header + "T\xC0\xAF,01/05/2024\n") << notUtf8.arg(2);
    // ED A0 80 would be U+D800, half of a surrogate pair, which is not a character that UTF-8 may
    // encode.
    QTest::newRow("a UTF-8 surrogate") << QByteArray(header + "T\xED\xA0\x80,01/05/2024\n") << notUtf8.arg(2);
    // E2 82 are the first two bytes of a three-byte character. The decoder must report the missing
    // third byte at the end of the data instead of dropping the pair in silence.
    QTest::newRow("UTF-8 cut off at the end") << QByteArray(header + "T1,\xE2\x82") << notUtf8.arg(2);
}

void TestCsvImportRepository::filesPastTheBoundsAreRefusedWithTheirLine()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    TestDatabases files(false);
    const QString path = Fixture::writeFileIn(files.dir(), QStringLiteral("trips.csv"), bytes);
    // Five seconds is a generous ceiling for one read. It is there to catch work that grows faster
    // than the input, with the ten-million-character cell and the 100,000 columns as the heavy
    // cases.
    QElapsedTimer clock;
    clock.start();
    SourceTable table;
    QString errorText;
    const bool read = readSource(path, table, errorText);
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(errorText, error);
    // The return value and the error text must agree: true goes with an empty text, false with a
    // message.
    QCOMPARE(read, error.isEmpty());
    if (read)
        QCOMPARE(table.rows.size(), 1);
    else
        QVERIFY(table.rows.isEmpty());
}

void TestCsvImportRepository::cancelledReadKeepsNothing()
{
    TestDatabases files(false);
    // 20,000 rows make the read long enough to report progress more than once, which the check on
    // the number of reports below relies on.
    QByteArray bytes("Trip #,Payweek\n");
    for (int i = 0; i < 20'000; ++i)
        bytes += "T" + QByteArray::number(i) + ",01/05/2024\n";
    const QString path = Fixture::writeFileIn(files.dir(), QStringLiteral("trips.csv"), bytes);

    QList<int> percents;
    ReadOptions options;
    // The list is captured by reference and must outlive the options. The callback stays set for
    // the second read as well, so the list is checked before that read starts.
    options.progress = [&percents](int percent) { percents << percent; };
    SourceTable table;
    QString error;
    QVERIFY2(readSource(path, options, table, error), qPrintable(error));
    QCOMPARE(table.rows.size(), 20'000);
    QVERIFY(percents.size() > 1);
    // Repeated values are allowed, going backwards is not.
    QVERIFY(std::is_sorted(percents.cbegin(), percents.cend()));
    // Even a complete read does not report 100, so a caller learns that the read has finished from
    // its return and not from the progress.
    QVERIFY(percents.last() < 100);

    // The flag is already set when the read begins, so the result does not depend on timing. It is
    // passed by pointer and has to live as long as the options use it.
    const std::atomic_bool cancel{true};
    options.cancel = &cancel;
    bool cancelled = false;
    // The table still holds the 20,000 rows of the first read. Finding it empty afterwards shows
    // that a cancelled read clears what was there, beyond adding nothing. The last argument lets a
    // caller tell a cancellation from a failure without comparing texts.
    QVERIFY(!readSource(path, options, table, error, &cancelled));
    QVERIFY(cancelled);
    QCOMPARE(error, QStringLiteral("The read was cancelled."));
    QVERIFY(table.rows.isEmpty());
}

void TestCsvImportRepository::largeFilesAreMeasuredBeforeTheRead_data()
{
    QTest::addColumn<qint64>("rows");
    QTest::addColumn<bool>("endsWithLineBreak");
    QTest::addColumn<bool>("large");
    // The limit counts data rows without the header and is inclusive: 200,000 is not large,
    // 200,001 is.
    QTest::newRow("200,000 rows") << qint64(200'000) << true << false;
    QTest::newRow("200,000 rows, no last line break") << qint64(200'000) << false << false;
    QTest::newRow("200,001 rows") << qint64(200'001) << true << true;
    QTest::newRow("200,001 rows, no last line break") << qint64(200'001) << false << true;
}

void TestCsvImportRepository::largeFilesAreMeasuredBeforeTheRead()
{
    QFETCH(qint64, rows);
    QFETCH(bool, endsWithLineBreak);
    QFETCH(bool, large);
    TestDatabases files(false);
    // Header and rows take two bytes each, so 200,001 rows are 400,004 bytes. That is far below
    // the size limit, which leaves the row count as the one thing that can make these files large.
    QByteArray bytes("n\n");
    bytes.reserve(2 + 2 * rows);
    for (qint64 i = 0; i < rows; ++i)
        bytes += "1\n";
    // 200,001 rows without the last line break contain 200,001 breaks, exactly as many as 200,000
    // rows with it. Counting breaks alone would confuse the two, so a last line that is not ended
    // has to be counted too.
    if (!endsWithLineBreak)
        bytes.chop(1);
    const FileSize size = measureFile(Fixture::writeFileIn(files.dir(), QStringLiteral("rows.csv"), bytes));
    QCOMPARE(size.large, large);
    // The size is that of the file on disk, so it is one less when the last break was chopped.
    QCOMPARE(size.bytes, qint64(bytes.size()));

    // a file over 50 MB is large before a line of it is read; a sparse one costs no disk
    QFile sparse(files.dir() + QStringLiteral("/big.csv"));
    // One byte past the limit is large. The file has no line breaks to count, so its size must
    // decide.
    QVERIFY(sparse.open(QIODevice::WriteOnly) && sparse.resize(kLargeFileBytes + 1));
    sparse.close();
    QVERIFY(measureFile(sparse.fileName()).large);
    // QFile can resize a file by its name while it is closed. At exactly the limit the file is not
    // large, the same inclusive rule as for rows.
    QVERIFY(sparse.resize(kLargeFileBytes));
    QVERIFY(!measureFile(sparse.fileName()).large);
}

void TestCsvImportRepository::textsPastTheFormsLimitsRefuseTheRow_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("csv");
    QTest::addColumn<QString>("editedCell"); // typed into the first cell in the grid, when given
    QTest::addColumn<QString>("problem");    // empty: the row is read

    const QString trips = QStringLiteral("Trip #,Payweek,Linehaul\n");
    const QString lines = QStringLiteral("Payweek,Kind,Name,Amount\n");
    // Builds a text of an exact length, so a case can sit on a limit or one past it.
    const auto text = [](int length, char letter = 'T') -> QString {
        return QString(length, QLatin1Char(letter));
    };
    // The limits are tested in pairs: the longest text allowed is read, and one character more
    // refuses the row with both numbers in the message.
    QTest::newRow("trip # of 40 characters") << int(Kind::Trips) << trips + text(40) + ",01/05/2024,900"
                                             << ""
                                             << "";
    QTest::newRow("trip # of 41 characters") << int(Kind::Trips) << trips + text(41) + ",01/05/2024,900"
                                             << ""
                                             << "Trip # has 41 characters; it may have at most 40.";
    // A purchase refers to a trip by its number, so it has the same limit and the same message as
    // a trip row.
    QTest::newRow("fuel trip # of 41 characters")
        << int(Kind::FuelPurchases) << "Date,Trip #,Amount\n01/05/2024," + text(41) + ",90"
        << ""
        << "Trip # has 41 characters; it may have at most 40.";
    QTest::newRow("settlement name of 100 characters")
        << int(Kind::SettlementLines) << lines + "01/05/2024,expense," + text(100) + ",14.95"
        << ""
        << "";
    QTest::newRow("settlement name of 101 characters")
        << int(Kind::SettlementLines) << lines + "01/05/2024,expense," + text(101) + ",14.95"
        << ""
        << "Name has 101 characters; it may have at most 100.";
    // The item name comes from the header after "Pay: ", and no cell is at fault. The message
    // names the column, counted from 1, and the row is refused because the amount would be stored
    // under that name.
    QTest::newRow("pay item named by a header of 101 characters")
        << int(Kind::Trips) << "Trip #,Payweek,Pay: " + text(101, 'D') + "\nT1,01/05/2024,50"
        << ""
        << "The item name of column 3 has 101 characters; it may have at most 100.";
    // A Stops cell writes a stop as parts divided by bars, the type first and then the location
    // code. The cell is far below the general cell limit, so the code has to be measured after the
    // cell has been split.
    QTest::newRow("stop code of 41 characters")
        << int(Kind::Trips) << "Trip #,Payweek,Stops\nT1,01/05/2024,shipper|" + text(41, 'C') + "||"
        << ""
        << "A stop's location code has 41 characters; a location code may have at most 40.";
    // The time is well formed; only its year is out of range. Stop times inside a Stops cell
    // follow the same range of years as the date columns.
    QTest::newRow("stop time of the year 1900")
        << int(Kind::Trips) << "Trip #,Payweek,Stops\nT1,01/05/2024,shipper|CHI|1900-01-05T08:00:00|"
        << ""
        << "Stop time '1900-01-05T08:00:00' has a year outside 1970 to 2100.";
    // The text is taken apart far enough to see the year, so the reason is the range of years and
    // not the general "is no date".
    QTest::newRow("payweek of a negative year") << int(Kind::Trips) << trips + "T1,01/05/-2024,900"
                                                << ""
                                                << "Payweek '01/05/-2024' has a year outside 1970 to 2100.";
    // A time after a date is accepted but not ignored: 25:99 refuses the row although the date
    // before it is good.
    QTest::newRow("payweek with an impossible time")
        << int(Kind::Trips) << trips + "T1,01/05/2024 25:99,900"
        << ""
        << "Payweek '01/05/2024 25:99' has no time of day after its date.";
    // No product column is given, and that does not refuse the purchase: a blank product counts as
    // truck fuel.
    QTest::newRow("purchase date with an afternoon time")
        << int(Kind::FuelPurchases) << "Date,Trip #,Amount\n1/5/2024 2:32 PM,T1,90"
        << ""
        << "";
    // 10,000 characters is still an allowed cell, so the text reaches the amount reader. The
    // message then quotes the first 40 characters and states the length, which keeps it short
    // enough to show.
    QTest::newRow("amount of 10,000 letters is quoted by its start")
        << int(Kind::Trips) << trips + "T1,01/05/2024," + text(10'000, 'x') << ""
        << "Linehaul '" + text(40, 'x') + "…' (10,000 characters) is no amount.";
    // Text typed into the grid never passes through the file reader, so readRows has to repeat the
    // check for control characters. It knows no line of a file at that point and names the column
    // alone.
    QTest::newRow("a NUL typed into the grid") << int(Kind::Trips) << trips + "T1,01/05/2024,900"
                                               << QStringLiteral("T\u0000"
                                                                 "1")
                                               << "Column 1 holds a control character.";
    QTest::newRow("a cell of 10,001 characters pasted into the grid")
        << int(Kind::Trips) << trips + "T1,01/05/2024,900" << text(10'001)
        << "Column 1 has 10,001 characters; a cell may have at most 10,000.";
}

void TestCsvImportRepository::textsPastTheFormsLimitsRefuseTheRow()
{
    QFETCH(int, kind);
    QFETCH(QString, csv);
    QFETCH(QString, editedCell);
    QFETCH(QString, problem);
    SourceTable table;
    QString error;
    QVERIFY2(parseSource(csv, QLatin1Char(','), table, error), qPrintable(error));
    // Stands for an edit in the grid: the cell is changed after parsing and before the rows are
    // read. The three texts that leave editedCell empty or filled decide which path a case takes.
    if (!editedCell.isEmpty())
        table.rows[0][0] = editedCell;
    const QList<ImportRow> rows =
        readRows(Kind(kind), table.rows, CsvImportFields::matchHeaders(Kind(kind), table.headers));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().problem, problem);
    // The comparison above made problem equal to the row's own message, so this bounds what
    // readRows can return even for a cell of 10,000 characters.
    QVERIFY(problem.size() <= kMaxQuotedLength + 100);
    // a refused text is never kept cut short
    if (!problem.isEmpty())
        QVERIFY(rows.first().tripNo.size() <= 40 && rows.first().name.size() <= 100);
}

void TestCsvImportRepository::valueForms_data()
{
    // The form picks the reader that the test calls. Numbers are compared as text with two
    // decimals, which lets one expected column serve amounts, dates and products.
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QString>("expected");

    QTest::newRow("money plain") << "money"
                                 << "1234.5" << true << "1234.50";
    QTest::newRow("money dollar and grouping") << "money"
                                               << "$1,234.50" << true << "1234.50";
    // Parentheses are the bookkeeping way to write a negative amount, so (12.30) gives -12.30.
    QTest::newRow("money parentheses") << "money"
                                       << "(12.30)" << true << "-12.30";
    QTest::newRow("money parentheses with dollar") << "money"
                                                   << "($1,000.00)" << true << "-1000.00";
    QTest::newRow("money leading minus before dollar") << "money"
                                                       << "-$12.30" << true << "-12.30";
    QTest::newRow("money minus after dollar") << "money"
                                              << "$-12.30" << true << "-12.30";
    // A blank amount is a readable zero, while a blank date further down is not readable. A caller
    // that needs an amount must therefore check for blank itself.
    QTest::newRow("money blank is zero") << "money"
                                         << "  " << true << "0.00";
    QTest::newRow("money words") << "money"
                                 << "twelve" << false << "";
    QTest::newRow("money two points") << "money"
                                      << "1.2.3" << false << "";
    // The usual conversions from text to double accept "nan", so it has to be turned away
    // explicitly or by the allowed characters.
    QTest::newRow("money nan") << "money"
                               << "nan" << false << "";
    QTest::newRow("money European grouping") << "money"
                                             << "1.234,50" << false << "";
    // A comma is accepted only as a thousands separator with three digits after it. Dropping
    // commas blindly would turn 12,5 into 125.
    QTest::newRow("money decimal comma") << "money"
                                         << "12,5" << false << "";
    QTest::newRow("money grouped millions") << "money"
                                            << "$1,234,567.8" << true << "1234567.80";
    QTest::newRow("number grouping") << "number"
                                     << "1,450" << true << "1450.00";
    // The sign is dropped without scaling: 25% is 25, not 0.25.
    QTest::newRow("number percent") << "number"
                                    << "25%" << true << "25.00";
    // A dollar sign is accepted by the money reader only, so an amount that lands in a mileage
    // column is noticed.
    QTest::newRow("number dollar is no mileage") << "number"
                                                 << "$450" << false << "";
    QTest::newRow("date MM/dd/yyyy") << "date"
                                     << "01/05/2024" << true << "01/05/2024";
    // A year of two digits must be placed in this century; 24 taken as 1924 would also fall
    // outside the accepted years.
    QTest::newRow("date M/d/yy") << "date"
                                 << "1/5/24" << true << "01/05/2024";
    QTest::newRow("date yyyy-MM-dd") << "date"
                                     << "2024-01-05" << true << "01/05/2024";
    QTest::newRow("date with a time") << "date"
                                      << "1/5/2024 14:32" << true << "01/05/2024";
    QTest::newRow("date ISO with a time") << "date"
                                          << "2024-01-05T14:32:00" << true << "01/05/2024";
    // A fraction of a second and a zone letter may follow the time. What comes back is the date as
    // written.
    QTest::newRow("date ISO with a time and a zone") << "date"
                                                     << "2024-01-05T14:32:00.5Z" << true << "01/05/2024";
    QTest::newRow("date with an afternoon time") << "date"
                                                 << "1/5/2024 2:32 PM" << true << "01/05/2024";
    QTest::newRow("date with an impossible time") << "date"
                                                  << "01/05/2024 25:99" << false << "";
    // With AM or PM the hour has to fit a twelve-hour clock, so 13:00 PM is refused although 13:00
    // alone would be a time of day.
    QTest::newRow("date with an afternoon hour past 12") << "date"
                                                         << "01/05/2024 13:00 PM" << false << "";
    QTest::newRow("date with words after it") << "date"
                                              << "01/05/2024 noon" << false << "";
    QTest::newRow("date of a negative year") << "date"
                                             << "01/05/-2024" << false << "";
    // This row and the three after it sit on both edges of the range: 1970 and 2100 are accepted,
    // 1969 and 2101 are not.
    QTest::newRow("date of 1969") << "date"
                                  << "12/31/1969" << false << "";
    QTest::newRow("date of 1970") << "date"
                                  << "1970-01-01" << true << "01/01/1970";
    QTest::newRow("date of 2100") << "date"
                                  << "12/31/2100" << true << "12/31/2100";
    QTest::newRow("date of 2101") << "date"
                                  << "2101-01-01" << false << "";
    // Slashed dates are read month first, and there is no month 25. The parts are not swapped to
    // make the date fit, since that would read 05/06 one way and 25/05 the other.
    QTest::newRow("date day first") << "date"
                                    << "25/05/2024" << false << "";
    QTest::newRow("date blank") << "date"
                                << "" << false << "";
    QTest::newRow("product diesel") << "product"
                                    << "ULSD Diesel #2" << true << "Truck Fuel";
    // An export may leave the product out; truck fuel is the default then. An unknown product such
    // as motor oil is refused, so the default covers blank text only.
    QTest::newRow("product blank") << "product"
                                   << "" << true << "Truck Fuel";
    QTest::newRow("product reefer") << "product"
                                    << "RFR reefer" << true << "Reefer Fuel";
    QTest::newRow("product def") << "product"
                                 << "DEF Bulk" << true << "Def";
    QTest::newRow("product oil") << "product"
                                 << "Motor Oil" << false << "";
}

void TestCsvImportRepository::valueForms()
{
    QFETCH(QString, form);
    QFETCH(QString, text);
    QFETCH(bool, readable);
    QFETCH(QString, expected);
    bool ok = false;
    QString result;
    double value = 0.0;
    if (form == QLatin1String("money")) {
        ok = readMoney(text, value);
        result = QString::number(value, 'f', 2);
    } else if (form == QLatin1String("number")) {
        ok = readNumber(text, value);
        result = QString::number(value, 'f', 2);
    } else if (form == QLatin1String("date")) {
        ok = readDate(text, result);
    } else {
        result = fuelProductType(text);
        // The product reader has no separate success flag; an empty result means the text names no
        // fuel.
        ok = !result.isEmpty();
    }
    QCOMPARE(ok, readable);
    // After a refused text the output value is not compared, so a reader is free to leave anything
    // in it.
    if (readable)
        QCOMPARE(result, expected);
}

void TestCsvImportRepository::headersMatchedAutomatically_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<QStringList>("fields");

    // The headers are deliberately not the field names. "Pay: Detention" and "Cost - Tolls" carry
    // an item name behind their prefix, and "Driver Notes" matches nothing and is left out of the
    // import.
    QTest::newRow("a carrier's trip sheet")
        << int(Kind::Trips)
        << QStringList{"Load #",         "Settlement Date", "Deadhead",       "Loaded Miles", "Line Haul",
                       "Fuel Surcharge", "Carrier %",       "Pay: Detention", "Cost - Tolls", "Driver Notes"}
        << QStringList{"trip_no", "payweek",     "empty_miles", "loaded_miles", "linehaul",
                       "fusu",    "carrier_pct", "pay_item",    "cost_item",    "ignore"};
    QTest::newRow("a fuel card export")
        << int(Kind::FuelPurchases)
        << QStringList{"Transaction Date", "Truck Stop", "Unit #", "Product", "Qty",
                       "Gross Amount",     "Discount",   "Net"}
        << QStringList{"date", "location", "truck", "product", "gallons", "amount", "discount", "net"};
    // Letter case does not matter, so both amount columns would match the same field. The first
    // one keeps it and the second is ignored, which prevents it from overwriting or adding to the
    // first.
    QTest::newRow("settlement lines, second Amount column left out")
        << int(Kind::SettlementLines) << QStringList{"Payweek", "Type", "Description", "Amount", "amount"}
        << QStringList{"payweek", "kind", "name", "amount", "ignore"};
}

void TestCsvImportRepository::headersMatchedAutomatically()
{
    QFETCH(int, kind);
    QFETCH(QStringList, headers);
    QFETCH(QStringList, fields);
    // Starts as true so that a matchHeaders that never writes the flag would fail the check below.
    bool remembered = true;
    const QList<ColumnMatch> matches = CsvImportFields::matchHeaders(Kind(kind), headers, &remembered);
    QVERIFY(!remembered);
    QStringList keys;
    for (const ColumnMatch& match : matches)
        keys << CsvImportFields::fieldKey(match.field);
    QCOMPARE(keys, fields);
    // Positions 7 and 8 are the "Pay: " and "Cost - " headers of the trips case. Their item names
    // must come back without the prefix.
    if (Kind(kind) == Kind::Trips) {
        QCOMPARE(matches.at(7).itemName, QStringLiteral("Detention"));
        QCOMPARE(matches.at(8).itemName, QStringLiteral("Tolls"));
    }
}

void TestCsvImportRepository::handMatchIsRememberedForTheSameHeaderSet()
{
    const QStringList headers{"Wk", "Ref", "Dollars"};
    // None of the three headers is recognised, so the result is three default matches. This shows
    // that the match found later comes from memory and not from the header words.
    const QList<ColumnMatch> automatic = CsvImportFields::matchHeaders(Kind::Trips, headers);
    QCOMPARE(automatic, (QList<ColumnMatch>(3)));
    const QList<ColumnMatch> chosen{
        {Field::Payweek, QString()}, {Field::TripNumber, QString()}, {Field::Linehaul, QString()}};
    CsvImportFields::rememberMatches(Kind::Trips, headers, chosen);

    bool remembered = false;
    // the same headers in other letter case and spacing are the same shape
    QCOMPARE(CsvImportFields::matchHeaders(Kind::Trips, {" wk", "REF", "dollars "}, &remembered), chosen);
    // The comparison above would pass with any source of the match; the flag shows that it was the
    // remembered one. The three headers were given with other letter case and surrounding spaces.
    QVERIFY(remembered);
    // another kind, or another set of headers, is not
    CsvImportFields::matchHeaders(Kind::SettlementLines, headers, &remembered);
    // The flag is still true from the check before, so the call has to set it to false and may not
    // merely leave it alone.
    QVERIFY(!remembered);
    // The first three headers are the same as the remembered ones, so a prefix of the set is not
    // enough: a further column makes it another shape.
    CsvImportFields::matchHeaders(Kind::Trips, {"Wk", "Ref", "Dollars", "Extra"}, &remembered);
    QVERIFY(!remembered);
}

void TestCsvImportRepository::unreadableValueRefusesTheRowWithItsReason()
{
    TestDatabases db;
    // Three rows fail for different reasons and the last one is good. Its amount is in quotes
    // because the comma in $1,000.00 would otherwise end the cell.
    QList<ImportRow> rows = rowsOf(Kind::Trips, QStringLiteral("Trip #,Payweek,Loaded Miles,Linehaul\n"
                                                               "T1,13/45/2024,500,$1000\n"
                                                               "T2,01/05/2024,five hundred,$1000\n"
                                                               ",01/05/2024,500,$1000\n"
                                                               "T4,01/05/2024,500,\"$1,000.00\"\n"));
    DryRunResult result;
    QString error;
    // Refused rows do not make the dry run fail. It returns true and describes them, and checks
    // has an entry per row in the order of the rows.
    QVERIFY2(dryRun(db.trips(), Kind::Trips, rows, result, error), qPrintable(error));
    QCOMPARE(result.refused, 3);
    QCOMPARE(result.newRows, 1);
    QCOMPARE(result.checks.at(0).reason,
             QStringLiteral("Payweek '13/45/2024' is no date (MM/dd/yyyy, M/d/yy or yyyy-MM-dd)."));
    QCOMPARE(result.checks.at(1).reason, QStringLiteral("Loaded Miles 'five hundred' is no number."));
    QCOMPARE(result.checks.at(2).reason, QStringLiteral("Trip # is blank."));

    ApplyOptions options;
    options.safetyCopy = false;
    ApplyResult applied;
    // The refused rows are left out and the good one is written. That differs from a row that
    // fails in the database while being written, which undoes the whole import, as a later test
    // shows.
    QVERIFY2(apply(db.trips(), Kind::Trips, rows, options, applied, error), qPrintable(error));
    QCOMPARE(applied.added, 1);
    QCOMPARE(applied.refused, 3);
    // With one trip stored, a query without a condition is enough. SQLite prints a real number
    // with its decimal point, so "1000.0" also shows that the amount was stored as a number and
    // not as the text from the cell.
    QCOMPARE(Fixture::scalar(db.trips(), QStringLiteral("SELECT trip_no || ' ' || linehaul FROM trips"))
                 .toString(),
             QStringLiteral("T4 1000.0"));
}

void TestCsvImportRepository::rowsLackingWhatTheirKindNeeds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("csv");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<double>("cost");

    const QString fuel = QStringLiteral("Date,Trip #,Product,Qty,Amount,Discount,Net\n");
    // The file has no Kind column at all. The missing column gives the same reason as a blank cell
    // would, because the check looks at the finished row.
    QTest::newRow("settlement lines of no kind column")
        << int(Kind::SettlementLines) << "Payweek,Name,Amount\n01/05/2024,Insurance,265\n"
        << "Kind is blank (revenue, expense or apr)." << 0.0;
    QTest::newRow("purchase of neither amount nor net")
        << int(Kind::FuelPurchases) << fuel + "01/02/2024,500,Diesel,100,,20,\n"
        << "Amount is blank." << 0.0;
    // The discount is written as -20 and its sign is dropped: the cost is 380 + 20 = 400. Adding
    // the signed value would give 360.
    QTest::newRow("purchase of a net only: the cost adds the discount back")
        << int(Kind::FuelPurchases) << fuel + "01/02/2024,500,Diesel,100,,-20,380\n"
        << "" << 400.0;
    // The stated amount is used directly. It also agrees with the other figures, since 410 - 20 =
    // 390.
    QTest::newRow("purchase of an amount and a net: the amount is the cost")
        << int(Kind::FuelPurchases) << fuel + "01/02/2024,500,Diesel,100,410,20,390\n"
        << "" << 410.0;
    // The row is refused for its product but still carries the cost of 40, so the figures already
    // read are not wiped by a refusal.
    QTest::newRow("purchase of no fuel") << int(Kind::FuelPurchases) << fuel + "01/02/2024,500,Lumper,,40,,\n"
                                         << "Product 'Lumper' is no fuel (diesel, reefer or DEF)." << 40.0;
    // Neither the amount nor the net gives a number, so this row also fits the "Amount is blank"
    // case. The reason found while reading the cell is kept, because it says what to correct.
    QTest::newRow("an unreadable amount is the one reason given")
        << int(Kind::FuelPurchases) << fuel + "01/02/2024,500,Diesel,100,lots,,\n"
        << "Amount 'lots' is no amount." << 0.0;
}

// a row is checked as a whole once its cells are read: what its kind needs and no cell gave refuses it
void TestCsvImportRepository::rowsLackingWhatTheirKindNeeds()
{
    QFETCH(int, kind);
    QFETCH(QString, csv);
    QFETCH(QString, problem);
    QFETCH(double, cost);
    const QList<ImportRow> rows = rowsOf(Kind(kind), csv);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().problem, problem);
    // QCOMPARE allows doubles a tiny relative difference. Against 0.0 that allowance is nothing,
    // so the rows expecting no cost must hold exactly zero.
    QCOMPARE(rows.first().cost, cost);
}

void TestCsvImportRepository::tripDuplicates_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<int>("added");
    QTest::addColumn<int>("storedTrips");
    // One trip is stored beforehand. Skipping adds the one new row and leaves 2 trips; adding
    // takes all three rows and leaves 4.
    QTest::newRow("skipped") << int(DuplicateChoice::Skip) << 1 << 2;
    QTest::newRow("added") << int(DuplicateChoice::Add) << 3 << 4;
}

void TestCsvImportRepository::tripDuplicates()
{
    QFETCH(int, choice);
    QFETCH(int, added);
    QFETCH(int, storedTrips);
    TestDatabases db;
    Fixture::insertTrip(db.trips(), QStringLiteral("1001"), QStringLiteral("01/05/2024"));
    // the stored trip written 1/5/24, and a second copy in the same file, both match
    const QList<ImportRow> rows = rowsOf(Kind::Trips, QStringLiteral("Trip #,Payweek,Linehaul\n"
                                                                     "1001,1/5/24,900\n"
                                                                     "1001,01/12/2024,900\n"
                                                                     "1001,01/12/2024,900\n"));
    DryRunResult preview;
    QString error;
    // A trip counts as a duplicate when both its number and its payweek match. The first row
    // matches the stored trip once 1/5/24 is read as 01/05/2024, the second has a new payweek, and
    // the third repeats the second. The file's own earlier rows therefore have to be remembered
    // during the check.
    QVERIFY2(dryRun(db.trips(), Kind::Trips, rows, preview, error), qPrintable(error));
    QCOMPARE(preview.newRows, 1);
    QCOMPARE(preview.duplicates, 2);
    QCOMPARE(preview.checks.at(0).reason, QStringLiteral("trip 1001 of payweek 01/05/2024"));

    ApplyOptions options;
    // The preview above does not take this choice, so its counts are the same for both cases. What
    // to do with duplicates is decided at the write.
    options.duplicates = DuplicateChoice(choice);
    options.safetyCopy = false;
    ApplyResult result;
    QVERIFY2(apply(db.trips(), Kind::Trips, rows, options, result, error), qPrintable(error));
    QCOMPARE(result.added, added);
    QCOMPARE(count(db.trips(), QStringLiteral("SELECT COUNT(*) FROM trips")), storedTrips);
}

void TestCsvImportRepository::settlementLinesAndAprs()
{
    TestDatabases db;
    // Stored as "Insurance" with 265.0; the file writes "insurance" and $265.00. The two are the
    // same line only if names are compared without regard to case and amounts as numbers.
    Fixture::insertRow(
        db.trips(), QStringLiteral("settlement_non_trip_items"),
        {{"settlement_date", "01/05/2024"}, {"kind", "expense"}, {"name", "Insurance"}, {"amount", 265.0}});
    Fixture::insertRow(db.trips(), QStringLiteral("settlement_meta"),
                       {{"settlement_date", "01/05/2024"}, {"apr", 4.0}});
    // An expense or revenue line goes to settlement_non_trip_items, an APR goes to
    // settlement_meta. The revenue line has a negative amount in parentheses, which is allowed and
    // must keep its sign.
    const QList<ImportRow> rows =
        rowsOf(Kind::SettlementLines, QStringLiteral("Settlement Date,Kind,Name,Amount\n"
                                                     "2024-01-05,Expense,insurance,$265.00\n"
                                                     "2024-01-05,revenue,Fuel Rebate,(5.00)\n"
                                                     "2024-01-05,apr,APR,5.25\n"
                                                     "2024-01-12,apr,APR,5.5\n"
                                                     "2024-01-12,bonus,Safety,50\n"));
    ApplyOptions options;
    options.safetyCopy = false;
    options.duplicates = DuplicateChoice::Add;
    ApplyResult result;
    QString error;
    QVERIFY2(apply(db.trips(), Kind::SettlementLines, rows, options, result, error), qPrintable(error));
    QCOMPARE(result.duplicatesAdded, 2); // the insurance line and the APR of 01/05
    QCOMPARE(result.refused, 1);         // "bonus" is no kind
    // The stored line, the added insurance line and the rebate make three. The two APR rows add
    // nothing here.
    QCOMPARE(count(db.trips(), QStringLiteral("SELECT COUNT(*) FROM settlement_non_trip_items")), 3);
    QCOMPARE(Fixture::scalar(db.trips(),
                             QStringLiteral("SELECT amount FROM settlement_non_trip_items WHERE name = "
                                            "'Fuel Rebate'"))
                 .toDouble(),
             -5.0);
    // one APR per payweek: the added one replaced the stored one
    QCOMPARE(Fixture::rows(db.trips(),
                           QStringLiteral("SELECT settlement_date, apr FROM settlement_meta ORDER BY 1")),
             (QList<QVariantList>{{"01/05/2024", 5.25}, {"01/12/2024", 5.5}}));
}

void TestCsvImportRepository::fuelFindsItsTripByNumberOrByStopDates()
{
    TestDatabases db;
    QSqlDatabase& trips = db.trips();
    // The miles and linehaul of this trip feed the totals that are checked after the import. The
    // second trip has neither, so its check looks at the cost alone.
    const qint64 a = Fixture::insertTrip(trips, QStringLiteral("500"), QStringLiteral("01/05/2024"),
                                         {{"loaded_miles", 1000.0}, {"linehaul", 2000.0}});
    const qint64 b = Fixture::insertTrip(trips, QStringLiteral("600"), QStringLiteral("01/12/2024"));
    // Trip 500 is on the road from 01/02 to 01/03 and trip 600 from 01/09 to 01/11. The gap
    // between them and the time after 01/11 belong to no trip.
    for (const auto& [trip, type, appt] :
         {std::tuple{a, "shipper", "2024-01-02T08:00:00"}, std::tuple{a, "receiver", "2024-01-03T10:00:00"},
          std::tuple{b, "shipper", "2024-01-09T08:00:00"}, std::tuple{b, "receiver", "2024-01-11T10:00:00"}})
        Fixture::insertRow(trips, QStringLiteral("trip_stops"),
                           {{"trip_id", trip}, {"stop_type", type}, {"appt", appt}, {"stop_order", 0}});
    Fixture::insertRow(trips, QStringLiteral("trip_cost_items"),
                       {{"trip_id", a}, {"name", "Tolls"}, {"amount", 20.0}});
    // 999 does not agree with the stored purchase below, which nets 400 - 20 = 380. The figure is
    // there to show that the import works the category out again from the fuel rows instead of
    // adding to it.
    Fixture::insertRow(trips, QStringLiteral("trip_cost_items"),
                       {{"trip_id", a}, {"name", "Truck Fuel"}, {"amount", 999.0}});
    // This is the purchase that the first row of the file repeats. The statement sets no purchase
    // date, so the match between them cannot depend on one.
    Fixture::exec(
        trips,
        QStringLiteral("INSERT INTO trip_detail_items (trip_id, group_name, item_type, cost, discount, "
                       "gallons, created_at) VALUES (?, 'fuel', 'Truck Fuel', 400, 20, 100, '')"),
        {a});

    // The rows cover a repeat, a purchase placed by trip number, one whose trip number is unknown,
    // and one with no number on a day without a trip. The third writes its discount as (24.00),
    // which counts as 24.
    const QList<ImportRow> rows =
        rowsOf(Kind::FuelPurchases, QStringLiteral("Date,Trip #,Product,Qty,Amount,Discount\n"
                                                   "01/02/2024,500,Diesel,100,400.00,20\n"
                                                   "01/03/2024,500,DEF,10,$40.00,0\n"
                                                   "1/10/24,T77,ULSD,120,\"$480.00\",(24.00)\n"
                                                   "01/20/2024,,Diesel,50,200,0\n"));
    DryRunResult preview;
    QString error;
    QVERIFY2(dryRun(trips, Kind::FuelPurchases, rows, preview, error), qPrintable(error));
    QCOMPARE(preview.checks.at(0).verdict, Verdict::Duplicate);
    QCOMPARE(preview.checks.at(1).tripId, int(a));
    QCOMPARE(preview.checks.at(2).tripId, int(b)); // no trip T77: the trip on the road on 01/10
    // after the last trip: it waits for a click on the nearest trip, never refused
    QCOMPARE(preview.checks.at(3).verdict, Verdict::ChooseTrip);
    QCOMPARE(preview.checks.at(3).reason,
             QStringLiteral("No trip has stops on 01/20/2024. Choose its trip."));
    // Trips are offered from either side of the purchase date. No trip follows 01/20, so the last
    // one before it is the single entry.
    QCOMPARE(preview.checks.at(3).choices.size(), 1);
    QCOMPARE(preview.checks.at(3).choices.first().tripId, int(b));

    ApplyOptions options;
    options.safetyCopy = false;
    ApplyResult result;
    // The options keep their default for duplicates, which skips the first row. The waiting row is
    // not written either, and neither of them stops the other two from being added.
    QVERIFY2(apply(trips, Kind::FuelPurchases, rows, options, result, error), qPrintable(error));
    QCOMPARE(result.added, 2);
    QCOMPARE(result.tripsUpdated, 2);
    // as a save would leave it: the fuel categories follow the fuel rows, the tolls stay, totals follow
    QCOMPARE(Fixture::rows(
                 trips,
                 QStringLiteral("SELECT name, amount FROM trip_cost_items WHERE trip_id = ? ORDER BY id"),
                 {a}),
             (QList<QVariantList>{{"Tolls", 20.0}, {"DEF", 40.0}, {"Truck Fuel", 380.0}}));
    // The cost is 20 tolls + 40 DEF + 380 truck fuel = 440, and the net is 2000 - 440 = 1560. Over
    // 1,000 loaded miles that is 1.56 dollars a mile, stored in cpm as 156 cents.
    QCOMPARE(
        Fixture::rows(trips,
                      QStringLiteral("SELECT total_revenue, total_cost, net_revenue, cpm, trip_hours FROM "
                                     "trips WHERE id = ?"),
                      {a}),
        (QList<QVariantList>{{2000.0, 440.0, 1560.0, 156.0, 29.0}}));
    // This trip had no cost item before. The category is created from the one purchase: 480 - 24 =
    // 456.
    QCOMPARE(Fixture::rows(trips,
                           QStringLiteral("SELECT name, amount FROM trip_cost_items WHERE trip_id = ?"), {b}),
             (QList<QVariantList>{{"Truck Fuel", 456.0}}));
    QCOMPARE(
        Fixture::scalar(trips, QStringLiteral("SELECT total_cost FROM trips WHERE id = ?"), {b}).toDouble(),
        456.0);
}

void TestCsvImportRepository::oneTripNumberOnSeveralTripsIsTakenByDate()
{
    TestDatabases db;
    QSqlDatabase& trips = db.trips();
    // The payweeks are some days after the stops and match neither purchase date, so the stop
    // dates are what can tell the two trips apart.
    const qint64 first = Fixture::insertTrip(trips, QStringLiteral("700"), QStringLiteral("02/09/2024"));
    const qint64 second = Fixture::insertTrip(trips, QStringLiteral("700"), QStringLiteral("03/08/2024"));
    for (const auto& [trip, appt] :
         {std::pair{first, "2024-02-01T08:00:00"}, std::pair{second, "2024-03-01T08:00:00"}})
        Fixture::insertRow(trips, QStringLiteral("trip_stops"),
                           {{"trip_id", trip}, {"stop_type", "shipper"}, {"appt", appt}, {"stop_order", 0}});
    // The first purchase falls on the stop day of the second trip. The other one falls on neither,
    // and then the shared number must not lead to a guess such as the latest trip.
    const QList<ImportRow> rows = rowsOf(Kind::FuelPurchases, QStringLiteral("Date,Trip #,Gallons,Amount\n"
                                                                             "03/01/2024,700,100,400\n"
                                                                             "04/01/2024,700,100,400\n"));
    DryRunResult preview;
    QString error;
    QVERIFY2(dryRun(trips, Kind::FuelPurchases, rows, preview, error), qPrintable(error));
    QCOMPARE(preview.checks.at(0).tripId, int(second));
    QCOMPARE(preview.checks.at(1).verdict, Verdict::ChooseTrip);
    QCOMPARE(preview.checks.at(1).reason,
             QStringLiteral("2 trips have trip number 700 and the date 04/01/2024 does not tell which."));
}

void TestCsvImportRepository::failingRowPartWayLeavesTheDatabaseUnchanged()
{
    TestDatabases db;
    QSqlDatabase& trips = db.trips();
    Fixture::insertTrip(trips, QStringLiteral("1"), QStringLiteral("01/05/2024"));
    // The trigger makes the database refuse a pay item of 13, which no check of the rows could
    // foresee. RAISE(ABORT) undoes just the failing statement, so taking back the earlier rows is
    // left to the transaction around the import.
    QVERIFY(Fixture::exec(trips,
                          QStringLiteral("CREATE TRIGGER no_boom BEFORE INSERT ON trip_pay_items WHEN "
                                         "NEW.amount = 13 BEGIN SELECT RAISE(ABORT, 'boom refused'); END")));
    // The failing row is the third of four. Trips 2 and 3 are already written when it fails, and
    // its own trip record may be too, so there is something to roll back.
    const QList<ImportRow> rows = rowsOf(Kind::Trips, QStringLiteral("Trip #,Payweek,Linehaul,Pay: Stop Pay\n"
                                                                     "2,01/05/2024,900,35\n"
                                                                     "3,01/05/2024,900,35\n"
                                                                     "4,01/05/2024,900,13\n"
                                                                     "5,01/05/2024,900,35\n"));
    // Each call reads the database again. The third figure tells whether the log table exists; it
    // is not compared below, since creating the table is no change to the data, while a row in it
    // would be.
    const auto snapshot = [&trips] {
        return Fixture::rows(
            trips, QStringLiteral("SELECT (SELECT COUNT(*) FROM trips), (SELECT COUNT(*) FROM "
                                  "trip_pay_items), (SELECT COUNT(*) FROM sqlite_master WHERE name = "
                                  "'settlement_import_log')"));
    };
    const QList<QVariantList> before = snapshot();
    // The default options ask for the safety copy, which the last check relies on.
    ApplyOptions options;
    ApplyResult result;
    QString error;
    QVERIFY(!apply(trips, Kind::Trips, rows, options, result, error));
    // The text raised by the trigger has to reach the caller, because it is the one clue to what
    // the database refused.
    QVERIFY2(error.contains(QStringLiteral("boom refused")), qPrintable(error));
    // Rows that were written and then rolled back may not be reported as added.
    QCOMPARE(result.added, 0);
    // SQLite refuses a rollback when no transaction is active, so false is the good outcome. True
    // would mean that apply returned and left its own transaction open.
    QVERIFY(!trips.rollback()); // no transaction is left open
    const QList<QVariantList> after = snapshot();
    QCOMPARE(after.first().at(0), before.first().at(0));
    QCOMPARE(after.first().at(1), before.first().at(1));
    QCOMPARE(count(trips, QStringLiteral("SELECT COUNT(*) FROM settlement_import_log")), 0);
    // the safety copy made before the attempt holds the file as it was
    QVERIFY(QFileInfo::exists(result.backupPath));
}

void TestCsvImportRepository::applyWritesAnActivityRowAndASafetyCopy()
{
    TestDatabases db;
    Fixture::insertTrip(db.trips(), QStringLiteral("77"), QStringLiteral("01/05/2024"));
    // Trip 77 is already stored with this payweek and trip 78 is new, which gives the one skipped
    // and the one added in the log.
    const QList<ImportRow> rows =
        rowsOf(Kind::Trips, QStringLiteral("Trip #,Payweek\n77,01/05/2024\n78,01/05/2024\n"));
    ApplyOptions options;
    // apply works on rows that have already been read; the path is handed over for the activity
    // row.
    options.sourcePath = db.filePath(QStringLiteral("my trips.csv"));
    ApplyResult result;
    QString error;
    QVERIFY2(apply(db.trips(), Kind::Trips, rows, options, result, error), qPrintable(error));
    // Import activity shares its table with other records, so some columns hold something other
    // than their name says: truck_number has the database file name and pdf_name the path of the
    // CSV file. The counts are compared as text, so the order of the keys and the lack of spaces
    // matter too.
    QCOMPARE(
        Fixture::rows(db.trips(), QStringLiteral("SELECT id, truck_number, payweek, pdf_name, source_hash, "
                                                 "import_mode, counts_json FROM settlement_import_log")),
        (QList<QVariantList>{{result.historyId, "trips.db", "", options.sourcePath, "database_activity",
                              "CSV Import - Trips",
                              "{\"added\":1,\"duplicates_added\":0,\"duplicates_skipped\":1,\"refused\":0,"
                              "\"trips_updated\":0}"}}));
    // the backup set of the file as it was before the import
    QCOMPARE(QFileInfo(result.backupPath).absoluteDir().absolutePath().section(QLatin1Char('/'), 0, -2),
             db.dir() + QStringLiteral("/backups"));
    // A second connection needs a name of its own; without one it would replace the default
    // connection. The section call above drops the last directory, so the copy lies in a directory
    // of its own below "backups".
    QSqlDatabase copy = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("backup_check"));
    copy.setDatabaseName(result.backupPath);
    QVERIFY(copy.open());
    // The import left two trips in the database. The copy has one, so it was made before the first
    // row was written.
    QCOMPARE(count(copy, QStringLiteral("SELECT COUNT(*) FROM trips")), 1);
    copy.close();
    // A connection may be removed only when no QSqlDatabase object still refers to it; otherwise
    // Qt warns and its queries stop working. Assigning an empty object lets go of the last
    // reference.
    copy = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("backup_check"));
}

// The macro writes main() and needs only the class declaration, so test bodies may follow it. The
// generated file included at the end of the source is needed because a class with Q_OBJECT is
// declared in a .cpp file.
QTEST_MAIN(TestCsvImportRepository)

void TestCsvImportRepository::tripsSheetStopsFromPickupAndDelivery_data()
{
    QTest::addColumn<QString>("cells"); // Pickup Date, Pickup Time, Delivery Date, Delivery Time, Origin,
                                        // Destination
    QTest::addColumn<QString>("stops");
    QTest::addColumn<QString>("problem");
    // The time cells are joined to their dates, and 2:15 PM becomes 14:15. The result is a list of
    // stops divided by semicolons, with the pickup first as shipper and the delivery last as
    // receiver.
    QTest::newRow("dates, times and places")
        << "01/09/2027,08:30,01/10/2027,2:15 PM,Dallas DC,Tulsa Yard"
        << "shipper|Dallas DC|2027-01-09T08:30:00|;receiver|Tulsa Yard|2027-01-10T14:15:00|"
        << "";
    // A time in the date cell is used when the time cell is blank. For a stop it matters and is
    // kept, whereas readDate drops it.
    QTest::newRow("a time after the date in its own cell")
        << "2027-01-09 06:00,,1/11/27 17:45,,,"
        << "shipper||2027-01-09T06:00:00|;receiver||2027-01-11T17:45:00|"
        << "";
    // Both stops fall on the same midnight here. Equal times are allowed; only a delivery earlier
    // than the pickup is refused.
    QTest::newRow("a date without a time is the start of its day")
        << "01/09/2027,,01/09/2027,,A,B"
        << "shipper|A|2027-01-09T00:00:00|;receiver|B|2027-01-09T00:00:00|"
        << "";
    // A stop without a date keeps an empty time instead of an invented one.
    QTest::newRow("places without dates still make the stops") << ",,,,A,B"
                                                               << "shipper|A||;receiver|B||"
                                                               << "";
    // The columns exist but are blank, and that must not create two empty stops.
    QTest::newRow("no stop column filled: no stops") << ",,,,,"
                                                     << ""
                                                     << "";
    // The delivery has no time and stands for midnight, but it is a whole day early, so the row is
    // refused by its dates.
    QTest::newRow("delivery before pickup") << "01/10/2027,08:00,01/09/2027,,A,B"
                                            << ""
                                            << "Delivery 01/09/2027 is before pickup 01/10/2027.";
    // The month and the day are each in range; the calendar has to say that February has no day
    // 30.
    QTest::newRow("an impossible pickup date")
        << "02/30/2027,,03/01/2027,,A,B"
        << ""
        << "Pickup Date '02/30/2027' is no date (MM/dd/yyyy, M/d/yy or yyyy-MM-dd).";
    QTest::newRow("a time that is none") << "01/09/2027,25:10,01/10/2027,,A,B"
                                         << ""
                                         << "Pickup Time '25:10' is no time of day.";
}

// a trips sheet's pickup and delivery become the first and last stop, as the Trips page stores them
void TestCsvImportRepository::tripsSheetStopsFromPickupAndDelivery()
{
    QFETCH(QString, cells);
    QFETCH(QString, stops);
    QFETCH(QString, problem);
    // The headers are single letters, yet the messages speak of "Pickup Date". Reasons use the
    // label of the field and not the header found in the file.
    const QList<ImportRow> rows =
        rowsWith(Kind::Trips,
                 {Field::TripNumber, Field::Payweek, Field::PickupDate, Field::PickupTime,
                  Field::DeliveryDate, Field::DeliveryTime, Field::Origin, Field::Destination},
                 QStringLiteral("a,b,c,d,e,f,g,h\n27011,01/15/2027,") + cells + QLatin1Char('\n'));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().problem, problem);
    // A refused row may hold stops or none; they are not compared.
    if (problem.isEmpty())
        QCOMPARE(stopsText(rows.first().stops), stops);
}

void TestCsvImportRepository::placesThatNameAStoredLocationStoreItsCode()
{
    TestDatabases db;
    QString error;
    // One location that can be named in three ways: by its code DAL1, by its name "Dallas DC", and
    // by its town as "Dallas, TX".
    QVERIFY2(LocationsRepository::upsertLocation(db.locations(), QStringLiteral("DAL1"),
                                                 QStringLiteral("Dallas DC"), QString(),
                                                 QStringLiteral("Dallas"), QStringLiteral("TX"), QString(),
                                                 QString(), QString(), QString(), error),
             qPrintable(error));
    QList<LocationRow> stored;
    QVERIFY2(LocationsRepository::listLocations(db.locations(), stored, error), qPrintable(error));
    // One character longer than a location code may be. An unknown place is kept as its own code,
    // which this one is too long for.
    const QString longPlace(41, QLatin1Char('x'));
    // No payweek is given, and that alone does not make readRows refuse a trip: the second row is
    // checked below to have no problem.
    QList<ImportRow> rows =
        rowsWith(Kind::Trips, {Field::TripNumber, Field::Origin, Field::Destination},
                 QStringLiteral("a,b,c\n1,dallas dc,\"Dallas, TX\"\n2,DAL1,Tulsa Yard\n3,") + longPlace +
                     QStringLiteral(",DAL1\n"));
    // Replaces the places in the rows themselves, so it has to run after readRows and before the
    // rows are checked or written. In the first row the name differs in case and the other place
    // is a town with its state, and both become DAL1.
    resolveStopCodes(rows, locationCodesByName(stored));
    QCOMPARE(stopsText(rows.at(0).stops), QStringLiteral("shipper|DAL1||;receiver|DAL1||"));
    // a place the locations do not know is kept as it is, never dropped
    QCOMPARE(stopsText(rows.at(1).stops), QStringLiteral("shipper|DAL1||;receiver|Tulsa Yard||"));
    QVERIFY(rows.at(1).problem.isEmpty());
    QVERIFY2(rows.at(2).problem.contains(QStringLiteral("names no stored location")),
             qPrintable(rows.at(2).problem));
}

void TestCsvImportRepository::purchaseFiguresAreCrossChecked_data()
{
    QTest::addColumn<QString>("cells"); // Qty, PPU, Amount, Disc Amt, Net Amt
    QTest::addColumn<QString>("problem");
    QTest::addColumn<double>("cost");
    QTest::addColumn<double>("discount");
    // 100.5 x 3.999 = 401.8995, which is 401.90 in cents, and 401.90 - 20.10 = 381.80. The product
    // has to be rounded before or within the comparison.
    QTest::newRow("all agree") << "100.5,3.999,401.90,20.10,381.80"
                               << "" << 401.90 << 20.10;
    // Both checks are off by one cent at once: 100 x 4.001 = 400.10 against 400.09, and 400.09 -
    // 20 = 380.09 against 380.10. The stated amount is kept as the cost and is not corrected.
    QTest::newRow("a cent off is a card's rounding") << "100,4.001,400.09,20,380.10"
                                                     << "" << 400.09 << 20.0;
    // The discount can be worked out from the other two: 400 - 385 = 15.
    QTest::newRow("no discount column value: amount less net") << "100,4,400,,385"
                                                               << "" << 400.0 << 15.0;
    // With no amount and no net, the cost is worked out as 50 x 3.8999 = 194.995 and rounded to
    // 195.00. An unrounded value would fail the comparison, and it would store a fraction of a
    // cent.
    QTest::newRow("gallons and price only") << "50,3.8999,,,"
                                            << "" << 195.0 << 0.0;
    // Two cents is past the tolerance. The figures stay in the row as read, so the mismatch can be
    // shown beside them.
    QTest::newRow("net two cents off")
        << "100,4,400,20,380.02"
        << "Amount $400.00 less discount $20.00 is $380.00, not the net $380.02." << 400.0 << 20.0;
    // The net agrees, as 410 - 20 = 390, so it is the price check that refuses this row. The two
    // checks do not stand in for each other.
    QTest::newRow("gallons at the price is not the amount")
        << "100,4,410,20,390"
        << "100.000 gal at 4.000 is $400.00, not the amount $410.00." << 410.0 << 20.0;
}

// amount - discount = net and gallons x price = amount, within a cent, or the row says which fails
void TestCsvImportRepository::purchaseFiguresAreCrossChecked()
{
    QFETCH(QString, cells);
    QFETCH(QString, problem);
    QFETCH(double, cost);
    QFETCH(double, discount);
    const QList<ImportRow> rows =
        rowsWith(Kind::FuelPurchases,
                 {Field::Date, Field::Product, Field::Gallons, Field::Price, Field::Amount, Field::Discount,
                  Field::Net},
                 QStringLiteral("a,b,c,d,e,f,g\n01/10/2027,ULSD,") + cells + QLatin1Char('\n'));
    QCOMPARE(rows.first().problem, problem);
    QCOMPARE(rows.first().cost, cost);
    QCOMPARE(rows.first().discount, discount);
}

namespace {

// Three trips: 27010 01/04-01/06; 27011 01/09 06:00 to 01/10 14:00; 27012 01/10 18:00 to 01/12.
QHash<QString, int> insertThreeTrips(QSqlDatabase& trips)
{
    // Maps trip numbers to row ids. A number that is not in the map gives 0, which the test below
    // uses for "no trip". All three trips share one payweek, so that cannot decide where a
    // purchase goes.
    QHash<QString, int> ids;
    for (const auto& [number, pickup, delivery] :
         {std::tuple{"27010", "2027-01-04T08:00:00", "2027-01-06T17:00:00"},
          std::tuple{"27011", "2027-01-09T06:00:00", "2027-01-10T14:00:00"},
          std::tuple{"27012", "2027-01-10T18:00:00", "2027-01-12T09:00:00"}}) {
        const int id =
            int(Fixture::insertTrip(trips, QString::fromLatin1(number), QStringLiteral("01/15/2027")));
        ids.insert(QString::fromLatin1(number), id);
        Fixture::insertRow(trips, QStringLiteral("trip_stops"),
                           {{"trip_id", id}, {"stop_type", "shipper"}, {"appt", pickup}, {"stop_order", 0}});
        Fixture::insertRow(
            trips, QStringLiteral("trip_stops"),
            {{"trip_id", id}, {"stop_type", "receiver"}, {"appt", delivery}, {"stop_order", 1}});
    }
    return ids;
}

} // namespace

void TestCsvImportRepository::purchaseFindsItsTrip_data()
{
    QTest::addColumn<QString>("cells");  // Date, Time, Trip #, Unit
    QTest::addColumn<QString>("chosen"); // the trip the driver chose, by number
    QTest::addColumn<int>("verdict");
    QTest::addColumn<QString>("trip");    // where it goes
    QTest::addColumn<QString>("choices"); // the chooser's entries, joined by " / "
    // Verdicts are stored as int, since a value must have the type declared for its column.
    const int isNew = int(Verdict::New), choose = int(Verdict::ChooseTrip), refused = int(Verdict::Refused);
    QTest::newRow("a day inside one trip") << "01/05/2027,,,T-4471"
                                           << "" << isNew << "27010"
                                           << "";
    // 01/05 lies inside trip 27010, but the number names 27012, so the date is not consulted.
    QTest::newRow("the trip number wins over the date") << "01/05/2027,,27012,T-4471"
                                                        << "" << isNew << "27012"
                                                        << "";
    // The trip column repeats the unit. A number that no trip has is passed over and the date
    // decides: 01/11 lies in 27012.
    QTest::newRow("a truck number is no trip number") << "01/11/2027,,T-4471,T-4471"
                                                      << "" << isNew << "27012"
                                                      << "";
    // On 01/10 trip 27011 delivers at 14:00 and 27012 picks up at 18:00. A purchase at 09:15 was
    // made before that delivery; the next case, at 20:40, was made after that pickup.
    QTest::newRow("a day of two trips, the time before the first delivery") << "01/10/2027,09:15,,T-4471"
                                                                            << "" << isNew << "27011"
                                                                            << "";
    QTest::newRow("a day of two trips, the time after the next pickup") << "01/10/2027,20:40,,T-4471"
                                                                        << "" << isNew << "27012"
                                                                        << "";
    // Without a time both trips are equally likely. The labels give no distance, because the day
    // lies within each trip.
    QTest::newRow("a day of two trips without a time waits for a click")
        << "01/10/2027,,,T-4471"
        << "" << choose << ""
        << "trip 27011, 01/09–01/10 / trip 27012, 01/10–01/12";
    // From 01/06 17:00 to 01/08 06:00 is 37 hours, and from there to the pickup on 01/09 06:00 is
    // 24. "Before" and "after" say where the trip lies as seen from the purchase.
    QTest::newRow("a day between two trips offers the nearest")
        << "01/08/2027,06:00,,T-4471"
        << "" << choose << ""
        << "trip 27010, 01/04–01/06, 37 h before / trip 27011, 01/09–01/10, 24 h after";
    // From 01/12 09:00 to 01/20 10:00 is 8 days and one hour, given as whole days. The earlier
    // trips are not offered, only the nearest on that side.
    QTest::newRow("after the last trip, days away") << "01/20/2027,10:00,,T-4471"
                                                    << "" << choose << ""
                                                    << "trip 27012, 01/10–01/12, 8 days before";
    // The same purchase as the one that waited above. With a choice set, it counts as new and no
    // list is offered any more.
    QTest::newRow("the driver's choice places it") << "01/08/2027,06:00,,T-4471"
                                                   << "27011" << isNew << "27011"
                                                   << "";
    QTest::newRow("a choice also settles a day of two trips") << "01/10/2027,,,T-4471"
                                                              << "27012" << isNew << "27012"
                                                              << "";
    QTest::newRow("a chosen trip deleted since is refused") << "01/08/2027,06:00,,T-4471"
                                                            << "gone" << refused << ""
                                                            << "";
    QTest::newRow("an impossible date is refused with its reason") << "02/30/2027,,,T-4471"
                                                                   << "" << refused << ""
                                                                   << "";
}

void TestCsvImportRepository::purchaseFindsItsTrip()
{
    QFETCH(QString, cells);
    QFETCH(QString, chosen);
    QFETCH(int, verdict);
    QFETCH(QString, trip);
    QFETCH(QString, choices);
    TestDatabases db;
    const QHash<QString, int> ids = insertThreeTrips(db.trips());
    QList<ImportRow> rows =
        rowsWith(Kind::FuelPurchases,
                 {Field::Date, Field::Time, Field::TripNumber, Field::Truck, Field::Product, Field::Gallons,
                  Field::Amount},
                 QStringLiteral("a,b,c,d,e,f,g\n") + cells + QStringLiteral(",ULSD,100,400\n"));
    // An id of 0 means that nothing was chosen, and an empty text gives 0 because it is not in the
    // map. 9999 is an id that none of the three inserted trips has.
    rows[0].chosenTripId = chosen == QLatin1String("gone") ? 9999 : ids.value(chosen);
    DryRunResult preview;
    QString error;
    QVERIFY2(dryRun(db.trips(), Kind::FuelPurchases, rows, preview, error), qPrintable(error));
    const RowCheck& check = preview.checks.first();
    QCOMPARE(int(check.verdict), verdict);
    // For a purchase without a trip the expected id is 0, since the empty trip text is not in the
    // map.
    QCOMPARE(check.tripId, ids.value(trip));
    QStringList labels;
    for (const TripChoice& choice : check.choices)
        labels << choice.label;
    QCOMPARE(labels.join(QStringLiteral(" / ")), choices);
    // Waiting rows are counted apart from refused ones: a choice can still place them.
    QCOMPARE(preview.waiting, verdict == int(Verdict::ChooseTrip) ? 1 : 0);
    // The two refused cases are told apart by chosen: it is empty for the impossible date and
    // "gone" for the deleted trip.
    if (verdict == int(Verdict::Refused))
        QCOMPARE(check.reason,
                 chosen.isEmpty()
                     ? QStringLiteral("Date '02/30/2027' is no date (MM/dd/yyyy, M/d/yy or yyyy-MM-dd).")
                     : QStringLiteral("The trip chosen for this purchase is no longer stored."));
}

void TestCsvImportRepository::tripsSheetThenCardExportLandWithoutHandWork_data()
{
    QTest::addColumn<bool>("tripColumn");
    QTest::newRow("by the dates of the trips sheet") << false;
    QTest::newRow("by a Trip # column") << true;
}

// The driver's trips sheet first, then a card export: each purchase lands on its trip, the waiting ones
// with one choice each, and every trip's cost is its purchases' nets plus its cost items.
void TestCsvImportRepository::tripsSheetThenCardExportLandWithoutHandWork()
{
    QFETCH(bool, tripColumn);
    TestDatabases db;
    QSqlDatabase& trips = db.trips();
    // The second row leaves the cost item blank, and its trip must then get no tolls at the end.
    // Pickup and delivery have dates without times, as in a sheet kept by hand.
    const QList<ImportRow> sheet =
        rowsWith(Kind::Trips,
                 {Field::TripNumber, Field::Payweek, Field::PickupDate, Field::DeliveryDate, Field::Origin,
                  Field::Destination, Field::LoadedMiles, Field::Linehaul, Field::CostItem},
                 QStringLiteral("a,b,c,d,e,f,g,h,i\n"
                                "27010,01/08/2027,01/04/2027,01/06/2027,Dallas,Tulsa,600,1500,35\n"
                                "27011,01/15/2027,01/09/2027,01/10/2027,Tulsa,Memphis,400,1100,\n"));
    ApplyOptions options;
    options.safetyCopy = false;
    ApplyResult result;
    QString error;
    QVERIFY2(apply(trips, Kind::Trips, sheet, options, result, error), qPrintable(error));
    QCOMPARE(result.added, 2);
    // Two trips with a pickup and a delivery each.
    QCOMPARE(count(trips, QStringLiteral("SELECT COUNT(*) FROM trip_stops")), 4);
    QCOMPARE(
        Fixture::rows(trips, QStringLiteral("SELECT stop_type, location_code, appt, stop_order, appt_latest "
                                            "FROM trip_stops ORDER BY id LIMIT 2")),
        (QList<QVariantList>{{"shipper", "Dallas", "2027-01-04T00:00:00", 0, ""},
                             {"receiver", "Tulsa", "2027-01-06T00:00:00", 1, ""}}));

    // Location appears twice on purpose: two columns with the same field are joined with a comma,
    // so the name and the state become one place.
    QList<Field> fields{Field::Date,     Field::Time,     Field::Truck,   Field::Location,
                        Field::Location, Field::Product,  Field::Gallons, Field::Price,
                        Field::Amount,   Field::Discount, Field::Net};
    QString csv = QStringLiteral("Tran Date,Tran Time,Unit,Location Name,State,Item,Qty,PPU,Amount,Disc "
                                 "Amt,Net Amt\n");
    // The first purchases fall on days of a stored trip. The second was made at 07:40 on a
    // delivery day stored as midnight, so with no real time known the whole day must count as part
    // of the trip.
    const QStringList purchases{
        "01/04/2027,10:05,T-4471,Love's 312,TX,ULSD,100,4.00,400.00,20.00,380.00",
        "01/06/2027,07:40,T-4471,Pilot 88,OK,DEF,5,3.50,17.50,0,17.50",
        "01/09/2027,15:30,T-4471,TA 201,AR,ULSD,120,3.90,468.00,24.00,444.00",
        "01/07/2027,12:00,T-4471,Pilot 88,OK,ULSD,50,4.00,200.00,10.00,190.00", // between the trips
        "02/30/2027,09:00,T-4471,Pilot 88,OK,ULSD,50,4.00,200.00,10.00,190.00", // no such day
    };
    const QStringList numbers{"27010", "27010", "27011", "27011", "27011"};
    // The extra column has to be put first in three places: the field list here, the start of each
    // row, and the header line. Missing one of them would shift the other columns.
    if (tripColumn)
        fields.prepend(Field::TripNumber);
    for (int i = 0; i < purchases.size(); ++i)
        csv +=
            (tripColumn ? numbers.at(i) + QLatin1Char(',') : QString()) + purchases.at(i) + QLatin1Char('\n');
    if (tripColumn)
        csv.prepend(QStringLiteral("Trip #,"));
    QList<ImportRow> rows = rowsWith(Kind::FuelPurchases, fields, csv);
    QCOMPARE(rows.at(0).location, QStringLiteral("Love's 312, TX"));
    QCOMPARE(rows.at(0).truck, QStringLiteral("T-4471"));

    DryRunResult preview;
    QVERIFY2(dryRun(trips, Kind::FuelPurchases, rows, preview, error), qPrintable(error));
    // Of five purchases one has an impossible date and is refused in both cases; a trip number
    // does not rescue it. Without the trip column another one lies between the trips and waits,
    // which leaves three.
    QCOMPARE(preview.newRows, tripColumn ? 4 : 3);
    QCOMPARE(preview.refused, 1);
    QCOMPARE(preview.checks.at(4).verdict, Verdict::Refused);
    QCOMPARE(preview.waiting, tripColumn ? 0 : 1);
    if (!tripColumn) {
        // one click: the trip it was bought for, offered among the nearest
        const RowCheck& waiting = preview.checks.at(3);
        QCOMPARE(waiting.verdict, Verdict::ChooseTrip);
        QCOMPARE(waiting.choices.size(), 2);
        // The trip before the purchase is listed first and the one after it second, so this is
        // trip 27011. The id is copied into the row before the next dry run, which fills preview
        // again and may leave the reference to its old entry dangling.
        rows[3].chosenTripId = waiting.choices.at(1).tripId;
        QVERIFY2(dryRun(trips, Kind::FuelPurchases, rows, preview, error), qPrintable(error));
        // Four and not seven: a result passed in again is filled afresh and does not add up. The
        // same holds for the import result below, which still had two added trips in it.
        QCOMPARE(preview.newRows, 4);
    }
    // apply gets the rows and not the preview, so the chosen trip takes effect because it was set
    // on the row. The refused purchase is left out once more.
    QVERIFY2(apply(trips, Kind::FuelPurchases, rows, options, result, error), qPrintable(error));
    QCOMPARE(result.added, 4);
    QCOMPARE(result.tripsUpdated, 2);
    // Reads the total of each trip next to the two parts it should be made of, the nets of its
    // purchases and its tolls. COALESCE turns the sum over no rows into 0 instead of null.
    const QList<QVariantList> costs = Fixture::rows(
        trips,
        QStringLiteral("SELECT t.trip_no, t.total_cost, (SELECT COALESCE(SUM(cost - discount), 0) FROM "
                       "trip_detail_items f WHERE f.trip_id = t.id), (SELECT COALESCE(SUM(amount), 0) FROM "
                       "trip_cost_items c WHERE c.trip_id = t.id AND c.name = 'Tolls') FROM trips t ORDER BY "
                       "t.id"));
    // Trip 27010 has nets of 380 + 17.50 = 397.50, and 35 tolls bring it to 432.50. Trip 27011 has
    // 444 + 190 = 634 and no tolls. Both ways of placing the purchases must end at these same
    // figures.
    QCOMPARE(costs, (QList<QVariantList>{{"27010", 432.5, 397.5, 35.0}, {"27011", 634.0, 634.0, 0.0}}));
}

#include "tst_csvimportrepository.moc"
