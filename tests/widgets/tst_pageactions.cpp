#include "widgets/PageActions.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A page with a button inside a group, a list and a text field beside it.
struct SmallPage
{
    QWidget page;
    QWidget* group = new QWidget(&page);
    QPushButton* button = new QPushButton(QStringLiteral("Delete Row"), group);
    QTableWidget* list = new QTableWidget(2, 1, &page);
    QLineEdit* edit = new QLineEdit(&page);
    PageActions actions{&page};

    SmallPage()
    {
        auto* layout = new QVBoxLayout(&page);
        layout->addWidget(group);
        layout->addWidget(list);
        layout->addWidget(edit);
        new QVBoxLayout(group);
        group->layout()->addWidget(button);
    }
};

} // namespace

class TestPageActions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void anActionFollowsItsButton_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("as built") << "none" << true << true;
        QTest::newRow("button disabled") << "disable button" << true << false;
        QTest::newRow("its group disabled") << "disable group" << true << false;
        QTest::newRow("disabled, then enabled again") << "toggle button" << true << true;
        QTest::newRow("button hidden") << "hide button" << false << false;
        QTest::newRow("its group hidden") << "hide group" << false << false;
    }

    void anActionFollowsItsButton()
    {
        QFETCH(QString, change);
        QFETCH(bool, present);
        QFETCH(bool, enabled);
        SmallPage page;
        QAction* own = page.actions.addForButton(PageAction::Delete, page.button);
        QCOMPARE(own->text(), page.button->text());
        QVERIFY(!page.actions.action(PageAction::Save));

        if (change == QLatin1String("disable button"))
            page.button->setEnabled(false);
        else if (change == QLatin1String("disable group"))
            page.group->setEnabled(false);
        else if (change == QLatin1String("toggle button")) {
            page.button->setEnabled(false);
            page.button->setEnabled(true);
        } else if (change == QLatin1String("hide button"))
            page.button->hide();
        else if (change == QLatin1String("hide group"))
            page.group->hide();

        QCOMPARE(page.actions.action(PageAction::Delete) != nullptr, present);
        if (!present)
            return;
        QCOMPARE(own->isEnabled(), enabled);
        QSignalSpy clicked(page.button, &QPushButton::clicked);
        own->trigger();
        QCOMPARE(clicked.count(), enabled ? 1 : 0);
    }

    void theDeleteKeyActsOnlyOnItsList()
    {
        SmallPage page;
        page.actions.addForButton(PageAction::Delete, page.button);
        page.actions.deleteFromList(page.list);
        page.page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page.page));
        QSignalSpy clicked(page.button, &QPushButton::clicked);

        page.edit->setFocus();
        QTest::keyClick(page.edit, Qt::Key_Delete);
        QCOMPARE(clicked.count(), 0);

        page.list->setFocus();
        QTest::keyClick(page.list, Qt::Key_Delete);
        QCOMPARE(clicked.count(), 1);

        // a button that cannot delete now makes the key do nothing
        page.button->setEnabled(false);
        QTest::keyClick(page.list, Qt::Key_Delete);
        QCOMPARE(clicked.count(), 1);
    }
};

QTEST_MAIN(TestPageActions)
#include "tst_pageactions.moc"
