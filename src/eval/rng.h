// The evaluator's pseudo-random generator: an additive lagged-Fibonacci
// generator (lags 607 and 273) whose state is filled deterministically from
// the seed, uniform draws from 63 random bits and standard normal deviates by
// the ziggurat method. One seed always gives one sequence.
#pragma once

#include <array>
#include <cstdint>

namespace qm::eval {

class Rng {
 public:
  explicit Rng(int64_t seed = 1) { Seed(seed); }
  void Seed(int64_t seed);

  // 63 random bits.
  int64_t Int63();
  // Uniform in [0, 1): 63 bits scaled by 2^-63, redrawn when exactly 1.
  double Float64();
  // Uniform integer in [0, n), n > 0.
  int64_t Int63n(int64_t n);
  // A standard normal deviate.
  double NormFloat64();

 private:
  static constexpr int kLen = 607;
  static constexpr int kTap = 273;
  std::array<int64_t, kLen> vec_{};
  int tap_ = 0;
  int feed_ = 0;
};

}  // namespace qm::eval
