/*
 * Checks the way from a statement PDF to parsed fuel rows against known figures. The setup step
 * writes each layout as a text PDF, renders the scan variants from it, stores the truth as JSON
 * beside each PDF and extracts the text of them all. The tests then only read that shared map, so
 * the costly extraction runs once per document. One test judges the extracted text alone, one the
 * parser's result document by document, and one adds up the parsed rows over the whole corpus.
 */
#include "common/Money.h"
#include "statements/PdfTextExtractor.h"
#include "statements/SettlementParser.h"
#include "support/PdfTestSupport.h"
#include "support/StatementCorpus.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QMutex>
#include <QRegularExpression>
#include <QThreadPool>
#include <QtTest>

using namespace StatementCorpus;

namespace {

// "text" is the one variant that is not a scan. The others must keep the five characters "scan "
// in front of a number, because initTestCase cuts the number out by position.
const QStringList kVariants{QStringLiteral("text"), QStringLiteral("scan 200"), QStringLiteral("scan 300")};

// Gives "x" for the text variant of layout "x" and "x-scan200" for "scan 200". The PDF, the JSON
// truth and the text dump of one document share this base.
QString fileBase(const QString& layout, const QString& variant)
{
    return variant == QLatin1String("text") ? layout
                                            : layout + QStringLiteral("-") + QString(variant).remove(' ');
}

// One PDF of the corpus, its truth as read back from the truth file, and what the extractor made of it.
struct Document
{
    QString layout;
    QString variant;
    QString pdf;
    // Stays empty until initTestCase has read the JSON back; the extraction is filled later still,
    // by a pool thread.
    Truth truth;
    PdfExtractionResult extraction;
    qint64 extractMs = 0;
    bool isScan() const { return variant != QLatin1String("text"); }
};

// A write that takes fewer bytes than given counts as a failure, just like a file that can't be
// opened.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The figure stands in the text as a whole, not inside a longer number ("0.00" is not in "40.00").
bool standsIn(const QString& text, const QString& figure)
{
    // OCR may close the gap in "14.23 CR"
    const QString spaced =
        QRegularExpression::escape(figure).replace(QStringLiteral("\\ "), QStringLiteral(" ?"));
    // The signs in the lookbehind make a wrong sign count as a loss: "40.00" is found neither in
    // "-40.00" nor in "$40.00", so the truth has to list a figure with the signs it is printed
    // with. The lookahead rejects "40.001" for "40.00".
    const QRegularExpression pattern(QStringLiteral("(?<![\\w.,$-])") + spaced +
                                     QStringLiteral("(?![\\w.,])"));
    return pattern.match(text).hasMatch();
}

// Figures printed outside the rows come first, then those of each row. Duplicates stay in, so a
// figure listed twice weighs twice in the share found.
QStringList figuresOf(const Truth& truth)
{
    QStringList figures = truth.printed;
    for (const TruthRow& row : truth.rows)
        figures << row.printed;
    return figures;
}

// Turns a row into text so that truth and parsed rows compare as strings, with gallons at three
// decimals and money at two, instead of comparing doubles for equality. Both sides must be built
// here, or no row would match.
QString key(const QString& trip, const QString& kind, double gallons, double cost, double discount,
            double net)
{
    return QStringLiteral("%1 %2 %3 gal, cost %4, discount %5, net %6")
        .arg(trip, kind, formatFixed(gallons, 3), formatFixed(cost, 2), formatFixed(discount, 2),
             formatFixed(net, 2));
}

} // namespace

class TestStatementCorpus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void corpusHoldsItsFigures_data() { documentRows(); }
    void corpusHoldsItsFigures();
    void readersMatchTheTruth_data() { documentRows(); }
    void readersMatchTheTruth();
    void scansAreReadWellEnough();

private:
    // Result of matching one document's parsed rows against its truth. The count of right rows and
    // the size of the missing list always add up to rows, while extra parsed rows show up only in
    // the two wrong lists.
    struct Score
    {
        // Rows in the truth, not rows the parser returned.
        int rows = 0;
        int right = 0;
        // Counts every row with a suspect reason, the right ones included, so it can exceed the
        // size of wrongTinted.
        int tinted = 0;
        QStringList wrongUntinted;
        QStringList wrongTinted;
        QStringList missing;
    };
    void documentRows();
    Score score(const Document& document, SettlementParseResult* parsed = nullptr) const;

    PdfTestSupport::ToolsFolder m_tools;
    QString m_folder;
    // Filled in initTestCase and only read afterwards. Pool threads hold pointers to its values
    // during extraction, so nothing may be inserted or removed while they run.
    QMap<QString, Document> m_documents; // by "layout/variant"
    qint64 m_generateMs = 0;
    qint64 m_extractMs = 0;
};

void TestStatementCorpus::initTestCase()
{
    QVERIFY(m_tools.linkRealTools());
    const QString pdftoppm = PdfTestSupport::realTool(QStringLiteral("pdftoppm"));
    // the corpus stays in the build folder after the run, for a look at what was read
    m_folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("corpus"));
    // Clears what an earlier run left, so that no old PDF or text can pass for a new one.
    QDir(m_folder).removeRecursively();
    QVERIFY(QDir().mkpath(m_folder));

    QElapsedTimer clock;
    clock.start();
    QMap<QString, Truth> truths;
    // The text PDFs are all finished before any pool thread starts, since the scans are rendered
    // from them. An empty layout in the returned truth is the sign that writing failed.
    for (const QString& layout : layoutNames()) {
        QString error;
        const QString pdf = QDir(m_folder).filePath(fileBase(layout, "text") + ".pdf");
        const Truth truth = writeTextPdf(layout, pdf, &error);
        QVERIFY2(!truth.layout.isEmpty(), qPrintable(layout + ": " + error));
        truths.insert(layout, truth);
    }
    QStringList failures;
    QMutex mutex;
    // Declared after the list and the mutex, which its tasks use by reference. If a QVERIFY below
    // returns early, the pool is destroyed first and its destructor waits for the running tasks,
    // so they never touch dead locals.
    QThreadPool pool;
    pool.setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
    for (const QString& layout : layoutNames()) {
        for (const QString& variant : kVariants) {
            Document document;
            document.layout = layout;
            document.variant = variant;
            document.pdf = QDir(m_folder).filePath(fileBase(layout, variant) + ".pdf");
            const QString truthFile = QDir(m_folder).filePath(fileBase(layout, variant) + ".json");
            QVERIFY(writeFile(truthFile, truths.value(layout).toJson()));
            m_documents.insert(layout + '/' + variant, document);
            if (!document.isScan())
                continue;
            // "scan 200" without its first five characters is "200", which becomes the number 200.
            const ScanStyle style = scanStyle(layout, variant.mid(5).toInt());
            const QString textPdf = QDir(m_folder).filePath(layout + ".pdf");
            // The paths and the style are captured by value because they belong to this loop pass
            // and may be gone when the task runs. The rest is captured by reference and lives
            // until the pool is done.
            pool.start([&, textPdf, style, pdf = document.pdf] {
                QString error;
                if (!writeScanPdf(pdftoppm, textPdf, pdf, style, &error)) {
                    // Several tasks can fail at once, and appending to a QStringList from more
                    // than one thread needs the lock.
                    QMutexLocker lock(&mutex);
                    failures << error;
                }
            });
        }
    }
    // The scans must be complete on disk before extraction starts, and after this wait the
    // failures can be read without the lock.
    pool.waitForDone();
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
    m_generateMs = clock.elapsed();

    // the documents are read side by side, a few OCR processes each, so the whole corpus takes about
    // one core per page
    clock.restart();
    PdfTextExtractor::setOcrProcessCount(2);
    // With 8 hardware threads, 4 documents are read at once, and 2 OCR processes each make 8.
    pool.setMaxThreadCount(std::max(2, QThread::idealThreadCount() / 2));
    for (Document& document : m_documents) {
        QFile truthFile(QDir(m_folder).filePath(fileBase(document.layout, document.variant) + ".json"));
        QVERIFY(truthFile.open(QIODevice::ReadOnly));
        QString error;
        // The tests use the truth as parsed from disk, not the one in memory. Comparing the layout
        // also catches JSON that could not be read, since the names then differ.
        document.truth = Truth::fromJson(truthFile.readAll(), &error);
        QVERIFY2(document.truth.layout == document.layout, qPrintable(error));
        // The map is not changed until the pool is done, so the address stays valid. Each task
        // writes only to its own document, which is why no lock is needed here.
        Document* target = &document;
        pool.start([target] {
            QElapsedTimer own;
            own.start();
            target->extraction = PdfTextExtractor::extract(target->pdf);
            target->extractMs = own.elapsed();
        });
    }
    pool.waitForDone();
    // Only reset once no extraction is running any more.
    PdfTextExtractor::setOcrProcessCount(0);
    for (const Document& document : std::as_const(m_documents)) {
        const QString read = QDir(m_folder).filePath(fileBase(document.layout, document.variant) + ".txt");
        QVERIFY(writeFile(read, document.extraction.text.toUtf8()));
    }
    m_extractMs = clock.elapsed();
    qInfo("Corpus of %d layouts made in %lld ms and read in %lld ms.", int(layoutNames().size()),
          m_generateMs, m_extractMs);
}

// Repeats the reset for the case that a failed check made initTestCase return before its own; Qt
// Test calls this function even then.
void TestStatementCorpus::cleanupTestCase()
{
    PdfTextExtractor::setOcrProcessCount(0);
}

// Feeds both data-driven tests, one row per layout and variant. The column names must match the
// QFETCH variables, and joined with a slash the two values form the key of the document map.
void TestStatementCorpus::documentRows()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("variant");
    for (const QString& layout : layoutNames()) {
        for (const QString& variant : kVariants)
            QTest::newRow(qPrintable(layout + ", " + variant)) << layout << variant;
    }
}

// Without any reader: the text PDFs hold every figure of their truth as printed, the scans went through
// OCR and give back nearly all of them, so a reader that fails on the corpus fails on its own account.
void TestStatementCorpus::corpusHoldsItsFigures()
{
    QFETCH(QString, layout);
    QFETCH(QString, variant);
    const Document document = m_documents.value(layout + '/' + variant);
    const PdfExtractionResult& extraction = document.extraction;
    QVERIFY2(extraction.ok, qPrintable(extraction.errorText + '\n' + extraction.log.join('\n')));
    // Tied to the wording of the extractor's log: if that phrase changes, every scan fails the
    // next check. The comparison works both ways, so a text PDF that falls back to OCR fails as
    // well.
    const bool viaOcr = extraction.log.join('\n').contains(QStringLiteral("OCR fallback extracted"));
    QCOMPARE(viaOcr, document.isScan());
    QCOMPARE(int(extraction.pages.size()), document.truth.pages);

    // Column gaps shrink to one space, so that a figure such as "14.23 CR" is found however wide
    // its gap is. Line breaks stay, so a figure is not pieced together from two lines.
    const QString text = QString(extraction.text).replace(QRegularExpression(QStringLiteral("[ \\t]+")), " ");
    const QStringList figures = figuresOf(document.truth);
    QStringList lost;
    for (const QString& figure : figures) {
        if (!standsIn(text, figure))
            lost << figure;
    }
    if (!document.isScan()) {
        QVERIFY2(lost.isEmpty(), qPrintable("Not in the text: " + lost.join(", ") + "\n" + text));
        return;
    }
    // OCR garbles a figure now and then (a sign lost beside a rule, a speck read as a dot); most come through
    int intactRows = 0;
    // A row is whole when none of its printed figures is in the lost list. This count is only
    // reported; the check below uses the share of single figures.
    for (const TruthRow& row : document.truth.rows) {
        bool intact = true;
        for (const QString& figure : row.printed)
            intact = intact && !lost.contains(figure);
        intactRows += intact ? 1 : 0;
    }
    // With 5 of 50 figures lost this is 0.9. A truth without figures gives 0/0, a NaN, which fails
    // the comparison below instead of passing unnoticed.
    const double found = 1.0 - double(lost.size()) / double(figures.size());
    qInfo("%s: %d of %d figures and %d of %d rows whole in the OCR text%s%s",
          qPrintable(layout + ", " + variant), int(figures.size() - lost.size()), int(figures.size()),
          intactRows, int(document.truth.rows.size()), lost.isEmpty() ? "" : "; lost ",
          qPrintable(lost.join(", ")));
    QVERIFY2(
        found >= 0.8,
        qPrintable(QStringLiteral("Only %1% of the figures in the OCR text:\n").arg(found * 100) + text));
}

// Matches parsed rows to truth rows as whole keys, whatever their order. One wrong value makes a
// row wrong and also leaves its truth row in the missing list, so such a misreading appears twice
// in a report.
TestStatementCorpus::Score TestStatementCorpus::score(const Document& document,
                                                      SettlementParseResult* parsed) const
{
    const SettlementParseResult result = SettlementParser::parseStatement(document.pdf, document.extraction);
    Score score;
    score.rows = int(document.truth.rows.size());
    QStringList expected;
    for (const TruthRow& row : document.truth.rows)
        expected << key(row.trip, row.kind, row.gallons, row.cost, row.discount, row.net);
    for (const ReviewRow& row : result.rows) {
        const QString read =
            key(row.trip_no, row.description, row.gallons, row.cost, row.discount, row.amount);
        if (!row.suspectReason.isEmpty())
            ++score.tinted;
        // Takes out one equal entry only, so each truth row can be claimed once. If the truth has
        // a row once and the parser returns it twice, the first is right and the second wrong.
        if (expected.removeOne(read)) {
            ++score.right;
        } else if (row.suspectReason.isEmpty()) {
            score.wrongUntinted << read + " from \"" + row.source_line + "\"";
        } else {
            score.wrongTinted << read + " (" + row.suspectReason + ")";
        }
    }
    score.missing = expected;
    // Handed out for callers that also check payweek and truck; the totals test leaves the pointer
    // null.
    if (parsed)
        *parsed = result;
    return score;
}

// Each statement read as the review reads it: payweek and truck, every fuel row to the cent, nothing
// missing or extra on a text PDF, and no wrong row on a scan that is not tinted for a look.
void TestStatementCorpus::readersMatchTheTruth()
{
    QFETCH(QString, layout);
    QFETCH(QString, variant);
    const Document document = m_documents.value(layout + '/' + variant);
    QVERIFY(document.extraction.ok);
    SettlementParseResult parsed;
    const Score s = score(document, &parsed);
    // Built before the checks, so whichever fails first shows the full picture. The first arg()
    // call fills %1 to %9 in one pass and the second one the %10 that remains.
    const QString report =
        QStringLiteral("reader: %1\npayweek: %2 (truth %3), truck: %4 (truth %5)\nright: %6 of %7\n"
                       "wrong, not tinted: %8\nwrong, tinted: %9\nmissing: %10\n")
            .arg(parsed.readerUsed, parsed.payweek, document.truth.payweek, parsed.truckNumber,
                 document.truth.truck, QString::number(s.right), QString::number(s.rows),
                 s.wrongUntinted.join("; "), s.wrongTinted.join("; "))
            .arg(s.missing.join("; "));
    QVERIFY2(s.wrongUntinted.isEmpty(), qPrintable(report));
    // For scans, tinted wrong rows and missing rows are let through here; how many rows must still
    // be right is settled over the whole corpus in scansAreReadWellEnough. For text PDFs the two
    // wrong lists together rule out extra rows.
    if (!document.isScan())
        QVERIFY2(s.right == s.rows && s.wrongTinted.isEmpty() && s.missing.isEmpty(), qPrintable(report));
    QVERIFY2(parsed.payweek == document.truth.payweek, qPrintable(report));
    QVERIFY2(parsed.truckNumber == document.truth.truck, qPrintable(report));
}

// The whole corpus as one figure: every row of the text PDFs, at least 98% of the scans' rows, no wrong
// row anywhere left untinted.
void TestStatementCorpus::scansAreReadWellEnough()
{
    // One line of the printed table, for a single layout or for the total. Text and scan rows are
    // counted apart because their limits differ, while the tinted and untinted counts cover all
    // variants.
    struct Line
    {
        QString layout;
        int rows = 0;
        int textRight = 0;
        int scanRows = 0;
        int scanRight = 0;
        int tinted = 0;
        int untinted = 0;
    };
    // The "right/rows" pairs are joined first and then padded as one piece, so the columns line
    // up. The widths must equal those of the heading below; a negative width aligns to the left.
    auto format = [](const Line& line) -> QString {
        return QStringLiteral("%1 %2 %3 %4 %5 %6")
            .arg(line.layout, -16)
            .arg(line.rows, 5)
            .arg(QStringLiteral("%1/%2").arg(line.textRight).arg(line.rows), 8)
            .arg(QStringLiteral("%1/%2").arg(line.scanRight).arg(line.scanRows), 8)
            .arg(line.tinted, 7)
            .arg(line.untinted, 18);
    };
    QStringList table{QStringLiteral("%1 %2 %3 %4 %5 %6")
                          .arg("layout", -16)
                          .arg("rows", 5)
                          .arg("text", 8)
                          .arg("scans", 8)
                          .arg("tinted", 7)
                          .arg("wrong, not tinted", 18)};
    Line all{QStringLiteral("all")};
    for (const QString& layout : layoutNames()) {
        Line line{layout};
        for (const QString& variant : kVariants) {
            const Score s = score(m_documents.value(layout + '/' + variant));
            if (variant == QLatin1String("text")) {
                line.rows = s.rows;
                line.textRight = s.right;
            } else {
                // Added up, not assigned as for the text variant, because a layout has more than
                // one scan.
                line.scanRows += s.rows;
                line.scanRight += s.right;
            }
            line.tinted += s.tinted;
            line.untinted += int(s.wrongUntinted.size());
        }
        table << format(line);
        all.rows += line.rows;
        all.textRight += line.textRight;
        all.scanRows += line.scanRows;
        all.scanRight += line.scanRight;
        all.tinted += line.tinted;
        all.untinted += line.untinted;
    }
    table << format(all);
    // Printed ahead of the checks, so the table is there when one of them fails. Without noquote()
    // the line breaks would come out as escapes.
    qInfo().noquote() << "\n" + table.join('\n');
    QCOMPARE(all.textRight, all.rows);
    QCOMPARE(all.untinted, 0);
    // Whole-number form of the 98% limit, free of rounding: of 150 scanned rows, 147 right give
    // 14700 against 14700 and pass, while 146 give 14600 and fail.
    QVERIFY2(
        all.scanRight * 100 >= all.scanRows * 98,
        qPrintable(QStringLiteral("%1 of %2 scanned rows read right.").arg(all.scanRight).arg(all.scanRows)));
}

// The class with Q_OBJECT is declared in a .cpp file, so its moc output has to be included below
// for the meta-object code to be built.
QTEST_MAIN(TestStatementCorpus)
#include "tst_statementcorpus.moc"
