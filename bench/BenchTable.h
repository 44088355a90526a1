#pragma once

#include <QString>

// The scale benchmark's figures, collected while it runs and printed as one table at the end.
namespace BenchTable {

void record(const QString& operation, const QString& size, double programMs, double queryMs);
// Operations as rows, sizes as column pairs: program ms, plain query ms and their ratio.
void print();

} // namespace BenchTable
