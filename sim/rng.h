// A small, fast, seedable generator for noise and fault injection. The
// simulator must be reproducible for a given --seed, and std::mt19937 with
// std::normal_distribution is both slower and not portable in its output.
#pragma once

#include <cstdint>

namespace vantrel::sim {

class Rng {
  public:
    explicit Rng(std::uint64_t seed = 1) : state_(seed) {}

    void Seed(std::uint64_t seed) { state_ = seed; }

    // splitmix64: every seed, including 0, gives a full-quality sequence.
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // Uniform in [0, 1).
    double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

    // Approximately standard normal: the sum of four uniforms, rescaled, the
    // four taken as 16-bit quarters of one draw. Cheap enough to run per
    // sample of every capture, and bounded (|x| < 3.5), so noise can never
    // push a value far outside its range.
    double Gauss() {
        const std::uint64_t r = Next();
        const std::uint64_t quarters =
            (r & 0xFFFF) + ((r >> 16) & 0xFFFF) + ((r >> 32) & 0xFFFF) + (r >> 48);
        const double sum = static_cast<double>(quarters) * 0x1.0p-16;
        return (sum - 2.0) * 1.7320508075688772;
    }

  private:
    std::uint64_t state_;
};

// One well-mixed 64-bit value from two inputs; used to derive unit-specific
// constants (CPU id, hardware tolerances) from the seed and the MAC address.
inline std::uint64_t MixBits(std::uint64_t a, std::uint64_t b) {
    Rng r(a ^ (b * 0xD1B54A32D192ED03ULL));
    r.Next();
    return r.Next();
}

}  // namespace vantrel::sim
