// Deterministic random numbers: one seed gives the same sequence on every platform and compiler.
// PCG32 makes the raw bits and our own mappings turn them into ranges (std distributions differ by library).
#pragma once

#include <cstdint>

namespace tall {

// The seed of the global stream until seedRandom is called, so an unseeded run is reproducible too.
inline constexpr uint64_t kDefaultRandomSeed = 0x7A110DE25EEDULL;
// The PCG stream selector used when only a seed is given.
inline constexpr uint64_t kDefaultRandomStream = 0x74616C6CULL;

// A random stream of its own (PCG32: 64-bit state, 32-bit output). A plain value: copying it
// forks the stream, and equal seeds give equal sequences.
class Rng {
 public:
  explicit Rng(uint64_t seed = kDefaultRandomSeed, uint64_t stream = kDefaultRandomStream);

  void seed(uint64_t seed, uint64_t stream = kDefaultRandomStream);
  // The next 32 raw bits.
  uint32_t nextU32();
  // Uniform in [0, n); 0 when n is 0. Unbiased (rejects the few raw values that would favour small results).
  uint32_t below(uint32_t n);
  // Uniform in [min(a, b), max(a, b)], both ends reachable; a when a == b. Finite arguments only.
  float range(float a, float b);
  // Uniform in [a, b) when a < b and in (b, a] when a > b: a is always possible and b never is;
  // a when a == b.
  int range(int a, int b);
  // Uniform in [0, 1], both ends reachable.
  float random01();

  bool operator==(const Rng&) const = default;

 private:
  uint64_t state_ = 0;
  uint64_t increment_ = 1;
};

// The global stream, for game code that just wants "a random number".
void seedRandom(uint64_t seed);
float randomRange(float a, float b);
int randomRange(int a, int b);
float random01();

// The mappings behind Rng, exposed so that their ends can be checked with chosen raw values.
// Takes the top 24 bits of `raw` onto [0, 1]: 0 gives 0, 0xFFFFFFFF gives 1 exactly.
float unitFromBits(uint32_t raw);
// Maps t in [0, 1] onto [a, b]: t = 0 gives a and t = 1 gives b exactly; the result never leaves
// [min(a, b), max(a, b)].
float rangeFromUnit(float t, float a, float b);

}  // namespace tall
