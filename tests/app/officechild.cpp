// Another person's program on the same office database, for the tests of several windows at once: it
// saves a trip through its Trips page or applies a CSV import, after the test says "go" on its input.
#include "csvimport/CsvImportRepository.h"
#include "data/DatabaseLocator.h"
#include "data/DatabaseSession.h"
#include "data/PostgresSchema.h"
#include "support/ScriptedPrompts.h"
#include "trips/TripsPage.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

void say(const QString& text)
{
    std::fputs(qPrintable(text), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

bool waitForGo()
{
    std::string line;
    return std::getline(std::cin, line) && line == "go";
}

// save CONNECTION TRIP_ID LINEHAUL: opens the trip on its Trips page (trip 0: a new trip "LIVE-1"),
// types LINEHAUL and clicks Save Trip on "go"; says "saved", or "asked" when the page asked what to do about
// a change made elsewhere (answered Cancel), or "failed: ..." with the page's prompt.
int saveTrip(const QString& connection, int tripId, const QString& linehaul)
{
    ScriptedPrompts prompts;
    DatabaseSession session;
    QString error;
    if (!session.useServer(connection, QString(), error)) {
        say(QStringLiteral("failed: ") + error);
        return 2;
    }
    TripsPage page{&session};
    page.show();
    if (tripId > 0) {
        page.openTripById(tripId);
    } else {
        page.findChild<QLineEdit*>(QStringLiteral("tripNumberEdit"))->setText(QStringLiteral("LIVE-1"));
        page.findChild<QLineEdit*>(QStringLiteral("payweekEdit"))->setText(QStringLiteral("01/05/2024"));
    }
    QLineEdit* edit = page.findChild<QLineEdit*>(QStringLiteral("linehaulEdit"));
    say(QStringLiteral("loaded ") + edit->text());
    if (!waitForGo())
        return 2;
    edit->setText(linehaul);
    prompts.answer(QMessageBox::Cancel);
    page.findChild<QPushButton*>(QStringLiteral("saveTripButton"))->click();
    const QList<UserPrompts::Prompt> asked = prompts.promptsOfKind(UserPrompts::Kind::Question);
    if (!asked.isEmpty() && asked.last().text.contains(QStringLiteral("changed elsewhere"))) {
        say(QStringLiteral("asked"));
        return 0;
    }
    for (const UserPrompts::Prompt& prompt : prompts.prompts())
        if (prompt.kind != UserPrompts::Kind::Information) {
            say(QStringLiteral("failed: ") + prompt.title + QStringLiteral(": ") + prompt.text);
            return 1;
        }
    say(QStringLiteral("saved"));
    return 0;
}

// apply CONNECTION: the same two-trip CSV import applied on "go", duplicates skipped; says
// "applied ADDED SKIPPED" or "failed: ...".
int applyImport(const QString& connection)
{
    QSqlDatabase db;
    QString error;
    if (!DatabaseLocator::openServerConnection(db, QStringLiteral("office_child"), connection, QString(),
                                               PostgresSchema::kTripsSchema, error)) {
        say(QStringLiteral("failed: ") + error);
        return 2;
    }
    QList<CsvImportRepository::ImportRow> rows;
    for (const char* trip : {"T-100", "T-200"}) {
        CsvImportRepository::ImportRow row;
        row.line = int(rows.size()) + 1;
        row.tripNo = QLatin1String(trip);
        row.payweek = QStringLiteral("01/05/2024");
        row.loadedMiles = 500;
        row.linehaul = 1000;
        rows << row;
    }
    say(QStringLiteral("ready"));
    if (!waitForGo())
        return 2;
    CsvImportRepository::ApplyOptions options;
    options.safetyCopy = false; // the server's backups are not files
    CsvImportRepository::ApplyResult result;
    const bool ok =
        CsvImportRepository::apply(db, CsvImportFields::Kind::Trips, rows, options, result, error);
    say(ok ? QStringLiteral("applied %1 %2").arg(result.added).arg(result.duplicatesSkipped)
           : QStringLiteral("failed: ") + error);
    DatabaseLocator::closeNamedConnection(db, QStringLiteral("office_child"));
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    if (mode == QLatin1String("save"))
        return saveTrip(args.value(2), args.value(3).toInt(), args.value(4));
    if (mode == QLatin1String("apply"))
        return applyImport(args.value(2));
    std::fprintf(stderr, "usage: quillmere-officechild save|apply CONNECTION ...\n");
    return 2;
}
