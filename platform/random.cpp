// Random numbers: the one generator behind Rand and Rnd.
//
// Features: a seedable xoshiro256** generator (seeded through splitmix64, so
// any seed, 0 included, gives a full state), whole numbers drawn without
// modulo bias over any int32 range, and reals over a half-open range. The
// same seed always gives the same sequence.
//
// Dependencies: none.
#include <algorithm>
#include <cmath>

#include "platform.h"

namespace {

// ---------------------------------------------------------------------------
// Module state
// ---------------------------------------------------------------------------

struct Generator {
    std::uint64_t state[4];

    static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

    void seed(std::uint64_t seed) {
        for (std::uint64_t& word : state) {
            seed += 0x9E3779B97F4A7C15ull;
            std::uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            word = z ^ (z >> 31);
        }
    }

    std::uint64_t next() {
        const std::uint64_t result = rotl(state[1] * 5, 7) * 9;
        const std::uint64_t t = state[1] << 17;
        state[2] ^= state[0];
        state[3] ^= state[1];
        state[1] ^= state[2];
        state[0] ^= state[3];
        state[2] ^= t;
        state[3] = rotl(state[3], 45);
        return result;
    }

    // Uniform in [0, range), range >= 1: draws that fall in the short last
    // stretch of the 64-bit space are thrown back, so no value is favoured.
    std::uint64_t below(std::uint64_t range) {
        const std::uint64_t reject = (0 - range) % range;  // 2^64 mod range
        for (;;) {
            const std::uint64_t x = next();
            if (x >= reject) return x % range;
        }
    }
};

Generator& generator() {
    static Generator instance = [] {
        Generator g{};
        g.seed(0);
        return g;
    }();
    return instance;
}

}  // namespace

// ---------------------------------------------------------------------------
// Public interface
// ---------------------------------------------------------------------------

void SeedRnd(std::int32_t seed) {
    generator().seed(static_cast<std::uint32_t>(seed));
}

std::int32_t Rand(std::int32_t a, std::int32_t b) {
    const std::int64_t low = std::min(a, b);
    const std::int64_t high = std::max(a, b);
    // At most 2^32 values: fits the 64-bit draw.
    const auto range = static_cast<std::uint64_t>(high - low) + 1;
    return static_cast<std::int32_t>(low + static_cast<std::int64_t>(generator().below(range)));
}

double Rnd(double a, double b) {
    const double low = std::min(a, b);
    const double high = std::max(a, b);
    if (low == high) return low;
    // 53 random bits: every value of [0, 1) that a double spaces evenly.
    const double unit = static_cast<double>(generator().next() >> 11) * 0x1.0p-53;
    // Weighted sum rather than low + unit * (high - low): the difference may
    // overflow for bounds far apart.
    const double value = low * (1.0 - unit) + high * unit;
    // Rounding can land on the larger bound; it is never included.
    if (value >= high) return std::nextafter(high, low);
    return std::max(value, low);
}
