#pragma once

#include <QString>

// The scale benchmark's figures, collected while it runs and printed as one table at the end.
namespace BenchTable {

void record(const QString& operation, const QString& size, double programMs, double queryMs);
// A note printed beside the operation's figures at that size (the statements it sent to a server).
void recordNote(const QString& operation, const QString& size, const QString& note);
// Operations as rows, sizes as column pairs: program ms, plain query ms and their ratio.
void print();

} // namespace BenchTable
