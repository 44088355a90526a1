/*
 * Imports a generated settlement once, then offers the same settlement again in a different file
 * and checks that the dry run and the real import both refuse it. The source PDF and its known
 * contents are made once in initTestCase and shared by the data rows, while every row gets fresh
 * databases, so it starts from a first import that has to succeed. A PDF goes through extraction
 * and parsing before it reaches the import. The final row count shows whether a refused attempt
 * still wrote something.
 */
#include "pdfimport/ImportRepository.h"
#include "statements/PdfTextExtractor.h"
#include "statements/SettlementParser.h"
#include "support/PdfTestSupport.h"
#include "support/StatementCorpus.h"
#include "support/TestDatabases.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTest>

// The same statement comes back in other forms: as a scan of the paper, under another file name, or as
// a new download whose bytes differ. After one import every such form is refused, whatever its file.
class TestSameStatement : public QObject
{
    Q_OBJECT

private:
    PdfTestSupport::ToolsFolder m_tools;
    QTemporaryDir m_folder;
    QString m_text;
    StatementCorpus::Truth m_truth;

    // A failed extraction is recorded as a test failure with its file name, but qFail does not
    // leave the function, so the parser still runs on that result.
    SettlementParseResult read(const QString& pdf)
    {
        const PdfExtractionResult extraction = PdfTextExtractor::extract(pdf);
        if (!extraction.ok)
            QTest::qFail(qPrintable(pdf + QStringLiteral(": ") + extraction.errorText), __FILE__, __LINE__);
        return SettlementParser::parseStatement(pdf, extraction);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_tools.linkRealTools());
        m_text = QDir(m_folder.path()).filePath(QStringLiteral("statement.pdf"));
        QString error;
        m_truth = StatementCorpus::writeTextPdf(QStringLiteral("three-pages"), m_text, &error);
        QVERIFY2(!m_truth.layout.isEmpty(), qPrintable(error));
    }

    void everyFormIsRefusedAfterTheFirstApply_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("the scan of the paper") << "scan";
        QTest::newRow("a renamed copy") << "renamed";
        QTest::newRow("made again by another producer") << "redrawn";
    }
    void everyFormIsRefusedAfterTheFirstApply()
    {
        QFETCH(QString, form);
        TestDatabases files;
        QSet<QString> trips;
        // A trip number may come back on several statement rows; the set lets the trip be inserted
        // once, under the statement's payweek.
        for (const StatementCorpus::TruthRow& row : m_truth.rows)
            if (!trips.contains(row.trip)) {
                trips.insert(row.trip);
                Fixture::insertTrip(files.trips(), row.trip, m_truth.payweek);
            }
        // The import is handed a path rather than a connection, so the fixture lets go of its own
        // connections first.
        files.closeConnections();

        const SettlementParseResult first = read(m_text);
        QCOMPARE(first.rows.size(), m_truth.rows.size());
        const ImportResult applied = ImportRepository::apply(first, files.tripsPath());
        QVERIFY2(applied.ok, qPrintable(applied.message));
        QCOMPARE(applied.fuelDetailRows, int(m_truth.rows.size()));

        QString other = QDir(m_folder.path()).filePath(form + QStringLiteral(".pdf"));
        QString error;
        if (form == QLatin1String("scan")) {
            QVERIFY2(StatementCorpus::writeScanPdf(PdfTestSupport::realTool(QStringLiteral("pdftoppm")),
                                                   m_text, other,
                                                   StatementCorpus::scanStyle(m_truth.layout, 300), &error),
                     qPrintable(error));
        } else if (form == QLatin1String("renamed")) {
            // QFile::copy refuses to overwrite, so a leftover target has to go first; that there
            // is normally none is why the result is ignored.
            QFile::remove(other);
            QVERIFY(QFile::copy(m_text, other));
        } else {
            // made again by another PDF producer: other bytes, another content hash, the same text
            const QString cairo = PdfTestSupport::realTool(QStringLiteral("pdftocairo"));
            QVERIFY(!cairo.isEmpty());
            QCOMPARE(QProcess::execute(cairo, {QStringLiteral("-pdf"), m_text, other}), 0);
            QFile a(m_text);
            QFile b(other);
            QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
            QVERIFY(a.readAll() != b.readAll());
        }
        const SettlementParseResult again = read(other);
        // Without rows the refusals below could come from an unreadable file instead of from a
        // recognised statement.
        QVERIFY(!again.rows.isEmpty());
        const ImportResult dry = ImportRepository::dryRun(again, files.tripsPath());
        QVERIFY2(!dry.ok, qPrintable(dry.message));
        const ImportResult second = ImportRepository::apply(again, files.tripsPath());
        QVERIFY2(!second.ok, qPrintable(second.message));
        // The first import stored one detail row per statement row, so a second one that got
        // through even partly would raise this count.
        QCOMPARE(
            Fixture::scalar(files.trips(), QStringLiteral("SELECT COUNT(*) FROM trip_detail_items")).toInt(),
            int(m_truth.rows.size()));
    }
};

QTEST_MAIN(TestSameStatement)
#include "tst_samestatement.moc"
