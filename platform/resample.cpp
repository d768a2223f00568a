// Sound conversion to the mix format: mono made stereo, and any rate brought
// to the mix rate.
//
// Features: band-limited rate conversion of a whole sound at once, by
// windowed-sinc interpolation (a Kaiser window, the kernel read from a
// table). Each output frame is a pure function of the input, so the result
// never depends on how the work is cut up, and nothing is allocated but the
// output.
//
// Why not SDL's converter: the audio stream of SDL 2.26 loses its place
// between pieces of input when it resamples (the second half of a 48 kHz
// effect fed in pieces of 64 k frames came out shifted, up to 500 steps off
// a reference resampler; pieces of 4 k frames, up to 15 000), and fed in one
// piece it holds several float copies of the sound at once.
//
// Relies on: nothing but the standard library.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <numeric>

#include "mixer.h"

namespace {

// Zero crossings of the sinc on each side of the point, and table entries
// per zero crossing (read with linear interpolation between them).
constexpr int kZeroCrossings = 24;
constexpr int kTableSteps = 128;
constexpr int kTableSize = kZeroCrossings * kTableSteps + 2;
// Kaiser's shape parameter: the stop band lies about 80 dB down.
constexpr double kKaiserBeta = 8.0;
// The pass band ends a little below the lower of the two Nyquist rates, so
// that what is left of the transition band folds back inaudibly high.
constexpr double kBandEdge = 0.90;

// The zeroth-order modified Bessel function, by its power series.
double besselI0(double x) {
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 50 && term > sum * 1e-17; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

// The windowed sinc at |x| zero crossings from the point, tabulated.
const std::array<float, kTableSize>& kernel() {
    static const std::array<float, kTableSize> table = [] {
        std::array<float, kTableSize> values{};
        const double norm = besselI0(kKaiserBeta);
        for (int i = 0; i < kTableSize; ++i) {
            const double x = static_cast<double>(i) / kTableSteps;
            if (x >= kZeroCrossings) break;
            const double sinc = i == 0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
            const double ratio = x / kZeroCrossings;
            values[i] =
                static_cast<float>(sinc * besselI0(kKaiserBeta * std::sqrt(1.0 - ratio * ratio)) / norm);
        }
        return values;
    }();
    return table;
}

float kernelAt(const std::array<float, kTableSize>& table, double x) {
    const double at = std::fabs(x) * kTableSteps;
    const auto i = static_cast<int>(at);
    if (i >= kTableSize - 1) return 0.0f;
    const auto f = static_cast<float>(at - i);
    return table[i] + (table[i + 1] - table[i]) * f;
}

struct Frame {
    float left;
    float right;
};

// The weighted sum of n frames; four sums side by side, so that the adds
// need not wait on one another.
template <int kChannels>
Frame dot(const std::int16_t* frames, const float* weights, int n) {
    float l[4] = {0, 0, 0, 0}, r[4] = {0, 0, 0, 0};
    int t = 0;
    for (; t + 4 <= n; t += 4) {
        for (int i = 0; i < 4; ++i) {
            l[i] += weights[t + i] * frames[(t + i) * kChannels];
            r[i] += weights[t + i] * frames[(t + i) * kChannels + kChannels - 1];
        }
    }
    for (; t < n; ++t) {
        l[0] += weights[t] * frames[t * kChannels];
        r[0] += weights[t] * frames[t * kChannels + kChannels - 1];
    }
    return {(l[0] + l[1]) + (l[2] + l[3]), (r[0] + r[1]) + (r[2] + r[3])};
}

std::int16_t clampSample(float value) {
    return static_cast<std::int16_t>(std::clamp(std::lrint(value), -32768L, 32767L));
}

}  // namespace

namespace platform_internal {

std::optional<std::vector<std::int16_t>> convertToMix(const std::int16_t* samples, std::size_t frames,
                                                      int channels, int rate, int dstRate) {
    if (channels < 1 || channels > kMixChannels || rate <= 0 || dstRate <= 0) return std::nullopt;
    if (rate == dstRate) {
        // Left and right from the sound's first and last channel.
        const std::size_t right = static_cast<std::size_t>(channels) - 1;
        std::vector<std::int16_t> out(frames * kMixChannels);
        for (std::size_t i = 0; i < frames; ++i) {
            out[2 * i] = samples[i * channels];
            out[2 * i + 1] = samples[i * channels + right];
        }
        return out;
    }

    // The output lasts as long as the input, to the frame above.
    const auto from = static_cast<std::uint64_t>(rate), to = static_cast<std::uint64_t>(dstRate);
    const std::uint64_t length = (static_cast<std::uint64_t>(frames) * to + from - 1) / from;
    std::vector<std::int16_t> out(static_cast<std::size_t>(length) * kMixChannels);
    const auto& table = kernel();
    // Below the lower Nyquist rate only, so that going down in rate aliases
    // nothing; the kernel widens in the input by as much as it narrows.
    const double cutoff = kBandEdge * std::min(1.0, static_cast<double>(dstRate) / rate);
    const int reach = static_cast<int>(std::ceil(kZeroCrossings / cutoff));
    const int taps = 2 * reach;
    // Output frame j lies at j * rate / dstRate in the input, exactly: a
    // whole frame and one of `phases` fractions of one. Where the fractions
    // are few (they are for every common pair of rates), each one's weights
    // are worked out once.
    const std::uint64_t common = std::gcd(from, to);
    const std::uint64_t phases = to / common;
    constexpr std::uint64_t kMostPhasesKept = 2048;
    std::vector<float> kept(phases <= kMostPhasesKept ? phases * taps : 0);
    auto weightsFor = [&](std::uint64_t phase, float* weights) {
        const double part = static_cast<double>(phase) / static_cast<double>(phases);
        for (int t = 0; t < taps; ++t) {
            weights[t] = static_cast<float>(cutoff) * kernelAt(table, (t - reach + 1 - part) * cutoff);
        }
    };
    for (std::uint64_t phase = 0; !kept.empty() && phase < phases; ++phase)
        weightsFor(phase, &kept[phase * taps]);
    std::vector<float> own(kept.empty() ? taps : 0);

    const auto count = static_cast<std::int64_t>(frames);
    for (std::uint64_t j = 0; j < length; ++j) {
        const auto whole = static_cast<std::int64_t>(j * from / to);
        const std::uint64_t phase = j * from % to / common;
        const float* weights = kept.empty() ? own.data() : &kept[phase * taps];
        if (kept.empty()) weightsFor(phase, own.data());
        // Taps before the first frame or after the last meet silence.
        const std::int64_t firstFrame = whole - reach + 1;
        const int t0 = static_cast<int>(std::max<std::int64_t>(0, -firstFrame));
        const int t1 = static_cast<int>(std::min<std::int64_t>(taps, count - firstFrame));
        const std::int16_t* frame = samples + (firstFrame + t0) * channels;
        const Frame sum =
            channels == 1 ? dot<1>(frame, weights + t0, t1 - t0) : dot<2>(frame, weights + t0, t1 - t0);
        out[2 * j] = clampSample(sum.left);
        out[2 * j + 1] = clampSample(sum.right);
    }
    return out;
}

}  // namespace platform_internal
