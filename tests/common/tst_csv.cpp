/*
 * Checks the CSV reader and writer against each other and against fixed texts. Reading covers
 * UTF-8 validation, separator detection and quoting; writing covers turning shown figures into
 * plain decimals, defusing formula starts and exporting a table model with chosen rows, columns
 * and headers. The round-trip and chunk tests join both halves: a model goes to a file in a
 * temporary folder and is read back. Most of the checks are tables of rows, so a new case is
 * usually one more newRow line.
 */
#include "common/CsvReader.h"
#include "common/CsvWriter.h"

#include <QStandardItemModel>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>

// Qt Test calls the slot with the _data suffix first and then runs its partner once for each row,
// where QFETCH picks up the columns by name. A column name and the variable fetched from it must
// therefore match exactly.
class TestCsv : public QObject
{
    Q_OBJECT
private slots:
    void readsRfcExamples_data();
    void readsRfcExamples();
    void rejectsBrokenQuoting_data();
    void rejectsBrokenQuoting();
    void shownFiguresBecomePlainDecimals_data();
    void shownFiguresBecomePlainDecimals();
    void roundTripKeepsAwkwardNames();
    void rawRoleWinsOverShownText();
    void formulaStartsAreNeutralized_data();
    void formulaStartsAreNeutralized();
    void failedWriteKeepsEarlierFile();
    void modelLeavesWholeAcrossChunks_data();
    void modelLeavesWholeAcrossChunks();
    void otherSeparatorsQuoteTheSameWay_data();
    void otherSeparatorsQuoteTheSameWay();
    void detectsTheSeparator_data();
    void detectsTheSeparator();
    void findsTheFirstByteThatIsNotUtf8_data();
    void findsTheFirstByteThatIsNotUtf8();
};

using Rows = QList<QStringList>;

// The offset is that of the first byte of the bad sequence, counted from 0, and -1 means the bytes
// are valid. Lines count from 1; the 0 in the valid rows is a filler that is not compared.
void TestCsv::findsTheFirstByteThatIsNotUtf8_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("line");
    QTest::newRow("plain ASCII") << QByteArray("a,b\nc,d\n") << -1 << 0;
    QTest::newRow("two, three and four bytes")
        << QByteArray("\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x9A\x9A") << -1 << 0;
    // The literal is split because a hex escape takes every hex digit that follows: written in one
    // piece, the letter a would become part of the last escape.
    QTest::newRow("a byte order mark") << QByteArray("\xEF\xBB\xBF"
                                                     "a")
                                       << -1 << 0;
    QTest::newRow("Windows-1252 on line 2") << QByteArray("a\nCaf\xE9\n") << 5 << 2;
    QTest::newRow("a lone continuation byte") << QByteArray("ab\x80") << 2 << 1;
    QTest::newRow("an overlong slash") << QByteArray("\xC0\xAF") << 0 << 1;
    // The lead byte at offset 1 is reported, not the 80 after it that makes the form overlong.
    QTest::newRow("an overlong three-byte form") << QByteArray("x\xE0\x80\xAF") << 1 << 1;
    QTest::newRow("a surrogate") << QByteArray("\n\n\xED\xA0\x80") << 2 << 3;
    QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << 0 << 1;
    // An unfinished sequence counts as invalid from its lead byte, here offset 2, although both of
    // its bytes could begin a valid character.
    QTest::newRow("cut off at the end") << QByteArray("ok\xE2\x82") << 2 << 1;
    QTest::newRow("a lead byte before ASCII") << QByteArray("\xC3"
                                                            "a")
                                              << 0 << 1;
}

void TestCsv::findsTheFirstByteThatIsNotUtf8()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, offset);
    QFETCH(int, line);
    QCOMPARE(int(CsvReader::firstInvalidUtf8(bytes)), offset);
    if (offset >= 0)
        QCOMPARE(CsvReader::lineOfOffset(bytes, offset), line);
    // the decoder agrees on which texts are UTF-8
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Stateless makes an unfinished sequence at the end an error instead of keeping it for a next
    // call. The decoding runs when the result is converted to QString, so this variable is needed
    // for hasError() even though its text is not used.
    const QString text = decoder.decode(bytes);
    QCOMPARE(decoder.hasError(), offset >= 0);
}

void TestCsv::readsRfcExamples_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Rows>("expected");
    // the examples of RFC 4180 section 2
    QTest::newRow("records on separate lines") << QStringLiteral("aaa,bbb,ccc\r\nzzz,yyy,xxx\r\n")
                                               << Rows{{"aaa", "bbb", "ccc"}, {"zzz", "yyy", "xxx"}};
    QTest::newRow("last record without line break")
        << QStringLiteral("aaa,bbb,ccc\r\nzzz,yyy,xxx") << Rows{{"aaa", "bbb", "ccc"}, {"zzz", "yyy", "xxx"}};
    QTest::newRow("header line") << QStringLiteral("field_name,field_name,field_name\r\naaa,bbb,ccc\r\n")
                                 << Rows{{"field_name", "field_name", "field_name"}, {"aaa", "bbb", "ccc"}};
    QTest::newRow("quoted fields") << QStringLiteral("\"aaa\",\"bbb\",\"ccc\"\r\nzzz,yyy,xxx")
                                   << Rows{{"aaa", "bbb", "ccc"}, {"zzz", "yyy", "xxx"}};
    QTest::newRow("line break inside quotes") << QStringLiteral("\"aaa\",\"b\r\nbb\",\"ccc\"\r\nzzz,yyy,xxx")
                                              << Rows{{"aaa", "b\r\nbb", "ccc"}, {"zzz", "yyy", "xxx"}};
    QTest::newRow("doubled quote inside quotes")
        << QStringLiteral("\"aaa\",\"b\"\"bb\",\"ccc\"") << Rows{{"aaa", "b\"bb", "ccc"}};
    QTest::newRow("spaces are part of a field") << QStringLiteral(" a , b ") << Rows{{" a ", " b "}};
    // A separator always opens another field, so two commas make three empty fields and the comma
    // after x adds an empty last one. A quoted empty field reads the same as a bare one.
    QTest::newRow("empty fields and trailing comma")
        << QStringLiteral(",,\r\n\"\",x,") << Rows{{"", "", ""}, {"", "x", ""}};
    QTest::newRow("bare LF line ends") << QStringLiteral("a,b\nc,d\n") << Rows{{"a", "b"}, {"c", "d"}};
    QTest::newRow("byte order mark dropped") << QStringLiteral("\uFEFFa,b") << Rows{{"a", "b"}};
    // No text gives no records at all, rather than one record with an empty field.
    QTest::newRow("empty input has no records") << QString() << Rows{};
}

void TestCsv::readsRfcExamples()
{
    QFETCH(QString, text);
    QFETCH(Rows, expected);
    Rows rows;
    // Starts filled to show that a successful parse clears an error left from an earlier call.
    QString error = QStringLiteral("stale");
    QVERIFY2(CsvReader::parse(text, rows, error), qPrintable(error));
    QVERIFY(error.isEmpty());
    QCOMPARE(rows, expected);
}

void TestCsv::rejectsBrokenQuoting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    QTest::newRow("quote never closed") << QStringLiteral("a,b\r\n\"open,c\r\nd")
                                        << QStringLiteral("Line 2: a quoted field is never closed.");
    QTest::newRow("text after closing quote")
        << QStringLiteral("\"a\"b,c") << QStringLiteral("Line 1: text follows the closing quote of a field.");
}

void TestCsv::rejectsBrokenQuoting()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    // Starts filled: a failed parse must leave no rows behind, neither old ones nor those read
    // before the fault.
    Rows rows{{"stale"}};
    QString errorText;
    QVERIFY(!CsvReader::parse(text, rows, errorText));
    QCOMPARE(errorText, error);
    QVERIFY(rows.isEmpty());
}

// A text is rewritten when the whole of it is one figure; otherwise it comes back untouched.
// Currency sign, grouping commas and a unit such as /mi are dropped, while the digits stay as
// shown, so 1234.50 keeps its last zero.
void TestCsv::shownFiguresBecomePlainDecimals_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("written");
    QTest::newRow("grouped money") << "$1,234.50"
                                   << "1234.50";
    QTest::newRow("signed money") << "-$1,234.50"
                                  << "-1234.50";
    QTest::newRow("money with sign after $") << "$-12.50"
                                             << "-12.50";
    // Parentheses around an amount mean a negative one, so they turn into a minus sign.
    QTest::newRow("accounting negative") << "($12.30)"
                                         << "-12.30";
    QTest::newRow("per mile") << "$0.45/mi"
                              << "0.45";
    QTest::newRow("per hour") << "$25.10/hr"
                              << "25.10";
    QTest::newRow("grouped miles") << "12,345.6"
                                   << "12345.6";
    // The sign is dropped when the amount is zero.
    QTest::newRow("minus zero stays zero") << "-$0.00"
                                           << "0.00";
    // Leading zeros stay: a trip number is an identifier, and 123 would be a different one.
    QTest::newRow("bare trip number unchanged") << "00123"
                                                << "00123";
    QTest::newRow("plain decimal unchanged") << "17.25"
                                             << "17.25";
    QTest::newRow("date unchanged") << "01/05/2024"
                                    << "01/05/2024";
    QTest::newRow("range unchanged") << "$10.00 - $12.00"
                                     << "$10.00 - $12.00";
    // A comma counts as grouping when three digits follow it; with two, the text is not taken for
    // a figure.
    QTest::newRow("badly grouped unchanged") << "$1,23.00"
                                             << "$1,23.00";
    QTest::newRow("name with comma unchanged") << "Smith, J"
                                               << "Smith, J";
    QTest::newRow("two signs unchanged") << "-$-5.00"
                                         << "-$-5.00";
}

void TestCsv::shownFiguresBecomePlainDecimals()
{
    QFETCH(QString, shown);
    QFETCH(QString, written);
    QCOMPARE(CsvWriter::plainFigure(shown), written);
}

void TestCsv::roundTripKeepsAwkwardNames()
{
    const QStringList names{
        QStringLiteral("Acme, Inc."),         QStringLiteral("The \"Big\" Load"),
        QStringLiteral("Line one\nline two"), QStringLiteral("Crème brûlée – Zürich 東京 🚚"),
        QStringLiteral(" padded "),           QStringLiteral("=SUM(A1:A9)")};
    QStandardItemModel model(int(names.size()), 3);
    // The arrows are sort marks shown in the header; the export drops them together with the space
    // before them, as the header check below expects.
    model.setHorizontalHeaderLabels(
        {QStringLiteral("Name, full"), QStringLiteral("Payweek \u25B2"), QStringLiteral("Net \u2195")});
    for (int r = 0; r < names.size(); ++r) {
        model.setItem(r, 0, new QStandardItem(names.at(r)));
        model.setItem(r, 1, new QStandardItem(QStringLiteral("01/05/2024")));
        // The row number is padded to three digits to give a valid group: row 2 shows $1,002.50
        // and is written as 1002.50.
        model.setItem(r, 2, new QStandardItem(QStringLiteral("$1,%1.50").arg(r, 3, 10, QLatin1Char('0'))));
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    QString error;
    QVERIFY2(CsvWriter::writeModel(path, model, error), qPrintable(error));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    // The quote after "two" is the one that closes the field, and the line feed inside it has not
    // become a CRLF.
    QVERIFY(bytes.contains("Line one\nline two\"")); // a line break inside a name stays inside its field

    Rows rows;
    QVERIFY2(CsvReader::readFile(path, rows, error), qPrintable(error));
    QCOMPARE(rows.size(), names.size() + 1);
    // The extra parentheses keep the commas inside the braces from being split into separate macro
    // arguments. The first field also shows that the reader removed the byte order mark found
    // above.
    QCOMPARE(rows.at(0), (QStringList{"Name, full", "Payweek", "Net"}));
    for (int r = 0; r < names.size(); ++r) {
        // Row 5 holds the formula-like name, the one that does not return as it went in: the
        // apostrophe put before it is part of the file's text.
        const QString expectedName = r == 5 ? QStringLiteral("'=SUM(A1:A9)") : names.at(r);
        QCOMPARE(rows.at(r + 1), (QStringList{expectedName, "01/05/2024",
                                              QStringLiteral("1%1.50").arg(r, 3, 10, QLatin1Char('0'))}));
    }
}

// The first character decides, so the equals sign inside "Acme = Best" does no harm. A leading
// plus or minus is left alone if the whole text is a number, which -2+3+cmd is not.
void TestCsv::formulaStartsAreNeutralized_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    QTest::newRow("=") << "=HYPERLINK(\"http://x\")"
                       << "'=HYPERLINK(\"http://x\")";
    QTest::newRow("+") << "+cmd|' /C calc'!A0"
                       << "'+cmd|' /C calc'!A0";
    QTest::newRow("-") << "-2+3+cmd"
                       << "'-2+3+cmd";
    QTest::newRow("@") << "@SUM(A1:A9)"
                       << "'@SUM(A1:A9)";
    QTest::newRow("tab") << "\t=1+1"
                         << "'\t=1+1";
    QTest::newRow("carriage return") << "\r=1+1"
                                     << "'\r=1+1";
    // figures keep their sign: a credit is no formula
    QTest::newRow("negative figure") << "-12.30"
                                     << "-12.30";
    QTest::newRow("signed figure") << "+5"
                                   << "+5";
    QTest::newRow("plain name") << "Acme = Best"
                                << "Acme = Best";
}

void TestCsv::formulaStartsAreNeutralized()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    QCOMPARE(CsvWriter::neutralizeFormula(text), written);
    // and so does every export of a table: the name as a page shows it
    QStandardItemModel model(1, 1);
    model.setItem(0, 0, new QStandardItem(text));
    CsvWriter::ModelExport options;
    options.header = false;
    QCOMPARE(CsvWriter::rowsOf(model, options), (Rows{{written}}));
}

// The raw value is exported with its full precision, 1234.5678, where the page shows a rounded
// 1,234.57. A cell without data in that role falls back to its shown text, which is cleaned as a
// figure.
void TestCsv::rawRoleWinsOverShownText()
{
    const int rawRole = Qt::UserRole + 7;
    QStandardItemModel model(1, 3);
    auto* net = new QStandardItem(QStringLiteral("$1,234.57"));
    net->setData(1234.5678, rawRole);
    model.setItem(0, 0, net);
    auto* count = new QStandardItem(QStringLiteral("3 trips"));
    count->setData(3, rawRole);
    model.setItem(0, 1, count);
    model.setItem(0, 2, new QStandardItem(QStringLiteral("$9.00"))); // no raw value: the shown figure

    CsvWriter::ModelExport options;
    options.rawRole = rawRole;
    options.header = false;
    QCOMPARE(CsvWriter::rowsOf(model, options), (Rows{{"1234.5678", "3", "9.00"}}));
    // The list picks the columns and also sets their order; column 1 is left out.
    options.columns = QList<int>{2, 0};
    QCOMPARE(CsvWriter::rowsOf(model, options), (Rows{{"9.00", "1234.5678"}}));
    // An empty list means no rows, unlike the unset option above, which exports the whole model.
    options.rows = QList<int>{};
    QCOMPARE(CsvWriter::rowsOf(model, options), Rows{});
}

void TestCsv::failedWriteKeepsEarlierFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept.csv"));
    QString error;
    QVERIFY(CsvWriter::writeRows(path, {{"old"}}, error));
    // The folder does not exist and is not created for the write, so it fails and the reason
    // follows a fixed first line in error.
    QVERIFY(!CsvWriter::writeRows(dir.filePath(QStringLiteral("missing/folder/x.csv")), {{"new"}}, error));
    QVERIFY(error.startsWith(QStringLiteral("Could not write the file:\n")));
    Rows rows;
    QVERIFY(CsvReader::readFile(path, rows, error));
    QCOMPARE(rows, (Rows{{"old"}}));
}

// 511, 512 and 513 lie around a multiple of 512, and 1100 passes two of them, 512 and 1024. Such
// counts find a fault at a chunk's end only if they straddle it, so they depend on the chunk size
// the writer uses.
void TestCsv::modelLeavesWholeAcrossChunks_data()
{
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<bool>("everyOtherRow");
    for (const int rows : {0, 1, 511, 512, 513, 1100})
        QTest::addRow("%d rows", rows) << rows << false;
    QTest::newRow("every other of 1100 rows, columns picked") << 1100 << true;
}

// The model is written a chunk of rows at a time: no row lost or doubled where one chunk ends.
void TestCsv::modelLeavesWholeAcrossChunks()
{
    QFETCH(int, rowCount);
    QFETCH(bool, everyOtherRow);
    QStandardItemModel model(rowCount, 3);
    model.setHorizontalHeaderLabels({QStringLiteral("Trip"), QStringLiteral("Name"), QStringLiteral("Net")});
    for (int r = 0; r < rowCount; ++r) {
        model.setItem(r, 0, new QStandardItem(QString::number(r)));
        // Rows divisible by 3 get a name that must be defused, the others one that must be quoted,
        // so both kinds occur throughout the file.
        model.setItem(r, 1,
                      new QStandardItem(r % 3 ? QStringLiteral("Load, %1").arg(r) : QStringLiteral("=x")));
        model.setItem(r, 2, new QStandardItem(QStringLiteral("$1,%1.50").arg(r, 3, 10, QLatin1Char('0'))));
    }
    CsvWriter::ModelExport options;
    if (everyOtherRow) {
        QList<int> rows;
        // Runs from 1099 down to 1 in steps of 2, which gives 550 rows in reverse order and shows
        // that the order of the list is kept.
        for (int r = rowCount - 1; r >= 0; r -= 2)
            rows << r;
        options.rows = rows;
        options.columns = QList<int>{2, 0};
        // Names follow the order of the picked columns, not that of the model: the first belongs
        // to column 2.
        options.headerNames = QStringList{QStringLiteral("Net ($)"), QStringLiteral("Trip")};
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("model.csv"));
    QString error;
    QVERIFY2(CsvWriter::writeModel(path, model, error, options), qPrintable(error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The same rows built in memory in one piece are the measure; the file must match them byte
    // for byte, byte order mark and header included.
    QCOMPARE(bytes, CsvWriter::toCsv(CsvWriter::rowsOf(model, options)));
    Rows rows;
    QVERIFY2(CsvReader::readFile(path, rows, error), qPrintable(error));
    // One header plus the data: for 1100 rows, every other one makes (1100 + 1) / 2 = 550, so 551
    // records.
    QCOMPARE(rows.size(), 1 + (everyOtherRow ? (rowCount + 1) / 2 : rowCount));
    if (everyOtherRow)
        QCOMPARE(rows.first(), (QStringList{"Net ($)", "Trip"}));
    // With no rows the last record is the header, so there is nothing to compare. In the picked
    // export the last record is model row 1, and its trip number stands in the last column.
    if (rowCount > 0)
        QCOMPARE(everyOtherRow ? rows.last().last() : rows.last().first(),
                 everyOtherRow ? QStringLiteral("1") : QString::number(rowCount - 1));
}

void TestCsv::otherSeparatorsQuoteTheSameWay_data()
{
    QTest::addColumn<QString>("separator");
    QTest::newRow("semicolon") << QStringLiteral(";");
    QTest::newRow("tab") << QStringLiteral("\t");
}

void TestCsv::otherSeparatorsQuoteTheSameWay()
{
    QFETCH(QString, separator);
    const QChar d = separator.at(0);
    // With a semicolon this reads a;"b;, ""c"" then a line feed and d";e,f. The separator inside
    // quotes is text, and the comma in e,f is an ordinary character that needs no quotes.
    const QString text = QStringLiteral("a%1\"b%1, \"\"c\"\"\nd\"%1e,f\r\n").arg(d);
    Rows rows;
    QString error;
    QVERIFY2(CsvReader::parse(text, d, rows, error), qPrintable(error));
    QCOMPARE(rows, (Rows{{"a", QStringLiteral("b%1, \"c\"\nd").arg(d), "e,f"}}));
}

void TestCsv::detectsTheSeparator_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::newRow("comma") << QStringLiteral("a,b,c\n1,2,3\n") << QStringLiteral(",");
    // Semicolons occur twice on each line, while the commas number 0, 2 and 1, so the decimal
    // commas do not win.
    QTest::newRow("semicolon with decimal commas")
        << QStringLiteral("a;b;c\n1,5;2,5;3\n4;5,25;6\n") << QStringLiteral(";");
    // The comma stands inside quotes and does not count as a separator; each line has one tab.
    QTest::newRow("tab with commas in quotes")
        << QStringLiteral("a\tb\n\"x, y\"\t2\n") << QStringLiteral("\t");
    QTest::newRow("one column is comma") << QStringLiteral("name\nx\n") << QStringLiteral(",");
}

void TestCsv::detectsTheSeparator()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QCOMPARE(QString(CsvReader::detectDelimiter(text)), separator);
}

// A core application without a GUI is enough here: QStandardItemModel needs no window or screen.
QTEST_GUILESS_MAIN(TestCsv)
#include "tst_csv.moc"
