/*
 * Collects benchmark figures in one list for the whole process and prints them as a Markdown
 * table. record and recordNote look for the entry with the same operation and size and update it,
 * or append one, so a pair never appears twice. print works out rows and columns from what the
 * list holds at that moment, so it belongs after the last benchmark.
 */
#include "BenchTable.h"

#include <QList>
#include <QStringList>

#include <cstdio>

namespace BenchTable {
namespace {

struct Figure
{
    QString operation;
    QString size;
    double programMs = 0.0;
    double queryMs = 0.0;
    QString note;
};

QList<Figure>& figures()
{
    static QList<Figure> list;
    return list;
}

} // namespace

void record(const QString& operation, const QString& size, double programMs, double queryMs)
{
    // the benchmark library calls a case again with more iterations: the last call counts
    for (Figure& figure : figures()) {
        if (figure.operation == operation && figure.size == size) {
            // Only the times are replaced; a note stored earlier for this pair stays.
            figure.programMs = programMs;
            figure.queryMs = queryMs;
            return;
        }
    }
    figures().append({operation, size, programMs, queryMs});
}

void recordNote(const QString& operation, const QString& size, const QString& note)
{
    for (Figure& figure : figures()) {
        if (figure.operation == operation && figure.size == size) {
            figure.note = note;
            return;
        }
    }
    // A note may come before its times: the entry starts at zero and a later record fills it in.
    figures().append({operation, size, 0.0, 0.0, note});
}

void print()
{
    if (figures().isEmpty())
        return;
    // Rows and columns keep the order in which they were first recorded.
    QStringList operations;
    QStringList sizes;
    for (const Figure& figure : figures()) {
        if (!operations.contains(figure.operation))
            operations << figure.operation;
        if (!sizes.contains(figure.size))
            sizes << figure.size;
    }
    std::printf("\n| operation |");
    for (const QString& size : sizes)
        std::printf(" %s: program ms | query ms | ratio |", qPrintable(size));
    std::printf("\n|---|");
    for (qsizetype i = 0; i < sizes.size(); ++i)
        std::printf("---|---|---|");
    std::printf("\n");
    for (const QString& operation : operations) {
        std::printf("| %s |", qPrintable(operation));
        for (const QString& size : sizes) {
            bool found = false;
            for (const Figure& figure : figures()) {
                if (figure.operation == operation && figure.size == size) {
                    // A query time of zero prints a ratio of 0.00x instead of dividing by it; 12
                    // ms against 4 ms prints 3.00x.
                    std::printf(" %.2f | %.2f | %.2fx |", figure.programMs, figure.queryMs,
                                figure.queryMs > 0 ? figure.programMs / figure.queryMs : 0.0);
                    if (!figure.note.isEmpty())
                        std::printf(" %s |", qPrintable(figure.note));
                    found = true;
                    break;
                }
            }
            // A pair with no figures still fills its three cells, so the sizes after it stay under
            // their own headings.
            if (!found)
                std::printf(" - | - | - |");
        }
        std::printf("\n");
    }
    std::fflush(stdout);
}

} // namespace BenchTable
