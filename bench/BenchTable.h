#pragma once

#include <QString>

// The scale benchmark's figures, collected while it runs and printed as one table at the end.
namespace BenchTable {

void record(const QString& operation, const QString& size, double programMs, double queryMs);
// The statements the operation sent to the office database, printed beside its figures.
void recordStatements(const QString& operation, const QString& size, int statements);
// Operations as rows, sizes as column pairs: program ms, plain query ms and their ratio.
void print();

} // namespace BenchTable
