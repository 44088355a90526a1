#include <QTest>
class TestCsvImportPage : public QObject { Q_OBJECT };
QTEST_MAIN(TestCsvImportPage)
#include "tst_csvimportpage.moc"
