#include "widgets/StillFrameGroupBox.h"

#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

namespace {

// The largest difference of any colour channel between two pictures of one size; -1 when the sizes
// differ. Drawing the frame into a picture first and then onto the box may round a shade by one.
int largestDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return -1;
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    int largest = 0;
    for (int y = 0; y < left.height(); ++y)
        for (int x = 0; x < left.width(); ++x) {
            const QRgb p = left.pixel(x, y);
            const QRgb q = right.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

// A box of each kind with a field in it, side by side as the Trips page has them.
struct Boxes
{
    StillFrameGroupBox still{QStringLiteral("Trip Form")};
    QGroupBox plain{QStringLiteral("Trip Form")};

    Boxes()
    {
        for (QGroupBox* box : {static_cast<QGroupBox*>(&still), &plain}) {
            auto* layout = new QVBoxLayout(box);
            auto* field = new QLineEdit(QStringLiteral("3169229"), box);
            field->setFocusPolicy(Qt::NoFocus); // no blinking cursor in one of the two
            layout->addWidget(field);
            box->resize(300, 120);
            box->show();
        }
        QCoreApplication::processEvents();
    }
    void both(const std::function<void(QGroupBox*)>& change)
    {
        change(&still);
        change(&plain);
        QCoreApplication::processEvents();
    }
    int difference() { return largestDifference(still.grab().toImage(), plain.grab().toImage()); }
};

} // namespace

class TestStillFrameGroupBox : public QObject
{
    Q_OBJECT

private slots:
    // the frame it keeps is drawn again whenever the box would look otherwise
    void looksAsAGroupBoxAfterEveryChange_data()
    {
        QTest::addColumn<std::function<void(QGroupBox*)>>("change");
        using Change = std::function<void(QGroupBox*)>;
        QTest::newRow("as made") << Change([](QGroupBox*) {});
        QTest::newRow("new title") << Change([](QGroupBox* box) { box->setTitle(QStringLiteral("Stops")); });
        QTest::newRow("larger") << Change([](QGroupBox* box) { box->resize(420, 200); });
        QTest::newRow("smaller") << Change([](QGroupBox* box) { box->resize(180, 90); });
        QTest::newRow("disabled") << Change([](QGroupBox* box) { box->setEnabled(false); });
        QTest::newRow("larger font") << Change([](QGroupBox* box) {
            QFont font = box->font();
            font.setPointSize(font.pointSize() * 2);
            box->setFont(font);
        });
        QTest::newRow("other colours") << Change([](QGroupBox* box) {
            QPalette palette = box->palette();
            palette.setColor(QPalette::Window, Qt::darkCyan);
            palette.setColor(QPalette::WindowText, Qt::yellow);
            box->setPalette(palette);
        });
        QTest::newRow("right to left")
            << Change([](QGroupBox* box) { box->setLayoutDirection(Qt::RightToLeft); });
        QTest::newRow("flat") << Change([](QGroupBox* box) { box->setFlat(true); });
        QTest::newRow("title on the right")
            << Change([](QGroupBox* box) { box->setAlignment(Qt::AlignRight); });
        QTest::newRow("checkable") << Change([](QGroupBox* box) { box->setCheckable(true); });
    }

    void looksAsAGroupBoxAfterEveryChange()
    {
        QFETCH(std::function<void(QGroupBox*)>, change);
        Boxes boxes;
        QVERIFY(boxes.difference() >= 0); // drawn once before the change
        boxes.both(change);
        const int difference = boxes.difference();
        QVERIFY2(difference >= 0 && difference <= 1, qPrintable(QString::number(difference)));
    }
};

QTEST_MAIN(TestStillFrameGroupBox)
#include "tst_stillframegroupbox.moc"
