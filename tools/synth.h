// A small deterministic synthesizer for the game's sounds and music:
// oscillators with band-limited edges, envelopes, filters, noise from a
// fixed-seed generator, a delay line and a small reverb. Everything is plain
// arithmetic in double or float with the C library's sin/exp/tan, so the same
// source always gives the same samples. No -ffast-math anywhere.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace synth {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// ---------------------------------------------------------------------------
// Elementary functions
//
// Our own, not the C library's: the library picks among variants of sin and
// exp by the processor it runs on, which may round differently in the last
// bit, and the committed media must come out byte for byte on any machine.
// Plain polynomials in IEEE double with exact range reduction are the same
// everywhere (the build never contracts into FMA or uses -ffast-math).

constexpr double kLn2 = 0.69314718055994530942;
constexpr double kLn10 = 2.30258509299404568402;

// sin(2 pi p): p in turns, any size.
inline double sinTurns(double p) {
    double r = p - std::floor(p + 0.5);  // [-0.5, 0.5]
    if (r > 0.25) r = 0.5 - r;
    if (r < -0.25) r = -0.5 - r;
    const double x = 6.28318530717958647692 * r;  // [-pi/2, pi/2]
    const double x2 = x * x;
    // Taylor series to x^17: error below 1e-13 on this interval.
    double s = 1.0 / 355687428096000.0;
    s = s * x2 - 1.0 / 1307674368000.0;
    s = s * x2 + 1.0 / 6227020800.0;
    s = s * x2 - 1.0 / 39916800.0;
    s = s * x2 + 1.0 / 362880.0;
    s = s * x2 - 1.0 / 5040.0;
    s = s * x2 + 1.0 / 120.0;
    s = s * x2 - 1.0 / 6.0;
    return x + x * x2 * s;
}

inline double cosTurns(double p) {
    return sinTurns(p + 0.25);
}

// e^x.
inline double expd(double x) {
    if (x < -700.0) return 0.0;
    if (x > 700.0) x = 700.0;
    const double k = std::floor(x / kLn2 + 0.5);
    const double r = x - k * kLn2;  // |r| <= ln 2 / 2
    // Taylor series to r^12: error below 1e-15 on this interval.
    double p = 1.0 / 479001600.0;
    p = p * r + 1.0 / 39916800.0;
    p = p * r + 1.0 / 3628800.0;
    p = p * r + 1.0 / 362880.0;
    p = p * r + 1.0 / 40320.0;
    p = p * r + 1.0 / 5040.0;
    p = p * r + 1.0 / 720.0;
    p = p * r + 1.0 / 120.0;
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 0.5;
    p = p * r + 1.0;
    p = p * r + 1.0;
    // 2^k built from its bits: exact, and k stays within the normal range.
    const uint64_t bits = static_cast<uint64_t>(static_cast<int64_t>(k) + 1023) << 52;
    return p * std::bit_cast<double>(bits);
}

inline double tanhd(double x) {
    if (x > 20.0) return 1.0;
    if (x < -20.0) return -1.0;
    const double e = expd(2.0 * x);
    return (e - 1.0) / (e + 1.0);
}

inline double exp2d(double x) {
    return expd(x * kLn2);
}

// ---------------------------------------------------------------------------
// Types

// xorshift64*: small, fast and the same on every machine; each sound seeds its
// own so that changing one never changes another.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed != 0 ? seed : 0x9e3779b97f4a7c15ull) {}
    uint64_t next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 2685821657736338717ull;
    }
    // White noise, uniform in [-1, 1).
    float noise() { return static_cast<float>(static_cast<double>(next() >> 40) / 8388608.0 - 1.0); }

private:
    uint64_t state_;
};

// Frequency of a MIDI note (69 = A4 = 440 Hz); fractional notes bend.
inline double noteHz(double note) {
    return 440.0 * exp2d((note - 69.0) / 12.0);
}

// The correction that turns a naive step into a band-limited one (PolyBLEP):
// without it saws and squares fold their upper harmonics back as harsh
// inharmonic whistles.
inline double polyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// Phase oscillator. `inc` is frequency / sample rate and stays below 0.5.
struct Osc {
    double phase = 0.0;

    void advance(double inc) {
        phase += inc;
        if (phase >= 1.0) phase -= 1.0;
    }
    double sine(double inc) {
        const double v = sinTurns(phase);
        advance(inc);
        return v;
    }
    double saw(double inc) {
        const double v = 2.0 * phase - 1.0 - polyBlep(phase, inc);
        advance(inc);
        return v;
    }
    double square(double inc, double width = 0.5) {
        double v = phase < width ? 1.0 : -1.0;
        v += polyBlep(phase, inc);
        double down = phase + 1.0 - width;
        if (down >= 1.0) down -= 1.0;
        v -= polyBlep(down, inc);
        advance(inc);
        return v;
    }
    // Triangle from the square by a leaky integration would drift; this one
    // is exact and its corners are soft enough not to alias audibly.
    double triangle(double inc) {
        const double v = phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
        advance(inc);
        return v;
    }
};

// State-variable filter (trapezoidal): stable under fast cutoff sweeps and
// giving low, band and high pass from one state.
struct Svf {
    double ic1 = 0.0, ic2 = 0.0;
    double k = 1.0, a1 = 1.0, a2 = 0.0, a3 = 0.0;
    double low = 0.0, band = 0.0, high = 0.0;

    void set(double hz, double q, double rate) {
        hz = std::clamp(hz, 10.0, 0.45 * rate);
        const double g = sinTurns(0.5 * hz / rate) / cosTurns(0.5 * hz / rate);  // tan(pi hz / rate)
        k = 1.0 / q;
        a1 = 1.0 / (1.0 + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    void run(double v0) {
        const double v3 = v0 - ic2;
        const double v1 = a1 * ic1 + a2 * v3;
        const double v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2.0 * v1 - ic1;
        ic2 = 2.0 * v2 - ic2;
        low = v2;
        band = v1;
        high = v0 - k * v1 - v2;
    }
};

// One-pole low pass, for damping and smoothing.
struct OnePole {
    double a = 1.0, y = 0.0;
    void set(double hz, double rate) { a = 1.0 - expd(-kTwoPi * hz / rate); }
    double run(double x) { return y += a * (x - y); }
};

// Fixed delay of n samples.
struct Delay {
    std::vector<float> buf;
    size_t pos = 0;
    explicit Delay(size_t n) : buf(std::max<size_t>(n, 1), 0.0f) {}
    float read() const { return buf[pos]; }
    void write(float v) {
        buf[pos] = v;
        if (++pos == buf.size()) pos = 0;
    }
};

// A small Schroeder reverb: four damped combs in parallel, two all-passes in
// series. `spread` offsets the lengths so left and right decorrelate.
class Reverb {
public:
    Reverb(double rate, int32_t spread, double feedback, double dampHz) : feedback_(feedback) {
        static const int32_t kComb[4] = {1557, 1617, 1491, 1422};
        static const int32_t kAll[2] = {556, 441};
        const double scale = rate / 44100.0;
        for (int i = 0; i < 4; ++i) {
            combs_.emplace_back(static_cast<size_t>((kComb[i] + spread) * scale));
            damp_[i].set(dampHz, rate);
        }
        for (int i = 0; i < 2; ++i) alls_.emplace_back(static_cast<size_t>((kAll[i] + spread) * scale));
    }
    float run(float in) {
        double sum = 0.0;
        for (int i = 0; i < 4; ++i) {
            const float out = combs_[i].read();
            sum += out;
            combs_[i].write(static_cast<float>(in + feedback_ * damp_[i].run(out)));
        }
        float v = static_cast<float>(sum * 0.25);
        for (Delay& a : alls_) {
            const float b = a.read();
            a.write(v + 0.5f * b);
            v = b - 0.5f * v;
        }
        return v;
    }

private:
    double feedback_;
    std::vector<Delay> combs_;
    OnePole damp_[4];
    std::vector<Delay> alls_;
};

// ---------------------------------------------------------------------------
// Envelopes and helpers

// Attack, decay toward a sustain level, then a linear release to exactly zero
// once the gate closes: a note never starts or stops with a step.
inline double adsr(double t, double attack, double decay, double sustain, double release, double gate) {
    auto held = [&](double u) {
        if (u < attack) return u / attack;
        return sustain + (1.0 - sustain) * expd(-(u - attack) / decay);
    };
    if (t < gate) return held(t);
    const double u = t - gate;
    if (u >= release) return 0.0;
    return held(gate) * (1.0 - u / release);
}

// Percussive shape: a short linear attack, then an exponential fall.
inline double percussive(double t, double attack, double tau) {
    if (t < attack) return t / attack;
    return expd(-(t - attack) / tau);
}

// The same two shapes stepped sample by sample, for the music's many notes:
// each exponential is one multiplication a sample instead of an exp.
class PercussiveEnv {
public:
    PercussiveEnv(double attack, double tau, double rate)
        : attack_(attack * rate), fall_(expd(-1.0 / (tau * rate))) {}
    double next() {
        double v;
        if (i_ < attack_) {
            v = i_ / attack_;
        } else {
            v = level_;
            level_ *= fall_;
        }
        i_ += 1.0;
        return v;
    }

private:
    double attack_, fall_, level_ = 1.0, i_ = 0.0;
};

class AdsrEnv {
public:
    AdsrEnv(double attack, double decay, double sustain, double release, double gate, double rate)
        : attack_(attack * rate),
          gate_(gate * rate),
          release_(release * rate),
          sustain_(sustain),
          fall_(expd(-1.0 / (decay * rate))) {}
    double next() {
        double v;
        if (i_ < gate_) {
            if (i_ < attack_) {
                v = i_ / attack_;
            } else {
                v = sustain_ + (1.0 - sustain_) * decay_;
                decay_ *= fall_;
            }
            held_ = v;
        } else {
            const double u = i_ - gate_;
            v = u >= release_ ? 0.0 : held_ * (1.0 - u / release_);
        }
        i_ += 1.0;
        return v;
    }

private:
    double attack_, gate_, release_, sustain_, fall_;
    double decay_ = 1.0, held_ = 0.0, i_ = 0.0;
};

// Fades the last `n` samples of a rendered note to zero, so a truncated
// exponential tail never leaves a step.
inline double tailFade(int64_t i, int64_t len, int64_t n) {
    const int64_t left = len - i;
    return left >= n ? 1.0 : static_cast<double>(left) / static_cast<double>(n);
}

// Constant-power pan: -1 left, 0 centre, +1 right.
inline void panGains(double pan, double& left, double& right) {
    const double a = (pan + 1.0) * 0.125;  // turns: 0 .. a quarter
    left = cosTurns(a);
    right = sinTurns(a);
}

// Gentle saturation for weight without hard clipping.
inline double soft(double x) {
    return tanhd(x);
}

}  // namespace synth
