// Counts the heap allocations of a benchmark program, so a benchmark can say
// how many its loop made. A program that links bench_allocation_count has
// the global operator new replaced by a counting one.
#pragma once

namespace bench_support {

/// Allocations through operator new since the program started.
long long AllocationCount();

}  // namespace bench_support
