#include "platform/random/random.h"

#include <algorithm>

namespace tall {
namespace {

constexpr uint64_t kPcgMultiplier = 6364136223846793005ULL;
constexpr float kMax24Bits = 16777215.0f;  // 2^24 - 1, exact in a float

Rng& globalRng() {
  static Rng rng;
  return rng;
}

}  // namespace

Rng::Rng(uint64_t seed, uint64_t stream) { this->seed(seed, stream); }

void Rng::seed(uint64_t seed, uint64_t stream) {
  // The reference PCG32 seeding, so our outputs can be checked against its published ones.
  state_ = 0;
  increment_ = (stream << 1u) | 1u;
  nextU32();
  state_ += seed;
  nextU32();
}

uint32_t Rng::nextU32() {
  uint64_t old = state_;
  state_ = old * kPcgMultiplier + increment_;
  auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  auto rot = static_cast<uint32_t>(old >> 59u);
  return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

uint32_t Rng::below(uint32_t n) {
  if (n == 0) return 0;
  // Lemire's multiply-and-reject: the high word of raw * n is uniform once the low word
  // clears the threshold (2^32 mod n).
  uint64_t product = static_cast<uint64_t>(nextU32()) * n;
  auto low = static_cast<uint32_t>(product);
  if (low < n) {
    uint32_t threshold = (0u - n) % n;
    while (low < threshold) {
      product = static_cast<uint64_t>(nextU32()) * n;
      low = static_cast<uint32_t>(product);
    }
  }
  return static_cast<uint32_t>(product >> 32u);
}

float Rng::range(float a, float b) {
  if (a == b) return a;
  return rangeFromUnit(unitFromBits(nextU32()), a, b);
}

int Rng::range(int a, int b) {
  if (a == b) return a;
  int64_t wideA = a;
  int64_t wideB = b;
  if (a < b) return static_cast<int>(wideA + below(static_cast<uint32_t>(wideB - wideA)));
  return static_cast<int>(wideA - below(static_cast<uint32_t>(wideA - wideB)));
}

float Rng::random01() { return unitFromBits(nextU32()); }

float unitFromBits(uint32_t raw) { return static_cast<float>(raw >> 8u) / kMax24Bits; }

float rangeFromUnit(float t, float a, float b) {
  // Weighted sum rather than a + (b - a) * t: the ends come out exact and b - a cannot overflow.
  // Separate statements keep a compiler from fusing them into an FMA on some targets only,
  // which would change the last bit between platforms.
  float fromA = a * (1.0f - t);
  float fromB = b * t;
  float value = fromA + fromB;
  return std::clamp(value, std::min(a, b), std::max(a, b));
}

void seedRandom(uint64_t seed) { globalRng().seed(seed); }
float randomRange(float a, float b) { return globalRng().range(a, b); }
int randomRange(int a, int b) { return globalRng().range(a, b); }
float random01() { return globalRng().random01(); }

}  // namespace tall
