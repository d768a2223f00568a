// The random generator behind Rand and Rnd.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

#include "platform.h"

namespace {

// The ends of the 32-bit range, used to test Rand with bounds at both extremes.
constexpr auto kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr auto kMax32 = std::numeric_limits<std::int32_t>::max();

TEST(RandomSeed, SameSeedSameSequence) {
    // Reseeds, then interleaves Rand and Rnd. Both sequences must therefore depend on the seed
    // alone, and seeds one apart, 0 included, must give different sequences.
    auto draw = [](std::int32_t seed) {
        SeedRnd(seed);
        std::vector<double> values;
        for (int i = 0; i < 50; ++i) {
            values.push_back(Rand(-1000, 1000));
            values.push_back(Rnd(0, 1));
        }
        return values;
    };
    EXPECT_EQ(draw(1234), draw(1234));
    EXPECT_EQ(draw(-5), draw(-5));
    EXPECT_NE(draw(1234), draw(1235));
    EXPECT_NE(draw(0), draw(1));
}

TEST(RandomRand, BoundsInEitherOrderBothIncluded) {
    SeedRnd(7);
    struct Case {
        std::int32_t a, b;
    };
    // These bounds cover both orders, ranges at either end of the 32-bit range, and a single
    // value. With 2000 draws over at most 7 values, every value in a range should turn up.
    for (const Case& c : {Case{1, 6}, Case{6, 1}, Case{-3, 3}, Case{kMax32 - 2, kMax32},
                          Case{kMin32, kMin32 + 2}, Case{5, 5}}) {
        const std::int32_t low = std::min(c.a, c.b), high = std::max(c.a, c.b);
        std::set<std::int32_t> seen;
        for (int i = 0; i < 2000; ++i) {
            const std::int32_t r = Rand(c.a, c.b);
            ASSERT_GE(r, low) << c.a << ".." << c.b;
            ASSERT_LE(r, high) << c.a << ".." << c.b;
            seen.insert(r);
        }
        // For example, Case{6, 1} gives low 1 and high 6, so all 6 values must be seen. Each case
        // is at most 7 wide, so high - low stays small.
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(high - low + 1)) << c.a << ".." << c.b;
    }
}

TEST(RandomRand, FullRangeAndEvenSpread) {
    SeedRnd(99);
    int negative = 0;
    // Reversed bounds that span the whole 32-bit range. About half the draws should be negative,
    // within 80 either way.
    for (int i = 0; i < 1000; ++i) negative += Rand(kMax32, kMin32) < 0;
    EXPECT_NEAR(negative, 500, 80);

    // A range that does not divide 2^64 evenly still gives every value its share.
    constexpr int kDraws = 120000;
    int counts[3] = {};
    // The results are used directly as indexes, which relies on Rand(0, 2) staying within 0..2.
    // Each count must land within 2000 of 40000.
    for (int i = 0; i < kDraws; ++i) ++counts[Rand(0, 2)];
    for (int count : counts) EXPECT_NEAR(count, kDraws / 3, kDraws / 60);
}

TEST(RandomRnd, HalfOpenRangeInEitherOrder) {
    SeedRnd(3);
    struct Case {
        double a, b;
    };
    for (const Case& c :
         {Case{0, 1}, Case{1, 0}, Case{3, -2}, Case{-360, 360}, Case{1, std::nextafter(1.0, 2.0)}}) {
        const double low = std::min(c.a, c.b), high = std::max(c.a, c.b);
        double smallest = high, largest = low;
        for (int i = 0; i < 5000; ++i) {
            const double r = Rnd(c.a, c.b);
            ASSERT_GE(r, low);
            ASSERT_LT(r, high);
            smallest = std::min(smallest, r);
            largest = std::max(largest, r);
        }
        // The draws reach across the range; the narrowest holds one value.
        if (high - low > 1e-9) {
            // For -360..360 (720 wide), the smallest draw must fall below -352.8 and the largest
            // above 352.8.
            EXPECT_LT(smallest, low + (high - low) * 0.01);
            EXPECT_GT(largest, high - (high - low) * 0.01);
        } else {
            EXPECT_EQ(smallest, low);
        }
    }
    EXPECT_EQ(Rnd(2.5, 2.5), 2.5);
    const double unit = Rnd();
    EXPECT_GE(unit, 0.0);
    EXPECT_LT(unit, 1.0);
    // The width of this range overflows to infinity in double arithmetic, yet the draw must still
    // be a finite value.
    const double wide = Rnd(-std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
    EXPECT_TRUE(std::isfinite(wide));
}

}  // namespace
