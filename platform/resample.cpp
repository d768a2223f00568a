// Sound conversion to the mix format: mono made stereo, and any rate brought
// to the mix rate.
//
// Features: band-limited rate conversion of a whole sound at once, by
// windowed-sinc interpolation (a Kaiser window, the kernel read from a
// table). Each output frame is a pure function of the input, so the result
// never depends on how the work is cut up: a long sound is converted in
// pieces side by side, bit for bit as in one. Nothing is allocated but the
// output.
//
// Why not SDL's converter: the audio stream of SDL 2.26 loses its place
// between pieces of input when it resamples (the second half of a 48 kHz
// effect fed in pieces of 64 k frames came out shifted, up to 500 steps off
// a reference resampler; pieces of 4 k frames, up to 15 000), and fed in one
// piece it holds several float copies of the sound at once.
//
// Relies on: side_by_side.cpp (the pieces), the standard library.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <numeric>

#include "mixer.h"
#include "side_by_side.h"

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

// Converting from one rate to another, worked out once for the whole sound.
// Output frame j lies at j * rate / dstRate in the input, exactly: a whole
// frame and one of `phases` fractions of one. Where the fractions are few
// (they are for every common pair of rates), each one's weights are worked
// out once.
class Conversion {
public:
    Conversion(int rate, int dstRate)
        : from_(static_cast<std::uint64_t>(rate)),
          to_(static_cast<std::uint64_t>(dstRate)),
          common_(std::gcd(from_, to_)),
          phases_(to_ / common_),
          // Below the lower Nyquist rate only, so that going down in rate
          // aliases nothing; the kernel widens in the input by as much as it
          // narrows.
          cutoff_(kBandEdge * std::min(1.0, static_cast<double>(dstRate) / rate)),
          reach_(static_cast<int>(std::ceil(kZeroCrossings / cutoff_))),
          taps_(2 * reach_) {
        constexpr std::uint64_t kMostPhasesKept = 2048;
        if (phases_ > kMostPhasesKept) return;
        kept_.resize(phases_ * taps_);
        for (std::uint64_t phase = 0; phase < phases_; ++phase) weightsFor(phase, &kept_[phase * taps_]);
    }

    // Output frames [first, last) of the whole sound (`frames` frames of
    // `channels`), frame `first` at out[0]. Each is a pure function of the
    // input, the same whichever piece it is worked out in.
    void convert(const std::int16_t* samples, std::size_t frames, int channels, std::uint64_t first,
                 std::uint64_t last, std::int16_t* out) const {
        std::vector<float> own(kept_.empty() ? taps_ : 0);
        const auto count = static_cast<std::int64_t>(frames);
        for (std::uint64_t j = first; j < last; ++j, out += 2) {
            const auto whole = static_cast<std::int64_t>(j * from_ / to_);
            const std::uint64_t phase = j * from_ % to_ / common_;
            const float* weights = kept_.empty() ? own.data() : &kept_[phase * taps_];
            if (kept_.empty()) weightsFor(phase, own.data());
            // Taps before the first frame or after the last meet silence.
            const std::int64_t firstFrame = whole - reach_ + 1;
            const int t0 = static_cast<int>(std::max<std::int64_t>(0, -firstFrame));
            const int t1 = static_cast<int>(std::min<std::int64_t>(taps_, count - firstFrame));
            const std::int16_t* frame = samples + (firstFrame + t0) * channels;
            const Frame sum =
                channels == 1 ? dot<1>(frame, weights + t0, t1 - t0) : dot<2>(frame, weights + t0, t1 - t0);
            out[0] = clampSample(sum.left);
            out[1] = clampSample(sum.right);
        }
    }

private:
    void weightsFor(std::uint64_t phase, float* weights) const {
        const auto& table = kernel();
        const double part = static_cast<double>(phase) / static_cast<double>(phases_);
        for (int t = 0; t < taps_; ++t) {
            weights[t] = static_cast<float>(cutoff_) * kernelAt(table, (t - reach_ + 1 - part) * cutoff_);
        }
    }

    std::uint64_t from_, to_, common_, phases_;
    double cutoff_;
    int reach_, taps_;
    std::vector<float> kept_;
};

}  // namespace

namespace platform_internal {

std::size_t convertedFrames(std::size_t frames, int rate, int dstRate) {
    // The output lasts as long as the input, to the frame above.
    const auto from = static_cast<std::uint64_t>(rate), to = static_cast<std::uint64_t>(dstRate);
    return static_cast<std::size_t>((static_cast<std::uint64_t>(frames) * to + from - 1) / from);
}

std::optional<std::vector<std::int16_t>> convertToMix(const std::int16_t* samples, std::size_t frames,
                                                      int channels, int rate, int dstRate, int pieces,
                                                      std::vector<std::int16_t> into) {
    if (channels < 1 || channels > kMixChannels || rate <= 0 || dstRate <= 0) return std::nullopt;
    const std::uint64_t length = convertedFrames(frames, rate, dstRate);
    std::vector<std::int16_t> out = std::move(into);
    if (out.size() != length * kMixChannels) out.assign(length * kMixChannels, 0);
    if (rate == dstRate) {
        // Left and right from the sound's first and last channel.
        const std::size_t right = static_cast<std::size_t>(channels) - 1;
        for (std::size_t i = 0; i < frames; ++i) {
            out[2 * i] = samples[i * channels];
            out[2 * i + 1] = samples[i * channels + right];
        }
        return out;
    }
    const Conversion conversion(rate, dstRate);
    pieces = static_cast<int>(std::clamp<std::uint64_t>(length, 1, std::max(pieces, 1)));
    sideBySide(pieces, [&](int k) {
        const std::uint64_t first = length * k / pieces, last = length * (k + 1) / pieces;
        conversion.convert(samples, frames, channels, first, last, out.data() + first * kMixChannels);
    });
    return out;
}

}  // namespace platform_internal
