// The eight sound effects, each made from code by the synthesizer in synth.h
// and written by our own WAV writer; then the music (music.cpp).
//
// Every effect starts from silence, ends on exactly zero, carries no DC and
// is set to the same loudness (the shot hit, the shortest, a little more),
// clearly above the music, with its peak held well under full scale: a run
// can start six effects in one frame (a ship hit that ends the clock), and
// they all go into the mix over the music.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "media.h"
#include "music.h"
#include "synth.h"
#include "wav.h"

using namespace synth;

namespace {

// ---------------------------------------------------------------------------
// Types

// A sound being made: one or two channels of doubles at a fixed rate and
// length (the right channel stays empty for mono).
struct Sound {
    int32_t rate;
    int32_t channels;
    int64_t frames;
    std::vector<double> left, right;

    Sound(int32_t rate_, int32_t channels_, double seconds)
        : rate(rate_),
          channels(channels_),
          frames(std::llround(seconds * rate_)),
          left(static_cast<size_t>(frames), 0.0),
          right(channels_ == 2 ? static_cast<size_t>(frames) : 0, 0.0) {}

    double time(int64_t i) const { return static_cast<double>(i) / rate; }
    int64_t at(double seconds) const { return std::llround(seconds * rate); }

    // Adds v at frame i, placed by `pan` (ignored in mono).
    void add(int64_t i, double v, double pan = 0.0) {
        if (i < 0 || i >= frames) return;
        if (channels == 1) {
            left[i] += v;
            return;
        }
        double gl, gr;
        panGains(pan, gl, gr);
        left[i] += v * gl * std::sqrt(2.0);
        right[i] += v * gr * std::sqrt(2.0);
    }
};

// ---------------------------------------------------------------------------
// Module state

// How loud an effect is: the RMS of its loudest 50 milliseconds. -13 dBFS is
// about 12 dB over the music's typical passages and 6 dB over all but its
// loudest hundredth, so no effect hides under the music.
constexpr double kEffectLoudnessDb = -13.0;
// The shot hit is the shortest effect and the one heard most, and it must
// stand out at every moment of the music, its drum hits too: 6 dB over the
// music's loudest 50 milliseconds. Over so short a sound the ear hears 2 dB
// more as no louder than the others.
constexpr double kHitLoudnessDb = -11.0;
constexpr double kLoudnessSeconds = 0.05;
// No effect peaks above this, whatever its loudness: a sharp one stays
// quieter rather than eat the headroom that stacked effects need.
constexpr double kEffectCeilingDb = -3.0;

// ---------------------------------------------------------------------------
// Finishing and writing

// Removes DC, fades the last `fadeSeconds` to zero, sets the loudness to
// `loudnessDb` (the peak held to kEffectCeilingDb) and writes the file.
bool finish(Sound& s, const std::string& path, const std::string& infoName, double fadeSeconds = 0.02,
            double loudnessDb = kEffectLoudnessDb) {
    const int64_t fade = std::max<int64_t>(1, s.at(fadeSeconds));
    double peak = 0.0;
    for (std::vector<double>* ch : {&s.left, &s.right}) {
        if (ch->empty()) continue;
        // One-pole high pass at 15 Hz: far below anything meant to be heard.
        const double a = expd(-kTwoPi * 15.0 / s.rate);
        double prevIn = 0.0, prevOut = 0.0;
        for (int64_t i = 0; i < s.frames; ++i) {
            const double x = (*ch)[i];
            prevOut = a * (prevOut + x - prevIn);
            prevIn = x;
            (*ch)[i] = prevOut * tailFade(i, s.frames, fade);
            peak = std::max(peak, std::fabs((*ch)[i]));
        }
    }
    // The loudest stretch of kLoudnessSeconds, both channels together.
    auto energy = [&s](int64_t i) {
        const double l = s.left[i];
        return s.channels == 2 ? 0.5 * (l * l + s.right[i] * s.right[i]) : l * l;
    };
    const int64_t window = std::min<int64_t>(s.frames, s.at(kLoudnessSeconds));
    double power = 0.0, loudest = 0.0;
    for (int64_t i = 0; i < s.frames; ++i) {
        power += energy(i);
        if (i >= window) power -= energy(i - window);
        if (i + 1 >= window) loudest = std::max(loudest, power);
    }
    const double rms = std::sqrt(loudest / static_cast<double>(window));
    const double toLoudness = rms > 0.0 ? expd(loudnessDb / 20.0 * kLn10) / rms : 0.0;
    const double toCeiling = peak > 0.0 ? expd(kEffectCeilingDb / 20.0 * kLn10) / peak : 0.0;
    const double gain = std::min(toLoudness, toCeiling);
    std::vector<int16_t> pcm;
    pcm.reserve(static_cast<size_t>(s.frames * s.channels));
    auto toPcm = [&](double v) {
        const double x = std::clamp(v * gain * 32767.0, -32767.0, 32767.0);
        return static_cast<int16_t>(std::lround(x));
    };
    for (int64_t i = 0; i < s.frames; ++i) {
        pcm.push_back(toPcm(s.left[i]));
        if (s.channels == 2) pcm.push_back(toPcm(s.right[i]));
    }
    const bool ok = writeWav(path, s.channels, s.rate, pcm, infoName);
    if (!ok) std::fprintf(stderr, "make_media: cannot write %s\n", path.c_str());
    return ok;
}

// ---------------------------------------------------------------------------
// Instruments shared by several effects

// A glassy bell: a sine carrier phase-modulated by its second harmonic, the
// modulation dying faster than the tone so the attack is bright and the tail
// pure.
void bell(Sound& s, double start, double note, double amp, double tau, double pan, double detuneCents = 0.0) {
    const double hz = noteHz(note + detuneCents / 100.0);
    Osc carrier, mod;
    const int64_t first = s.at(start);
    for (int64_t i = first; i < s.frames; ++i) {
        const double t = s.time(i - first);
        const double index = 1.4 * expd(-t / (tau * 0.35));
        const double m = mod.sine(2.0 * hz / s.rate);
        const double c = sinTurns(carrier.phase + index * m / kTwoPi);
        carrier.advance(hz / s.rate);
        s.add(i, amp * percussive(t, 0.002, tau) * c, pan);
    }
}

// ---------------------------------------------------------------------------
// The effects

// The common +3 s item: a light two-note chime, a fifth up.
bool itemScore(const std::string& path) {
    Sound s(48000, 1, 0.42);
    bell(s, 0.0, 88, 0.7, 0.08, 0.0);     // E6
    bell(s, 0.06, 95, 0.8, 0.10, 0.0);    // B6
    bell(s, 0.06, 107, 0.12, 0.04, 0.0);  // B7 sparkle on top
    return finish(s, path, "");
}

// The rare +30 s item: a fast rising D major fanfare of doubled bells over a
// brassy chord, with a stereo echo.
bool itemTime(const std::string& path) {
    Sound s(44100, 2, 0.57);
    const double notes[4] = {86, 90, 93, 98};  // D6 F#6 A6 D7
    for (int n = 0; n < 4; ++n) {
        const double start = 0.055 * n;
        const double pan = n % 2 == 0 ? -0.45 : 0.45;
        bell(s, start, notes[n], 0.45, 0.14, pan, -6.0);
        bell(s, start, notes[n], 0.45, 0.14, -pan, 6.0);
    }
    // Brass: detuned saws through a low pass that opens on the attack.
    const double chord[3] = {74, 81, 86};  // D5 A5 D6
    const int64_t first = s.at(0.165);
    for (int v = 0; v < 3; ++v) {
        for (int side = 0; side < 2; ++side) {
            Osc o;
            Svf f;
            const double hz = noteHz(chord[v] + (side == 0 ? -0.08 : 0.08));
            for (int64_t i = first; i < s.frames; ++i) {
                const double t = s.time(i - first);
                if ((i - first) % 16 == 0) f.set(900.0 + 3500.0 * expd(-t / 0.08), 0.9, s.rate);
                f.run(o.saw(hz / s.rate));
                const double env = adsr(t, 0.012, 0.12, 0.45, 0.2, 0.2);
                s.add(i, 0.16 * env * f.low, side == 0 ? -0.6 : 0.6);
            }
        }
    }
    // Echo: left repeats after 95 ms on the right, and back, fading.
    const int64_t d = s.at(0.095);
    for (int64_t i = d; i < s.frames; ++i) {
        s.left[i] += 0.32 * s.right[i - d];
        s.right[i] += 0.32 * s.left[i - d];
    }
    return finish(s, path, "Extra time", 0.04);
}

// A shot landing: a bright zap falling fast over a short knock, held full
// for its first twenty-five milliseconds and gone within a tenth of a second.
// It is dense rather than sharp, so it reaches its loudness well under the
// effects' peak ceiling.
bool enemyHit(const std::string& path) {
    Sound s(44100, 2, 0.28);
    Rng rng(0x1001);
    Osc zap, knock;
    Svf clickL, clickR, zapLp;
    clickL.set(3400, 1.2, s.rate);
    clickR.set(2900, 1.2, s.rate);
    zapLp.set(4200, 0.7, s.rate);
    Reverb revL(s.rate, 0, 0.7, 4000), revR(s.rate, 23, 0.7, 4000);
    for (int64_t i = 0; i < s.frames; ++i) {
        const double t = s.time(i);
        const double clickEnv = percussive(t, 0.0003, 0.003);
        clickL.run(rng.noise() * clickEnv);
        clickR.run(rng.noise() * clickEnv);
        const double zapHz = 480.0 + 1150.0 * expd(-t / 0.03);
        zapLp.run(zap.square(zapHz / s.rate, 0.4));
        const double zapEnv = t < 0.025 ? std::min(1.0, t / 0.001) : expd(-(t - 0.025) / 0.028);
        const double zapV = 0.5 * zapEnv * zapLp.low;
        const double knockV =
            0.55 * percussive(t, 0.001, 0.035) * knock.sine((140.0 + 130.0 * expd(-t / 0.02)) / s.rate);
        const double dryL = soft(1.5 * (0.4 * clickL.band + zapV + knockV));
        const double dryR = soft(1.5 * (0.4 * clickR.band + zapV + knockV));
        s.left[i] = dryL + 0.18 * revL.run(static_cast<float>(dryL + dryR));
        s.right[i] = dryR + 0.18 * revR.run(static_cast<float>(dryL + dryR));
    }
    return finish(s, path, "", 0.03, kHitLoudnessDb);
}

// An enemy bursting: a punchy falling thump under wide noise whose low pass
// closes fast, with a few crackles.
bool enemyExplode(const std::string& path) {
    Sound s(44100, 2, 0.31);
    Rng rng(0x2002);
    Osc thump;
    Svf lpL, lpR;
    for (int64_t i = 0; i < s.frames; ++i) {
        const double t = s.time(i);
        if (i % 16 == 0) {
            const double cutoff = 280.0 + 6500.0 * expd(-t / 0.045);
            lpL.set(cutoff, 0.8, s.rate);
            lpR.set(cutoff * 0.92, 0.8, s.rate);
        }
        const double thumpHz = 42.0 + 150.0 * expd(-t / 0.035);
        const double th = soft(1.8 * thump.sine(thumpHz / s.rate)) * percussive(t, 0.001, 0.085);
        const double noiseEnv = percussive(t, 0.0015, 0.075);
        lpL.run(rng.noise());
        lpR.run(rng.noise());
        double crackle = 0.0;
        if (t < 0.16 && (rng.next() >> 40) % 700 == 0) crackle = rng.noise() * (1.0 - t / 0.16);
        s.left[i] = 0.75 * th + 0.8 * noiseEnv * lpL.low + 0.5 * crackle;
        s.right[i] = 0.75 * th + 0.8 * noiseEnv * lpR.low - 0.5 * crackle;
    }
    return finish(s, path, "Enemy explodes", 0.03);
}

// The level-up: a run climbing two octaves of D major, landing on a held
// chord with vibrato, over a rising whoosh; ping-pong echo and reverb.
bool levelUp(const std::string& path) {
    Sound s(48000, 2, 2.77);
    const double step = 0.075;
    const double run[9] = {74, 76, 78, 81, 83, 86, 88, 90, 93};  // D5 .. A6
    for (int n = 0; n < 9; ++n) {
        Osc a, b;
        Svf f;
        const double hz = noteHz(run[n]);
        const int64_t first = s.at(step * n);
        const double pan = (n % 2 == 0 ? -0.3 : 0.3);
        for (int64_t i = first; i < s.frames; ++i) {
            const double t = s.time(i - first);
            const double env = adsr(t, 0.004, 0.06, 0.5, 0.05, step);
            if (env == 0.0 && t > step) break;
            if ((i - first) % 16 == 0) f.set(1800.0 + 5000.0 * expd(-t / 0.03), 1.2, s.rate);
            f.run(0.6 * a.square(hz / s.rate, 0.25) + 0.4 * b.saw(hz * 1.004 / s.rate));
            s.add(i, 0.3 * env * f.low, pan);
        }
    }
    // The landing chord: D major across two octaves, detuned pairs, vibrato
    // coming in slowly, a long release to silence before the end.
    const double chord[4] = {86, 90, 93, 98};
    const double chordStart = step * 9;
    const double gate = 1.15;
    for (int v = 0; v < 4; ++v) {
        for (int side = 0; side < 2; ++side) {
            Osc saw, pulse, vib;
            Svf f;
            const double baseHz = noteHz(chord[v] + (side == 0 ? -0.07 : 0.07));
            const int64_t first = s.at(chordStart);
            for (int64_t i = first; i < s.frames; ++i) {
                const double t = s.time(i - first);
                const double depth = 0.006 * std::min(1.0, t / 0.6);
                const double hz = baseHz * (1.0 + depth * vib.sine(5.5 / s.rate));
                if ((i - first) % 16 == 0) f.set(1500.0 + 4500.0 * expd(-t / 0.25), 0.9, s.rate);
                f.run(0.6 * saw.saw(hz / s.rate) + 0.4 * pulse.square(hz / s.rate, 0.3));
                const double env = adsr(t, 0.01, 0.3, 0.55, 0.9, gate);
                s.add(i, 0.11 * env * f.low, side == 0 ? -0.7 : 0.7);
            }
        }
    }
    // Whoosh: noise through a band pass sweeping up under the run.
    {
        Rng rng(0x3003);
        Svf bp;
        const int64_t last = s.at(chordStart + 0.25);
        for (int64_t i = 0; i < last; ++i) {
            const double t = s.time(i);
            const double x = t / (chordStart + 0.25);
            if (i % 16 == 0) bp.set(400.0 * expd(x * 2.8903717578961645), 2.5, s.rate);  // 400 * 18^x
            bp.run(rng.noise());
            const double env = sinTurns(0.5 * x) * x;
            s.add(i, 0.12 * env * bp.band, 0.0);
        }
    }
    // Ping-pong echo, then a little room.
    {
        const int64_t d = s.at(0.15);
        for (int64_t i = d; i < s.frames; ++i) {
            s.left[i] += 0.3 * s.right[i - d];
            s.right[i] += 0.3 * s.left[i - d];
        }
        Reverb revL(s.rate, 0, 0.8, 5000), revR(s.rate, 23, 0.8, 5000);
        for (int64_t i = 0; i < s.frames; ++i) {
            const float in = static_cast<float>(s.left[i] + s.right[i]);
            s.left[i] += 0.18 * revL.run(in);
            s.right[i] += 0.18 * revR.run(in);
        }
    }
    return finish(s, path, "", 0.1);
}

// The last ten seconds: a hard woodblock tick with a bright beep on it, and
// one echo to each side, so it cuts through anything else playing.
bool timeWarning(const std::string& path) {
    Sound s(44100, 2, 0.47);
    Rng rng(0x4004);
    Svf wood, beepLp;
    wood.set(2350, 14.0, s.rate);
    beepLp.set(4500, 0.7, s.rate);
    Osc beep, beep2;
    std::vector<double> dry(static_cast<size_t>(s.frames), 0.0);
    for (int64_t i = 0; i < s.frames; ++i) {
        const double t = s.time(i);
        const double exciter = t < 0.0015 ? rng.noise() : 0.0;
        wood.run(exciter);
        const double tick = 1.6 * wood.band * percussive(t, 0.0002, 0.03);
        beepLp.run(beep.square(1318.5 / s.rate) + 0.5 * beep2.sine(2637.0 / s.rate));
        const double beepV = 0.45 * adsr(t, 0.003, 0.05, 0.7, 0.03, 0.11) * beepLp.low;
        dry[i] = tick + beepV;
    }
    const int64_t d1 = s.at(0.16), d2 = s.at(0.30);
    for (int64_t i = 0; i < s.frames; ++i) {
        const double e1 = i >= d1 ? 0.35 * dry[i - d1] : 0.0;
        const double e2 = i >= d2 ? 0.18 * dry[i - d2] : 0.0;
        s.left[i] = dry[i] + e1 + 0.3 * e2;
        s.right[i] = dry[i] + 0.3 * e1 + e2;
    }
    return finish(s, path, "Time warning", 0.02);
}

// The ship taking a hit: a crunch and a growling, dissonant pair of saws
// (a tritone apart) diving two and a half octaves, rattled by a slow
// amplitude wobble.
bool playerHit(const std::string& path) {
    Sound s(44100, 2, 0.73);
    Rng rng(0x5005);
    Osc a1, a2, b1, b2, wobble;
    Svf lpL, lpR, crunch;
    crunch.set(2800, 0.8, s.rate);
    for (int64_t i = 0; i < s.frames; ++i) {
        const double t = s.time(i);
        const double hz = 70.0 + 380.0 * expd(-t / 0.16);
        if (i % 16 == 0) {
            const double cutoff = 500.0 + 2600.0 * expd(-t / 0.2);
            lpL.set(cutoff, 1.6, s.rate);
            lpR.set(cutoff * 1.05, 1.6, s.rate);
        }
        const double l = a1.saw(hz / s.rate) + 0.8 * a2.saw(hz * 1.4142 / s.rate);
        const double r = b1.saw(hz * 1.006 / s.rate) + 0.8 * b2.saw(hz * 1.4142 * 0.994 / s.rate);
        lpL.run(l);
        lpR.run(r);
        const double rattle = 0.65 + 0.35 * wobble.sine(31.0 / s.rate);
        const double env = percussive(t, 0.003, 0.22) * rattle;
        crunch.run(rng.noise());
        const double hit = crunch.low * percussive(t, 0.0008, 0.045);
        s.left[i] = soft(2.4 * lpL.low * env) * 0.6 + 0.9 * hit;
        s.right[i] = soft(2.4 * lpR.low * env) * 0.6 + 0.9 * hit;
    }
    return finish(s, path, "Ship hit", 0.05);
}

// The ship blowing up: a heavy sub boom under dark, rumbling noise, pushed
// into soft saturation for weight. Mono at 11 025 Hz, so everything is kept
// under 2.5 kHz.
bool playerExplode(const std::string& path) {
    Sound s(11025, 1, 0.48);
    Rng rng(0x6006);
    Osc sub;
    Svf lp;
    for (int64_t i = 0; i < s.frames; ++i) {
        const double t = s.time(i);
        if (i % 8 == 0) lp.set(170.0 + 2300.0 * expd(-t / 0.06), 0.9, s.rate);
        lp.run(rng.noise());
        const double subHz = 31.0 + 65.0 * expd(-t / 0.08);
        const double boom = sub.sine(subHz / s.rate) * percussive(t, 0.002, 0.2);
        const double rumble = lp.low * percussive(t, 0.001, 0.14);
        s.left[i] = soft(1.9 * (0.9 * boom + 1.1 * rumble));
    }
    return finish(s, path, "", 0.05);
}

}  // namespace

void makeSounds(const std::string& assetsDir) {
    const std::string dir = assetsDir + "/sounds/";
    // The music takes the longest; it is made beside the effects (nothing is
    // shared, so the bytes are the same either way).
    bool musicWritten = false;
    std::thread music([&] { musicWritten = writeMusic(dir + "trovik.OGG"); });
    itemScore(dir + "itemScore.wav");
    itemTime(dir + "itemTime.wav");
    enemyHit(dir + "enemyHit.wav");
    enemyExplode(dir + "enemyExplode.wav");
    levelUp(dir + "levelUp.wav");
    timeWarning(dir + "timeWarning.wav");
    playerHit(dir + "playerHit.wav");
    playerExplode(dir + "playerExplode.wav");
    music.join();
    if (!musicWritten) std::fprintf(stderr, "make_media: cannot write %strovik.OGG\n", dir.c_str());
}
