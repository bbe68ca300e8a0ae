/*
 * Keeps one Mersenne Twister for the whole process, created on first use, and draws bounded
 * indices from it under a mutex.
 */
#include "msgbase/text/RandomIndex.h"

#include <chrono>
#include <mutex>
#include <random>

namespace {

struct TSharedGenerator {
  std::mutex lock;
  std::mt19937 engine;

  TSharedGenerator() {
    std::random_device entropy;
    // The clock count, cut to unsigned, is mixed with two entropy draws, so the seed still varies
    // even where the entropy source is deterministic.
    const auto now = static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count());
    std::seed_seq seed{now, entropy(), entropy()};
    engine.seed(seed);
  }
};

TSharedGenerator& Generator() {
  static TSharedGenerator generator;
  return generator;
}

}  // namespace

size_t RandomIndex(size_t count) {
  if (count == 0) return 0;
  TSharedGenerator& generator = Generator();
  std::uniform_int_distribution<size_t> pick(0, count - 1);
  // Only the draw itself is locked; the distribution is local to each call.
  std::lock_guard guard(generator.lock);
  return pick(generator.engine);
}
