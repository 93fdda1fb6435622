/*
 * Derives each kind of draw from Int63(), which steps a ring of 607 words that Seed() fills. Some
 * methods redraw until a value is acceptable, so the number of raw draws per call varies, and
 * adding or reordering calls shifts the sequence seen afterwards.
 */
#include "eval/rng.h"

#include <cmath>

namespace qm::eval {
namespace {

uint64_t splitmix(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// Ziggurat tables for the standard normal distribution (128 layers).
struct Ziggurat {
  static constexpr double kR = 3.442619855899;
  static constexpr double kV = 9.91256303526217e-3;
  uint32_t kn[128];
  double wn[128];
  double fn[128];

  Ziggurat() {
    const double m1 = 2147483648.0;  // 2^31
    double dn = kR, tn = kR;
    double q = kV / std::exp(-0.5 * dn * dn);
    kn[0] = static_cast<uint32_t>((dn / q) * m1);
    // With a bound of zero no draw in layer 1 passes the quick test, so that layer goes to the
    // exact comparison with the curve.
    kn[1] = 0;
    wn[0] = q / m1;
    wn[127] = dn / m1;
    fn[0] = 1.0;
    fn[127] = std::exp(-0.5 * dn * dn);
    for (int i = 126; i >= 1; --i) {
      dn = std::sqrt(-2.0 * std::log(kV / dn + std::exp(-0.5 * dn * dn)));
      kn[i + 1] = static_cast<uint32_t>((dn / tn) * m1);
      tn = dn;
      fn[i] = std::exp(-0.5 * dn * dn);
      wn[i] = dn / m1;
    }
  }
};

const Ziggurat& ziggurat() {
  static const Ziggurat z;
  return z;
}

}  // namespace

void Rng::Seed(int64_t seed) {
  uint64_t state = static_cast<uint64_t>(seed);
  for (int i = 0; i < kLen; ++i) vec_[static_cast<size_t>(i)] = static_cast<int64_t>(splitmix(state));
  tap_ = 0;
  feed_ = kLen - kTap;
}

int64_t Rng::Int63() {
  tap_ = tap_ == 0 ? kLen - 1 : tap_ - 1;
  // Both indices walk down together. The first draw after seeding adds word 606 to word 333; the
  // sum is unsigned because it may wrap.
  feed_ = feed_ == 0 ? kLen - 1 : feed_ - 1;
  uint64_t x = static_cast<uint64_t>(vec_[static_cast<size_t>(feed_)]) +
               static_cast<uint64_t>(vec_[static_cast<size_t>(tap_)]);
  vec_[static_cast<size_t>(feed_)] = static_cast<int64_t>(x);
  return static_cast<int64_t>(x & 0x7FFFFFFFFFFFFFFFULL);
}

double Rng::Float64() {
  for (;;) {
    double f = static_cast<double>(Int63()) / 9223372036854775808.0;  // 2^63
    if (f < 1) return f;
  }
}

int64_t Rng::Int63n(int64_t n) {
  if ((n & (n - 1)) == 0) return Int63() & (n - 1);
  // Draws beyond the last full multiple of n would favour small results. For n = 10, 2^63 leaves
  // remainder 8, so the top 8 values are redrawn.
  int64_t max = static_cast<int64_t>((uint64_t{1} << 63) - 1 - ((uint64_t{1} << 63) % static_cast<uint64_t>(n)));
  int64_t v = Int63();
  while (v > max) v = Int63();
  return v % n;
}

double Rng::NormFloat64() {
  const Ziggurat& z = ziggurat();
  for (;;) {
    uint32_t bits = static_cast<uint32_t>(Int63() >> 31);
    int32_t j = static_cast<int32_t>(bits);  // signed 32-bit draw
    int i = j & 0x7F;
    double x = static_cast<double>(j) * z.wn[i];
    uint32_t aj = static_cast<uint32_t>(j < 0 ? -static_cast<int64_t>(j) : j);
    if (aj < z.kn[i]) return x;  // inside the rectangle
    if (i == 0) {
      // The tail beyond kR.
      double a, b;
      do {
        a = -std::log(Float64()) / Ziggurat::kR;
        b = -std::log(Float64());
      } while (b + b < a * a);
      return j > 0 ? Ziggurat::kR + a : -Ziggurat::kR - a;
    }
    // Between the rectangle and the curve, a uniform height within the layer is kept when it lies
    // under the density; otherwise the whole draw starts again.
    if (z.fn[i] + Float64() * (z.fn[i - 1] - z.fn[i]) < std::exp(-0.5 * x * x)) return x;
  }
}

}  // namespace qm::eval
