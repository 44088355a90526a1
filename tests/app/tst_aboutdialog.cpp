/*
 * Tests which licence text AboutDialog shows and how it closes. Each data row of licenseLookup
 * describes a set of files, which the test writes into a temporary folder tree before it builds
 * the dialog, since the dialog gets its two folders through the constructor. The second test
 * checks the fixed texts and the Close button.
 */
#include "app/AboutDialog.h"
#include "common/AppIdentity.h"
#include "support/TestDatabases.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

class TestAboutDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void licenseLookup_data()
    {
        QTest::addColumn<QStringList>("files"); // "folder/name=content"; folder app or work
        QTest::addColumn<QString>("expected");  // empty: the not-found text
        // An empty file must not end the search: the next file name in the same folder still gets
        // its turn.
        QTest::newRow("empty EULA, filled License beside the program")
            << QStringList{"app/EULA.txt=", "app/License.txt=Licence terms."} << "Licence terms.";
        QTest::newRow("blank lines around the text are trimmed")
            << QStringList{"app/EULA.txt=\n\n  Line one.\nLine two.\n\n\n"} << "Line one.\nLine two.";
        // The folder counts before the name: LICENSE.txt beside the program wins over EULA.txt in
        // the working folder.
        QTest::newRow("program folder before working folder")
            << QStringList{"app/LICENSE.txt=From app.", "work/EULA.txt=From work."} << "From app.";
        QTest::newRow("working folder") << QStringList{"work/License.txt=From work."} << "From work.";
        QTest::newRow("installer folder two levels up")
            << QStringList{"root/Installer/EULA.txt=Installer text."} << "Installer text.";
        // Files holding only white space count as missing, so the not-found text is expected.
        QTest::newRow("only blank files") << QStringList{"app/EULA.txt=  \n", "work/EULA.txt=\n"} << "";
        QTest::newRow("no licence anywhere") << QStringList{} << "";
    }
    void licenseLookup()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, expected);
        TestDatabases folder(false);
        // root/bin/app is the program folder, so root/Installer is "../../Installer" from it
        const QString appDir = folder.filePath(QStringLiteral("root/bin/app"));
        const QString workDir = folder.filePath(QStringLiteral("work"));
        QVERIFY(QDir().mkpath(appDir));
        QVERIFY(QDir().mkpath(workDir));
        for (const QString& entry : files) {
            // Splits at the first "=" only, so content may hold further ones; "app/EULA.txt="
            // gives empty content and therefore an empty file.
            const QString location = entry.section(QLatin1Char('='), 0, 0);
            const QString content = entry.section(QLatin1Char('='), 1);
            QString path = location;
            // The ^ limits the replacement to the leading folder name; "app/" also occurs further
            // inside the finished path.
            path.replace(QRegularExpression(QStringLiteral("^app/")), appDir + QLatin1Char('/'));
            path.replace(QRegularExpression(QStringLiteral("^work/")), workDir + QLatin1Char('/'));
            path.replace(QRegularExpression(QStringLiteral("^root/")),
                         folder.filePath(QStringLiteral("root/")));
            // Needed for root/Installer, which the two mkpath calls above do not create.
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            QVERIFY(Fixture::writeTextFile(path, content.toUtf8()));
        }
        AboutDialog dialog(appDir, workDir);
        QPlainTextEdit* view = dialog.findChild<QPlainTextEdit*>(QStringLiteral("licenseView"));
        QVERIFY(view);
        QVERIFY(view->isReadOnly());
        // An empty expected value stands for the not-found text, so the rows need not repeat it.
        QCOMPARE(view->toPlainText(), expected.isEmpty() ? AboutDialog::notFoundText() : expected);
    }

    void notFoundTextAndClose()
    {
        // Compares only the beginning, leaving the rest of the text free to change.
        QVERIFY(AboutDialog::notFoundText().startsWith(QStringLiteral(
            "EULA.txt was not found next to the application executable.\n\nPlace EULA.txt in the same "
            "folder as QuillmereDesk.exe so this license viewer can display it.\n\nQuillmere Trip "
            "Organizer\n")));
        TestDatabases folder(false);
        AboutDialog dialog(folder.dir(), folder.dir());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("About Quillmere Trip Organizer"));
        // The build date itself varies, so the check stops before it.
        QVERIFY(AboutDialog::versionText().startsWith(
            QStringLiteral("Version: " QUILLMERE_VERSION "\nBuild date: ")));
        // The dialog has to be visible first, or the isVisible() check at the end would pass
        // without a click.
        dialog.show();
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        QVERIFY(buttons);
        QPushButton* close = buttons->button(QDialogButtonBox::Close);
        QVERIFY(close);
        QTest::mouseClick(close, Qt::LeftButton);
        // Rejected is also the result of a dialog that was never finished, so the visibility check
        // below is what proves the closing.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
    }
};

// Supplies main() with an application object. The .moc include after it is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestAboutDialog)
#include "tst_aboutdialog.moc"
