/*
 * Runs extractWithProgress on a real window and checks that its result equals that of a plain
 * PdfTextExtractor::extract, that the dialog's button ends a hanging tool, and that the window
 * ignores clicks while the extraction runs. Each test fills a ToolsFolder of its own and enters it
 * through WorkingDirectory before it extracts the PDF written by initTestCase. Since
 * extractWithProgress returns only when the extraction is over, the clicks during it come from a
 * QTimer.
 */
#include "statements/ExtractionProgress.h"
#include "support/PdfTestSupport.h"
#include "support/TestDatabases.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace PdfTestSupport;

class TestExtractionProgress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void completedExtractionIsUnchanged();
    void cancelButtonStopsAHangingTool();
    void windowTakesNoClicksBeforeTheDialogShows();

private:
    QTemporaryDir m_files;
    QString m_pdf;
};

void TestExtractionProgress::initTestCase()
{
    QVERIFY(m_files.isValid());
    m_pdf = QDir(m_files.path()).filePath(QStringLiteral("statement.pdf"));
    QVERIFY(writeTextPdf(m_pdf, {statementLines()}));
}

void TestExtractionProgress::completedExtractionIsUnchanged()
{
    ToolsFolder tools;
    QVERIFY(tools.linkRealTools());
    WorkingDirectory cwd(tools.path());
    QWidget window;
    window.show();
    const PdfExtractionResult plain = PdfTextExtractor::extract(m_pdf);
    const PdfExtractionResult shown = extractWithProgress(&window, m_pdf);
    QVERIFY(shown.ok);
    QCOMPARE(shown.text, plain.text);
    QCOMPARE(shown.pages, plain.pages);
    QCOMPARE(shown.log, plain.log);
    // The list may be empty if the dialog is already deleted; one that is still a child of the
    // window must at least be hidden.
    const auto dialogs = window.findChildren<QProgressDialog*>();
    for (const QProgressDialog* dialog : dialogs)
        QVERIFY(!dialog->isVisible());
}

void TestExtractionProgress::cancelButtonStopsAHangingTool()
{
    ToolsFolder tools;
    // exec puts sleep in the shell's place, so the process to stop is the sleep itself and not a
    // child of it.
    QVERIFY(tools.writeScript(QStringLiteral("poppler"), QStringLiteral("pdftotext"), "exec sleep 60"));
    WorkingDirectory cwd(tools.path());
    QWidget window;
    window.show();

    QString shownStep;
    QTimer poll;
    poll.setInterval(50);
    // Can fire during the extraction only if extractWithProgress keeps handling events. The label
    // is read before the click, because the click may close the dialog.
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* dialog = window.findChild<QProgressDialog*>(QStringLiteral("extractionProgressDialog"));
        if (!dialog || !dialog->isVisible())
            return;
        shownStep = dialog->labelText();
        if (auto* cancel = dialog->findChild<QPushButton*>())
            QTest::mouseClick(cancel, Qt::LeftButton);
        poll.stop();
    });
    poll.start();

    QElapsedTimer clock;
    clock.start();
    const PdfExtractionResult result = extractWithProgress(&window, m_pdf);
    QVERIFY2(clock.elapsed() < 20000, "the window stayed blocked until the tool's time-out");
    QCOMPARE(shownStep, QStringLiteral("Extracting text with pdftotext..."));
    QVERIFY(!result.ok);
    QCOMPARE(result.errorText, PdfTextExtractor::kCancelledText);
    QCOMPARE(result.log.last(), PdfTextExtractor::kCancelledText);
}

void TestExtractionProgress::windowTakesNoClicksBeforeTheDialogShows()
{
    ToolsFolder tools;
    QVERIFY(tools.writeScript(QStringLiteral("poppler"), QStringLiteral("pdftotext"), "exec sleep 60"));
    WorkingDirectory cwd(tools.path());
    QWidget window;
    auto* scan = new QPushButton(QStringLiteral("Scan"), &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    int scanClicks = 0;
    connect(scan, &QPushButton::clicked, this, [&] { ++scanClicks; });

    // a second click on the button that started the scan, before the dialog has come up
    bool clickedEarly = false;
    QTimer poll;
    poll.setInterval(50);
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* dialog = window.findChild<QProgressDialog*>(QStringLiteral("extractionProgressDialog"));
        // The first tick clicks Scan while no dialog is visible. A failing QVERIFY returns from
        // this lambda alone, so clickedEarly tells the test function whether the click was really
        // made. Later ticks wait for the dialog and cancel the sleeping tool.
        if (!clickedEarly) {
            QVERIFY(!dialog || !dialog->isVisible());
            QTest::mouseClick(scan, Qt::LeftButton);
            clickedEarly = true;
            return;
        }
        if (!dialog || !dialog->isVisible())
            return;
        if (auto* cancel = dialog->findChild<QPushButton*>())
            QTest::mouseClick(cancel, Qt::LeftButton);
        poll.stop();
    });
    poll.start();

    const PdfExtractionResult result = extractWithProgress(&window, m_pdf);
    QVERIFY(clickedEarly);
    QCOMPARE(scanClicks, 0);
    QCOMPARE(result.errorText, PdfTextExtractor::kCancelledText);
    // once the extraction is over the window answers again
    QTest::mouseClick(scan, Qt::LeftButton);
    // Exactly 1 also shows that the early click was dropped and not held back for delivery after
    // the extraction.
    QCOMPARE(scanClicks, 1);
}

QTEST_MAIN(TestExtractionProgress)
#include "tst_extractionprogress.moc"
