/*
 * Fills databases with demo trips, runs the desktop window on them under several default locales,
 * and checks by regular expression that money and dates come out in one form. fillDemo writes the
 * data, shownTexts and plainOf turn widgets and print content into strings, and strayForms returns
 * the strings that break the form. The default locale has to be set before the window is built,
 * and the test's own database connections end before the window starts in the same folder. A
 * second test takes the print content under a dark palette and samples the chart's pixels.
 */
#include "app/PagePrinting.h"
#include "app/QuillmereDesk.h"
#include "common/AppSettings.h"
#include "common/PrintableReport.h"
#include "demo/DemoData.h"
#include "reports/ReportsPage.h"
#include "settlements/ViewPayweekPage.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabases.h"
#include "support/ThemePalettes.h"
#include "totals/PayTotalsPage.h"
#include "trips/TripsPage.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

namespace {

// Every text a page shows: labels, fields, summaries and every cell of its tables.
QStringList shownTexts(QWidget* page)
{
    QStringList texts;
    for (const QLabel* label : page->findChildren<QLabel*>())
        texts << label->text();
    for (const QLineEdit* edit : page->findChildren<QLineEdit*>())
        texts << edit->text();
    for (const QTextEdit* edit : page->findChildren<QTextEdit*>())
        texts << edit->toPlainText();
    for (const QPlainTextEdit* edit : page->findChildren<QPlainTextEdit*>())
        texts << edit->toPlainText();
    // Item views are read through their model, so rows scrolled out of sight count too; data()
    // without a role gives the display text.
    for (const QAbstractItemView* view : page->findChildren<QAbstractItemView*>()) {
        const QAbstractItemModel* model = view->model();
        if (!model)
            continue;
        for (int r = 0; r < model->rowCount(); ++r)
            for (int c = 0; c < model->columnCount(); ++c)
                texts << model->index(r, c).data().toString();
    }
    return texts;
}

QString plainOf(const PrintableReport::Content& content)
{
    QTextDocument doc;
    PrintableReport::fillDocument(doc, content);
    return doc.toPlainText();
}

// The texts that break the one form: "$-12.50", "$389965.28", "$2.424,68", "2.424,68", "05.01.2024".
QStringList strayForms(const QStringList& texts)
{
    // Captures the dollar sign with the whole run of minus signs, digits, points and commas behind
    // it, so "$-12.50" is found in one piece and then fails oneForm, which wants a digit right
    // after the sign.
    static const QRegularExpression amount(QStringLiteral("\\$\\s*[-\\d.,]+"));
    // One to three digits, groups of three after commas, then two or four decimals: "$2,424.68"
    // and "$0.5125" pass, while "$389965.28" fails because its fourth digit comes without a comma.
    static const QRegularExpression oneForm(QStringLiteral("^\\$\\d{1,3}(,\\d{3})*\\.\\d{2}(\\d\\d)?$"));
    // "424,68" matches; "2,424" does not, because a third digit follows the comma.
    static const QRegularExpression decimalComma(QStringLiteral("\\d,\\d{1,2}(?!\\d)"));
    static const QRegularExpression dottedDate(QStringLiteral("\\b\\d{1,2}\\.\\d{1,2}\\.\\d{2,4}\\b"));
    QStringList stray;
    for (const QString& text : texts) {
        for (const QRegularExpressionMatch& m : amount.globalMatch(text)) {
            QString found = m.captured();
            while (found.endsWith(QLatin1Char('.')) || found.endsWith(QLatin1Char(',')))
                found.chop(1); // the end of a sentence or a list
            if (!oneForm.match(found).hasMatch())
                stray << found + QStringLiteral("  in  ") + text.left(120);
        }
        // These two look at the whole text, so "2.424,68" is caught without a dollar sign; with
        // one, the same text is listed twice.
        if (decimalComma.match(text).hasMatch() || dottedDate.match(text).hasMatch())
            stray << text.left(120);
    }
    return stray;
}

// Locations are skipped when the trips fail. A fill that reports success but wrote no trips also
// returns false, since there would be no money to check.
bool fillDemo(TestDatabases& files)
{
    DemoData::Options options;
    options.lastYear = 2025;
    DemoData::Counts counts;
    QString error;
    const bool filled = DemoData::fillTrips(files.trips(), options, counts, error) &&
                        DemoData::fillLocations(files.locations(), counts, error);
    if (!filled)
        qWarning("%s", qPrintable(error));
    return filled && counts.trips > 0;
}

} // namespace

class TestMoneyForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { AppSettings::saveUiScalePercent(100); }
    // The default locale belongs to the whole process; without the reset the last row's locale
    // would carry over into the next test.
    void cleanup() { QLocale::setDefault(QLocale::system()); }

    // the locale a German desktop gives (the test also runs with LANG=de_DE.UTF-8), and the C locale
    void everyPageShowsOneForm_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("the desktop's locale") << QLocale::system();
        QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany);
        QTest::newRow("C") << QLocale::c();
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates);
    }
    void everyPageShowsOneForm()
    {
        QFETCH(QLocale, locale);
        // A default-constructed QLocale copies the default in force at that moment, so this comes
        // before the window is built.
        QLocale::setDefault(locale);
        TestDatabases files;
        QVERIFY(fillDemo(files));
        files.closeConnections();
        WorkingDirectory cwd(files.dir());
        ScriptedPrompts prompts;
        QuillmereDesk window;
        window.resize(1400, 950);
        window.show();

        int amounts = 0;
        QStringList stray;
        for (int row = 0; row < window.navigationList()->count(); ++row) {
            window.navigationList()->setCurrentRow(row);
            QWidget* page = window.pageStack()->currentWidget();
            if (page == window.tripsPage()) {
                // a trip opened in the form shows its figures in the fields and the details too
                auto* list = page->findChild<QTableView*>(QStringLiteral("tripsTable"));
                QVERIFY(list && list->model()->rowCount() > 0);
                list->selectRow(0);
            }
            QCoreApplication::processEvents();
            const QStringList texts = shownTexts(page);
            // Counts the texts that hold a dollar sign, so a cell with two amounts adds one; the
            // printed pages below are counted by sign.
            amounts += int(texts.filter(QStringLiteral("$")).size());
            for (const QString& found : strayForms(texts))
                stray << window.navigationList()->item(row)->text() + QStringLiteral(": ") + found;
        }
        for (const ReportChart::HoverTarget& target : window.reportsPage()->hoverTargets())
            stray << strayForms({target.text});

        // and on paper
        PrintableReport::Content content;
        QString why;
        QVERIFY2(PagePrinting::payweekContent(*window.viewPayweekPage(), content, why), qPrintable(why));
        const QString payweek = plainOf(content);
        QVERIFY2(PagePrinting::totalsContent(*window.payTotalsPage(), window.reportsPage(), content, why),
                 qPrintable(why));
        const QString totals = plainOf(content);
        stray << strayForms({payweek, totals});
        amounts += int(payweek.count(QLatin1Char('$')) + totals.count(QLatin1Char('$')));

        QVERIFY2(stray.isEmpty(), qPrintable(stray.mid(0, 12).join(QLatin1Char('\n'))));
        // the pages did show money: a page left empty would pass for want of figures
        QVERIFY2(amounts > 200, qPrintable(QString::number(amounts)));
        QVERIFY2(prompts.prompts().isEmpty(), qPrintable(prompts.describe()));
    }

    // what goes to paper from a window on a dark theme: the chart white with dark ink
    void printOfADarkThemeIsOnWhitePaper()
    {
        ThemePalettes::AppPaletteScope theme(ThemePalettes::dark());
        TestDatabases files;
        QVERIFY(fillDemo(files));
        files.closeConnections();
        WorkingDirectory cwd(files.dir());
        ScriptedPrompts prompts;
        QuillmereDesk window;
        window.show();
        // The rows are fixed positions in the navigation list: a page inserted ahead of them
        // shifts both numbers.
        for (const int row : {5, 6}) { // Totals, then Reports with its chart
            window.navigationList()->setCurrentRow(row);
            QCoreApplication::processEvents();
        }
        PrintableReport::Content content;
        QString why;
        QVERIFY2(PagePrinting::totalsContent(*window.payTotalsPage(), window.reportsPage(), content, why),
                 qPrintable(why));
        QVERIFY(!content.chart.isNull());
        QCOMPARE(content.chart.pixelColor(2, 2), QColor(Qt::white));
        // Starts at the highest lightness and takes the minimum over every third pixel in both
        // directions. A chart without ink would leave it at 255; a result under 60 means something
        // dark was drawn.
        int darkest = 255;
        for (int y = 0; y < content.chart.height(); y += 3)
            for (int x = 0; x < content.chart.width(); x += 3)
                darkest = std::min(darkest, content.chart.pixelColor(x, y).lightness());
        QVERIFY(darkest < 60);
        // and the table headers of the print are paper's grey, not the theme's dark buttons
        const QString html = PrintableReport::toHtml(content);
        QVERIFY(html.contains(QStringLiteral("bgcolor=\"#e8e8e8\"")));
    }
};

QTEST_MAIN(TestMoneyForm)
#include "tst_moneyform.moc"
