#pragma once
// Uniform random choice shared by the whole program: one generator, seeded
// once from the clock and the system's entropy source, guarded by a mutex so
// any thread may draw from it.
#include <cstddef>

// An index drawn uniformly from 0 ... count - 1; 0 when `count` is 0.
size_t RandomIndex(size_t count);
