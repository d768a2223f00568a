// The music: "trovik", a driving two-minute piece in D minor at 128 beats a
// minute, which is exactly 64 bars of 4/4 in 120 s. It is composed here as
// data (chords, bass and drum patterns, melody phrases), rendered by the
// synthesizer of synth.h and encoded with libvorbisenc into one Ogg stream
// with a fixed serial number, so the file is the same on every run.
//
// Form (bars): intro 0-7 (kick and bass, then hats, snare and arpeggio),
// A 8-23 (the theme), B 24-39 (new chords, pads, a climbing second theme),
// breakdown 40-47 (no kick: pads, bells, a snare roll and a riser), A' 48-55
// (the theme doubled with bells), outro 56-63 (the theme fading, then a tom
// fill that lands on the intro's first beat).
//
// The piece loops: it is rendered with a tail of a few seconds past its end
// (releases, echoes, reverb, the fill's last hits), and the tail is added back
// onto the start. Everything done to the mix after the notes (echo, reverb,
// DC removal, level) is linear, so the first sample follows the last exactly
// as any sample follows the one before it, and the seam never clicks.
#include "music.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "synth.h"

using namespace synth;

namespace {

// ---------------------------------------------------------------------------
// Constants and types

constexpr int32_t kRate = 44100;
constexpr int64_t kFrames = 5292000;  // 120.0 s
constexpr int64_t kTail = 6 * kRate;
constexpr int32_t kBars = 64;
constexpr double kPeak = 0.445;      // -7 dBFS before encoding; decoded, near -8 dBFS
constexpr int kSerial = 0x74726f76;  // "trov": a fixed stream serial number
constexpr float kQuality = 0.4f;     // about 128 kbit/s

// A sixteenth at 128 beats a minute is 5167.96875 frames; whole-number maths
// keeps every step on the same frame on any machine.
int64_t stepFrame(int64_t step) {
    return (step * 165375 + 16) / 32;
}
constexpr double kStepSeconds = 60.0 / 128.0 / 4.0;

enum class Section { intro, a, b, breakdown, a2, outro };

Section sectionOf(int32_t bar) {
    if (bar < 8) return Section::intro;
    if (bar < 24) return Section::a;
    if (bar < 40) return Section::b;
    if (bar < 48) return Section::breakdown;
    if (bar < 56) return Section::a2;
    return Section::outro;
}

struct Chord {
    int32_t root;  // pitch class, C = 0
    bool minor;
    int32_t third() const { return minor ? 3 : 4; }
};

constexpr Chord kDm{2, true}, kBb{10, false}, kF{5, false}, kC{0, false}, kGm{7, true}, kA{9, false};

Chord chordOf(int32_t bar) {
    static const Chord theme[4] = {kDm, kBb, kF, kC};
    static const Chord second[4] = {kGm, kDm, kBb, kA};
    static const Chord quiet[8] = {kBb, kC, kDm, kDm, kBb, kC, kA, kA};
    switch (sectionOf(bar)) {
        case Section::b:
            return second[bar % 4];
        case Section::breakdown:
            return quiet[bar - 40];
        default:
            return theme[bar % 4];
    }
}

// The chord's root as a bass note, A1..G#2, and in the middle register, D3..C#4.
int32_t bassRoot(const Chord& c) {
    return 33 + (c.root + 3) % 12;
}
int32_t midRoot(const Chord& c) {
    return 50 + (c.root + 10) % 12;
}

// A melody note: start and length in sixteenths from the phrase's start.
struct Note {
    int32_t step, length, pitch;
};

// The theme, four bars over Dm Bb F C, and its answer.
const std::vector<Note> kThemeCall = {
    {0, 4, 81},  {4, 2, 86},  {6, 2, 84},  {8, 4, 81},  {12, 2, 77}, {14, 2, 79}, {16, 3, 77}, {19, 3, 74},
    {22, 2, 77}, {24, 6, 82}, {30, 2, 81}, {32, 4, 81}, {36, 2, 84}, {38, 2, 81}, {40, 4, 77}, {44, 2, 81},
    {46, 2, 84}, {48, 6, 79}, {54, 2, 76}, {56, 4, 72}, {60, 2, 76}, {62, 2, 79}};
const std::vector<Note> kThemeAnswer = {
    {0, 4, 81},  {4, 2, 86},  {6, 2, 84},  {8, 4, 81},  {12, 2, 86}, {14, 2, 88}, {16, 6, 89},
    {22, 2, 88}, {24, 4, 86}, {28, 4, 82}, {32, 6, 84}, {38, 2, 81}, {40, 2, 84}, {42, 2, 86},
    {44, 2, 84}, {46, 2, 81}, {48, 4, 79}, {52, 2, 77}, {54, 2, 76}, {56, 6, 74}, {62, 2, 76}};
// The answer's last bar when B follows: it hangs on D over C, into G minor.
const std::vector<Note> kThemeAnswerToB = {{0, 4, 81},  {4, 2, 86},  {6, 2, 84},  {8, 4, 81},  {12, 2, 86},
                                           {14, 2, 88}, {16, 6, 89}, {22, 2, 88}, {24, 4, 86}, {28, 4, 82},
                                           {32, 6, 84}, {38, 2, 81}, {40, 2, 84}, {42, 2, 86}, {44, 2, 84},
                                           {46, 2, 81}, {48, 4, 79}, {52, 2, 81}, {54, 2, 84}, {56, 8, 86}};
// The second theme over Gm Dm Bb A: longer notes, climbing to a high A.
const std::vector<Note> kSecondCall = {{0, 6, 82},  {6, 2, 81},  {8, 8, 79},  {16, 6, 81}, {22, 2, 77},
                                       {24, 8, 74}, {32, 6, 86}, {38, 2, 84}, {40, 4, 82}, {44, 4, 86},
                                       {48, 8, 85}, {56, 4, 81}, {60, 4, 76}};
const std::vector<Note> kSecondAnswer = {{0, 6, 86},  {6, 2, 84},  {8, 4, 82},  {12, 4, 79}, {16, 6, 81},
                                         {22, 2, 79}, {24, 4, 77}, {28, 4, 74}, {32, 4, 77}, {36, 4, 79},
                                         {40, 4, 81}, {44, 4, 82}, {48, 4, 85}, {52, 4, 88}, {56, 8, 93}};
// Bells in the second half of the breakdown (Bb C A A), rising into A'.
const std::vector<Note> kBreakdownBells = {{0, 8, 82},   {8, 8, 81},  {16, 8, 79}, {24, 8, 76},
                                           {32, 16, 81}, {48, 8, 85}, {56, 8, 88}};

// The mix: dry stereo, and mono sends to the ping-pong echo and the reverb.
// Everything is rendered past the end by kTail.
struct Mix {
    std::vector<float> left, right, echo, reverb;
    Mix() : left(kFrames + kTail), right(kFrames + kTail), echo(kFrames + kTail), reverb(kFrames + kTail) {}
    int64_t size() const { return static_cast<int64_t>(left.size()); }

    // Adds a stereo value at frame i with its sends.
    void add(int64_t i, double l, double r, double echoSend, double room) {
        if (i < 0 || i >= size()) return;
        left[i] += static_cast<float>(l);
        right[i] += static_cast<float>(r);
        if (echoSend != 0.0) echo[i] += static_cast<float>((l + r) * 0.5 * echoSend);
        if (room != 0.0) reverb[i] += static_cast<float>((l + r) * 0.5 * room);
    }
};

// A drum sound rendered once and mixed in at every hit.
using Shot = std::vector<float>;

struct Kit {
    Shot kick, snare, clap, crashLeft, crashRight, openHat;
    Shot hats[4];  // round-robin, so a run of sixteenths doesn't sound stamped
    Shot toms[3];
};

// ---------------------------------------------------------------------------
// Drum synthesis

double seconds(int64_t i) {
    return static_cast<double>(i) / kRate;
}

// The metallic part of hats and cymbals: six square waves at clangorous,
// unrelated ratios.
struct Metal {
    Osc osc[6];
    double run(double base) {
        static const double kRatio[6] = {1.0, 1.4471, 1.6170, 1.9265, 2.5028, 2.6637};
        double v = 0.0;
        for (int i = 0; i < 6; ++i) v += osc[i].square(base * kRatio[i] / kRate);
        return v / 6.0;
    }
};

Shot makeKick() {
    Shot s(static_cast<size_t>(0.45 * kRate));
    const int64_t n = static_cast<int64_t>(s.size());
    Osc body;
    Rng rng(0x6b69636b);
    Svf click;
    click.set(4000, 0.7, kRate);
    for (int64_t i = 0; i < n; ++i) {
        const double t = seconds(i);
        const double hz = 47.0 + 125.0 * expd(-t / 0.028);
        click.run(rng.noise() * expd(-t / 0.0015));
        const double v = body.sine(hz / kRate) * percussive(t, 0.0006, 0.12) + 0.35 * click.low;
        s[i] = static_cast<float>(soft(1.5 * v) * tailFade(i, n, 400));
    }
    return s;
}

Shot makeSnare() {
    Shot s(static_cast<size_t>(0.3 * kRate));
    const int64_t n = static_cast<int64_t>(s.size());
    Osc a, b;
    Rng rng(0x736e6172);
    Svf hp;
    hp.set(1300, 0.7, kRate);
    for (int64_t i = 0; i < n; ++i) {
        const double t = seconds(i);
        const double tone = 0.5 * a.sine(185.0 / kRate) * percussive(t, 0.0005, 0.04) +
                            0.3 * b.sine(330.0 / kRate) * percussive(t, 0.0005, 0.025);
        hp.run(rng.noise());
        const double rattle = 0.65 * hp.high * percussive(t, 0.0005, 0.085);
        s[i] = static_cast<float>((tone + rattle) * tailFade(i, n, 400));
    }
    return s;
}

// A hand clap: three quick bursts of band-passed noise and a short ring.
Shot makeClap() {
    Shot s(static_cast<size_t>(0.25 * kRate));
    const int64_t n = static_cast<int64_t>(s.size());
    Rng rng(0x636c6170);
    Svf bp;
    bp.set(1400, 1.2, kRate);
    for (int64_t i = 0; i < n; ++i) {
        const double t = seconds(i);
        double env = percussive(t - 0.022 > 0 ? t - 0.022 : 0.0, 0.0005, 0.06);
        if (t < 0.022) env = 0.7 * expd(-std::fmod(t, 0.0075) / 0.002);
        bp.run(rng.noise());
        s[i] = static_cast<float>(1.3 * bp.band * env * tailFade(i, n, 400));
    }
    return s;
}

Shot makeHat(uint64_t seed, double seconds_, double tau) {
    Shot s(static_cast<size_t>(seconds_ * kRate));
    const int64_t n = static_cast<int64_t>(s.size());
    Rng rng(seed);
    Metal metal;
    Svf hp;
    hp.set(7500, 0.8, kRate);
    for (int64_t i = 0; i < n; ++i) {
        const double t = seconds(i);
        hp.run(0.6 * rng.noise() + 0.8 * metal.run(420.0));
        s[i] = static_cast<float>(hp.high * percussive(t, 0.0004, tau) * tailFade(i, n, 300));
    }
    return s;
}

Shot makeCrash(uint64_t seed) {
    Shot s(static_cast<size_t>(2.4 * kRate));
    const int64_t n = static_cast<int64_t>(s.size());
    Rng rng(seed);
    Metal metal;
    Svf hp;
    hp.set(4200, 0.7, kRate);
    for (int64_t i = 0; i < n; ++i) {
        const double t = seconds(i);
        hp.run(0.8 * rng.noise() + 0.5 * metal.run(340.0 + (seed & 7)));
        s[i] = static_cast<float>(hp.high * percussive(t, 0.001, 0.55) * tailFade(i, n, 2000));
    }
    return s;
}

Shot makeTom(double hz) {
    Shot s(static_cast<size_t>(0.5 * kRate));
    const int64_t n = static_cast<int64_t>(s.size());
    Osc body;
    Rng rng(static_cast<uint64_t>(hz * 1000.0));
    Svf lp;
    lp.set(2500, 0.7, kRate);
    for (int64_t i = 0; i < n; ++i) {
        const double t = seconds(i);
        lp.run(rng.noise());
        const double v = body.sine(hz * (1.0 + 0.6 * expd(-t / 0.04)) / kRate) * percussive(t, 0.0008, 0.17) +
                         0.2 * lp.low * percussive(t, 0.0005, 0.02);
        s[i] = static_cast<float>(soft(1.3 * v) * tailFade(i, n, 400));
    }
    return s;
}

Kit makeKit() {
    Kit k;
    k.kick = makeKick();
    k.snare = makeSnare();
    k.clap = makeClap();
    k.crashLeft = makeCrash(0x63726131);
    k.crashRight = makeCrash(0x63726132);
    k.openHat = makeHat(0x6f686174, 0.45, 0.14);
    for (int i = 0; i < 4; ++i) k.hats[i] = makeHat(0x68617430 + i, 0.09, 0.022);
    k.toms[0] = makeTom(150.0);
    k.toms[1] = makeTom(112.0);
    k.toms[2] = makeTom(82.0);
    return k;
}

void hit(Mix& m, const Shot& shot, int64_t step, double gain, double pan, double room) {
    double gl, gr;
    panGains(pan, gl, gr);
    const int64_t at = stepFrame(step);
    for (size_t i = 0; i < shot.size(); ++i) {
        const double v = shot[i] * gain;
        m.add(at + static_cast<int64_t>(i), v * gl, v * gr, 0.0, room);
    }
}

// ---------------------------------------------------------------------------
// Pitched instruments

// Bass: two slightly detuned saws and a sine under a resonant low pass that
// snaps open on each note.
void bass(Mix& m, int64_t step, double lengthSteps, int32_t pitch, double gain, double cutoff) {
    const double hz = noteHz(pitch);
    const double gate = lengthSteps * kStepSeconds - 0.012;
    const int64_t at = stepFrame(step);
    const int64_t n = static_cast<int64_t>((gate + 0.03) * kRate);
    Osc a, b, c;
    Svf f;
    AdsrEnv env(0.003, 0.15, 0.65, 0.03, gate, kRate);
    for (int64_t i = 0; i < n; ++i) {
        if (i % 16 == 0) f.set(cutoff + 2.2 * cutoff * expd(-seconds(i) / 0.06), 1.5, kRate);
        f.run(0.5 * a.saw(hz / kRate) + 0.5 * b.saw(hz * 1.006 / kRate));
        const double v = gain * env.next() * (f.low + 0.45 * c.sine(hz / kRate));
        m.add(at + i, v, v, 0.0, 0.0);
    }
}

// Lead: two saws detuned and spread left and right over a pulse in the
// middle, a low pass with a little bite on the attack, vibrato that grows on
// held notes.
void lead(Mix& m, int64_t step, int32_t lengthSteps, int32_t pitch, double gain, double cutoff) {
    const double baseHz = noteHz(pitch);
    const double gate = lengthSteps * kStepSeconds - 0.01;
    const int64_t at = stepFrame(step);
    const int64_t n = static_cast<int64_t>((gate + 0.09) * kRate);
    Osc a, b, p, vib;
    Svf fl, fr;
    AdsrEnv adsrEnv(0.006, 0.2, 0.72, 0.09, gate, kRate);
    for (int64_t i = 0; i < n; ++i) {
        const double t = seconds(i);
        const double depth = t < 0.18 ? 0.0 : 0.007 * std::min(1.0, (t - 0.18) / 0.25);
        const double hz = baseHz * (1.0 + depth * vib.sine(5.6 / kRate));
        if (i % 16 == 0) {
            const double c = cutoff + 2600.0 * expd(-t / 0.1);
            fl.set(c, 1.1, kRate);
            fr.set(c, 1.1, kRate);
        }
        const double centre = 0.35 * p.square(hz / kRate, 0.5);
        fl.run(a.saw(hz * 0.9959 / kRate) + centre);
        fr.run(b.saw(hz * 1.0041 / kRate) + centre);
        const double env = gain * adsrEnv.next();
        m.add(at + i, env * (0.85 * fl.low + 0.15 * fr.low), env * (0.15 * fl.low + 0.85 * fr.low), 0.32,
              0.25);
    }
}

// Bell: a sine phase-modulated by its second harmonic; bright on the strike,
// pure as it rings.
void bell(Mix& m, int64_t step, int32_t pitch, double gain, double tau, double pan) {
    const double hz = noteHz(pitch);
    const int64_t at = stepFrame(step);
    const int64_t n = static_cast<int64_t>(tau * 5.0 * kRate);  // then under -43 dB
    double gl, gr;
    panGains(pan, gl, gr);
    Osc carrier, mod;
    PercussiveEnv env(0.002, tau, kRate);
    const double indexFall = expd(-1.0 / (tau * 0.3 * kRate));
    double index = 1.3 / kTwoPi;
    for (int64_t i = 0; i < n; ++i) {
        const double v = sinTurns(carrier.phase + index * mod.sine(2.0 * hz / kRate)) * gain * env.next() *
                         tailFade(i, n, 600);
        index *= indexFall;
        carrier.advance(hz / kRate);
        m.add(at + i, v * gl, v * gr, 0.35, 0.4);
    }
}

// Arpeggio pluck: a narrow pulse through a low pass whose cutoff the
// arrangement sweeps, echoed.
void pluck(Mix& m, int64_t step, int32_t pitch, double gain, double cutoff, double pan) {
    const double hz = noteHz(pitch);
    const int64_t at = stepFrame(step);
    const int64_t n = static_cast<int64_t>(0.22 * kRate);
    double gl, gr;
    panGains(pan, gl, gr);
    Osc o;
    Svf f;
    PercussiveEnv env(0.002, 0.075, kRate);
    for (int64_t i = 0; i < n; ++i) {
        if (i % 16 == 0) f.set(cutoff * (1.0 + 1.5 * expd(-seconds(i) / 0.03)), 1.8, kRate);
        f.run(o.square(hz / kRate, 0.3));
        const double v = gain * env.next() * f.low * tailFade(i, n, 500);
        m.add(at + i, v * gl, v * gr, 0.4, 0.15);
    }
}

// Pad: each chord tone as three detuned saws spread across the field,
// softened by a fixed low pass, swelling in and out slowly.
void pad(Mix& m, int64_t step, int32_t lengthSteps, const Chord& chord, double gain, double cutoff) {
    const int32_t root = midRoot(chord);
    const int32_t tones[4] = {root, root + chord.third(), root + 7, root + 12};
    const double gate = lengthSteps * kStepSeconds;
    const int64_t at = stepFrame(step);
    const int64_t n = static_cast<int64_t>((gate + 0.6) * kRate);
    constexpr int kVoices = 12;
    Osc osc[kVoices];
    Svf filter[kVoices];
    double inc[kVoices], gl[kVoices], gr[kVoices];
    for (int k = 0; k < kVoices; ++k) {
        const int32_t tone = tones[k / 3];
        const int v = k % 3;
        const double cents = (v - 1) * 9.0 + (tone % 3) * 1.5;
        inc[k] = noteHz(tone + cents / 100.0) / kRate;
        panGains((v - 1) * 0.65, gl[k], gr[k]);
        osc[k].phase = 0.31 * v + 0.17 * (tone % 5);  // no two saws in phase at the start
        osc[k].phase -= std::floor(osc[k].phase);
        filter[k].set(cutoff, 0.7, kRate);
    }
    AdsrEnv adsrEnv(0.25, 0.6, 0.8, 0.6, gate, kRate);
    for (int64_t i = 0; i < n; ++i) {
        double l = 0.0, r = 0.0;
        for (int k = 0; k < kVoices; ++k) {
            filter[k].run(osc[k].saw(inc[k]));
            l += filter[k].low * gl[k];
            r += filter[k].low * gr[k];
        }
        const double env = gain * adsrEnv.next();
        m.add(at + i, env * l, env * r, 0.0, 0.55);
    }
}

// Noise swept up through a band pass over two bars, into the drop.
void riser(Mix& m, int64_t step, int32_t lengthSteps, double gain) {
    const int64_t at = stepFrame(step);
    const int64_t n = stepFrame(step + lengthSteps) - at;
    Rng rng(0x72697365);
    Svf l, r;
    for (int64_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i) / n;
        if (i % 16 == 0) {
            l.set(250.0 * expd(x * 3.5835189384561099), 2.0, kRate);  // 250 * 36^x
            r.set(260.0 * expd(x * 3.5835189384561099), 2.0, kRate);
        }
        l.run(rng.noise());
        r.run(rng.noise());
        const double env = gain * x * x * tailFade(i, n, 900);
        m.add(at + i, env * l.band, env * r.band, 0.0, 0.5);
    }
}

// ---------------------------------------------------------------------------
// Arrangement

void playPhrase(Mix& m, const std::vector<Note>& phrase, int32_t bar, double gain, double cutoff) {
    for (const Note& note : phrase) lead(m, bar * 16 + note.step, note.length, note.pitch, gain, cutoff);
}

void bellPhrase(Mix& m, const std::vector<Note>& phrase, int32_t bar, int32_t transpose, double gain,
                double tau) {
    for (size_t k = 0; k < phrase.size(); ++k) {
        const Note& note = phrase[k];
        bell(m, bar * 16 + note.step, note.pitch + transpose, gain, tau, k % 2 == 0 ? -0.35 : 0.35);
    }
}

void drums(Mix& m, const Kit& kit, int32_t bar) {
    const Section sec = sectionOf(bar);
    const int64_t s0 = bar * 16;
    int hatTurn = 0;
    auto closedHat = [&](int32_t step, double gain) {
        hit(m, kit.hats[hatTurn++ % 4], s0 + step, gain, 0.3, 0.0);
    };

    if (sec == Section::breakdown) {
        if (bar == 40) hit(m, kit.crashLeft, s0, 0.35, -0.4, 0.5);
        if (bar >= 44)
            for (int32_t s = 0; s < 16; ++s) closedHat(s, s % 4 == 2 ? 0.12 : 0.06);
        if (bar == 46) {
            hit(m, kit.kick, s0, 0.7, 0.0, 0.0);
            hit(m, kit.kick, s0 + 8, 0.7, 0.0, 0.0);
            for (int32_t s = 0; s < 16; s += 2) hit(m, kit.snare, s0 + s, 0.15 + 0.02 * s, 0.0, 0.3);
        }
        if (bar == 47) {
            for (int32_t s = 0; s < 16; s += 4) hit(m, kit.kick, s0 + s, 0.8, 0.0, 0.0);
            for (int32_t s = 0; s < 16; ++s) hit(m, kit.snare, s0 + s, 0.3 + 0.025 * s, 0.0, 0.3);
        }
        return;
    }

    // A crash on the first beat of each new part.
    if (bar == 8 || bar == 24 || bar == 48) {
        hit(m, kit.crashLeft, s0, 0.45, -0.5, 0.4);
        hit(m, kit.crashRight, s0, 0.45, 0.5, 0.4);
    }

    // Kick: four on the floor, with a push before every fourth bar in A and
    // an extra off-beat in B.
    const bool fill = bar == 63 || bar == 23 || bar == 39;
    for (int32_t s = 0; s < 16; s += 4) hit(m, kit.kick, s0 + s, 0.9, 0.0, 0.0);
    if ((sec == Section::a || sec == Section::a2) && bar % 4 == 3 && !fill)
        hit(m, kit.kick, s0 + 14, 0.6, 0.0, 0.0);
    if (sec == Section::b && bar % 2 == 1 && !fill) hit(m, kit.kick, s0 + 10, 0.55, 0.0, 0.0);

    // Snare (with a clap layered in B) on two and four, from bar 4 on.
    if (bar >= 4) {
        for (int32_t s : {4, 12}) {
            if (fill && s == 12) continue;
            hit(m, kit.snare, s0 + s, 0.55, 0.0, 0.3);
            if (sec == Section::b || sec == Section::a2) hit(m, kit.clap, s0 + s, 0.3, -0.1, 0.4);
        }
        if (sec == Section::b && !fill) hit(m, kit.snare, s0 + 15, 0.12, 0.0, 0.2);
    }

    // Hats: off-beats alone at the very start, then sixteenths; open hats
    // on the off-beats drive B.
    for (int32_t s = 0; s < 16; ++s) {
        if (fill && s >= 8) break;
        const bool off = s % 4 == 2;
        if (bar < 4) {
            if (off) closedHat(s, 0.16);
            continue;
        }
        if (sec == Section::b && off) {
            hit(m, kit.openHat, s0 + s, 0.13, 0.35, 0.1);
            continue;
        }
        closedHat(s, off ? 0.16 : (s % 2 == 1 ? 0.07 : 0.1));
    }
    if ((sec == Section::a || sec == Section::a2 || sec == Section::outro) && bar % 2 == 1 && !fill)
        hit(m, kit.openHat, s0 + 14, 0.1, 0.35, 0.1);

    // Fills in the last half bar before each new part: snare and toms
    // falling from high to low, the last hits ringing over the downbeat.
    if (fill) {
        hit(m, kit.snare, s0 + 8, 0.4, 0.0, 0.3);
        hit(m, kit.snare, s0 + 9, 0.3, 0.0, 0.3);
        hit(m, kit.toms[0], s0 + 10, 0.5, -0.4, 0.3);
        hit(m, kit.toms[0], s0 + 11, 0.4, -0.4, 0.3);
        hit(m, kit.toms[1], s0 + 12, 0.5, 0.0, 0.3);
        hit(m, kit.toms[1], s0 + 13, 0.4, 0.0, 0.3);
        hit(m, kit.toms[2], s0 + 14, 0.55, 0.4, 0.3);
        hit(m, kit.snare, s0 + 15, 0.45, 0.0, 0.3);
    }
}

void bassLine(Mix& m, int32_t bar) {
    const Section sec = sectionOf(bar);
    const int32_t root = bassRoot(chordOf(bar));
    const int64_t s0 = bar * 16;
    switch (sec) {
        case Section::intro: {
            // Plain eighths, the filter opening bar by bar.
            const double cutoff = 180.0 + 50.0 * bar;
            for (int32_t s = 0; s < 16; s += 2) bass(m, s0 + s, 1.6, root, 0.5, cutoff);
            break;
        }
        case Section::breakdown:
            if (bar < 46) {
                bass(m, s0, 15.5, root, 0.35, 150.0);
            } else {
                for (int32_t s = 0; s < 16; s += 2) bass(m, s0 + s, 1.6, root, 0.45, 250.0 + 30.0 * s);
            }
            break;
        case Section::b: {
            // A gallop: an eighth and two sixteenths on every beat.
            for (int32_t beat = 0; beat < 4; ++beat) {
                const int32_t s = beat * 4;
                bass(m, s0 + s, 1.7, root, 0.5, 320.0);
                bass(m, s0 + s + 2, 0.8, beat % 2 == 1 ? root + 12 : root, 0.42, 320.0);
                bass(m, s0 + s + 3, 0.8, root, 0.42, 320.0);
            }
            break;
        }
        default: {
            // Eighths jumping to the octave: R R O R R O R O.
            static const bool kUp[8] = {false, false, true, false, false, true, false, true};
            const bool fill = bar == 63 || bar == 23;
            for (int32_t k = 0; k < 8; ++k) {
                if (fill && k >= 4) break;
                bass(m, s0 + 2 * k, 1.6, kUp[k] ? root + 12 : root, 0.5, 300.0);
            }
            break;
        }
    }
}

void arpeggio(Mix& m, int32_t bar) {
    const Section sec = sectionOf(bar);
    if (bar < 4) return;
    const Chord chord = chordOf(bar);
    const int32_t root = midRoot(chord) + 12;
    const int32_t up[4] = {0, chord.third(), 7, 12};
    const int32_t down[4] = {12, 7, chord.third(), 0};
    double cutoff = 1800.0, gain = 0.16;
    switch (sec) {
        case Section::intro:
            cutoff = 500.0 * expd((bar - 4) * 0.47000362924573558);  // 500 * 1.6^(bar - 4)
            break;
        case Section::b:
            cutoff = 2400.0;
            gain = 0.13;
            break;
        case Section::breakdown:
            cutoff = 700.0 + 220.0 * (bar - 40);
            gain = 0.2;
            break;
        case Section::outro:
            cutoff = 2600.0;
            gain = 0.19;
            break;
        default:
            break;
    }
    for (int32_t s = 0; s < 16; ++s) {
        if ((bar == 63 || bar == 23 || bar == 39) && s >= 8) break;
        const int32_t offset = sec == Section::b ? down[s % 4] : up[s % 4];
        const int32_t octave = (sec == Section::b && s >= 8) ? 12 : 0;
        const double accent = s % 4 == 0 ? 1.0 : 0.75;
        pluck(m, bar * 16 + s, root + offset + octave, gain * accent, cutoff, s % 2 == 0 ? -0.45 : 0.45);
    }
}

// The groove: drums, bass, arpeggio and pads.
void renderGroove(Mix& m) {
    const Kit kit = makeKit();
    for (int32_t bar = 0; bar < kBars; ++bar) {
        drums(m, kit, bar);
        bassLine(m, bar);
        arpeggio(m, bar);
        const Section sec = sectionOf(bar);
        if (sec == Section::b || sec == Section::breakdown) pad(m, bar * 16, 16, chordOf(bar), 0.05, 1500.0);
    }
}

// The tunes: lead, bells and the riser.
void renderTunes(Mix& m) {
    // The theme in A: call, answer, call, and the answer turning to B.
    playPhrase(m, kThemeCall, 8, 0.34, 1400.0);
    playPhrase(m, kThemeAnswer, 12, 0.34, 1400.0);
    playPhrase(m, kThemeCall, 16, 0.34, 1600.0);
    playPhrase(m, kThemeAnswerToB, 20, 0.34, 1600.0);
    // B: the second theme twice, the second time with bells an octave up.
    playPhrase(m, kSecondCall, 24, 0.34, 1500.0);
    playPhrase(m, kSecondAnswer, 28, 0.34, 1500.0);
    playPhrase(m, kSecondCall, 32, 0.34, 1800.0);
    playPhrase(m, kSecondAnswer, 36, 0.34, 1800.0);
    bellPhrase(m, kSecondCall, 32, 12, 0.07, 0.3);
    bellPhrase(m, kSecondAnswer, 36, 12, 0.07, 0.3);
    // Breakdown: bells alone, then the riser.
    bellPhrase(m, kBreakdownBells, 44, 0, 0.3, 0.6);
    riser(m, 46 * 16, 32, 0.35);
    // A': the theme at full brightness, doubled by bells an octave up.
    playPhrase(m, kThemeCall, 48, 0.36, 2000.0);
    playPhrase(m, kThemeAnswer, 52, 0.36, 2000.0);
    bellPhrase(m, kThemeCall, 48, 12, 0.06, 0.25);
    bellPhrase(m, kThemeAnswer, 52, 12, 0.06, 0.25);
    // Outro: the call once more, darker and softer, then only the groove.
    playPhrase(m, kThemeCall, 56, 0.24, 700.0);
}

// The two halves render side by side into mixes of their own, summed in a
// fixed order afterwards: the result does not depend on the timing.
void render(Mix& m) {
    Mix tunes;
    std::thread worker([&] { renderTunes(tunes); });
    renderGroove(m);
    worker.join();
    auto sum = [](std::vector<float>& into, const std::vector<float>& from) {
        for (size_t i = 0; i < into.size(); ++i) into[i] += from[i];
    };
    sum(m.left, tunes.left);
    sum(m.right, tunes.right);
    sum(m.echo, tunes.echo);
    sum(m.reverb, tunes.reverb);
}

// The echo (dotted eighths, bouncing left and right, darker each time) and
// the reverb, mixed back into the dry signal; then DC is taken out.
void effects(Mix& m) {
    const int64_t n = m.size();
    Delay dl(static_cast<size_t>(stepFrame(3))), dr(static_cast<size_t>(stepFrame(3)));
    OnePole toneL, toneR;
    toneL.set(3500, kRate);
    toneR.set(3500, kRate);
    Reverb roomL(kRate, 0, 0.8, 5000), roomR(kRate, 23, 0.8, 5000);
    const double a = expd(-kTwoPi * 12.0 / kRate);
    double inL = 0.0, outL = 0.0, inR = 0.0, outR = 0.0;
    for (int64_t i = 0; i < n; ++i) {
        const float el = dl.read(), er = dr.read();
        dl.write(static_cast<float>(m.echo[i] + 0.42 * toneR.run(er)));
        dr.write(static_cast<float>(0.42 * toneL.run(el)));
        const float room = m.reverb[i];
        const double l = m.left[i] + 0.55 * el + 0.5 * roomL.run(room);
        const double r = m.right[i] + 0.55 * er + 0.5 * roomR.run(room);
        outL = a * (outL + l - inL);
        inL = l;
        outR = a * (outR + r - inR);
        inR = r;
        m.left[i] = static_cast<float>(outL);
        m.right[i] = static_cast<float>(outR);
    }
}

// Folds the tail onto the start and scales the peak to kPeak.
void wrapAndLevel(Mix& m) {
    for (int64_t i = 0; i < kTail; ++i) {
        m.left[i] += m.left[kFrames + i];
        m.right[i] += m.right[kFrames + i];
    }
    float peak = 0.0f;
    for (int64_t i = 0; i < kFrames; ++i)
        peak = std::max({peak, std::fabs(m.left[i]), std::fabs(m.right[i])});
    const float gain = peak > 0.0f ? static_cast<float>(kPeak / peak) : 0.0f;
    for (int64_t i = 0; i < kFrames; ++i) {
        m.left[i] *= gain;
        m.right[i] *= gain;
    }
}

// ---------------------------------------------------------------------------
// Encoding

bool encode(const Mix& m, const std::string& path) {
    std::vector<unsigned char> out;
    auto page = [&](const ogg_page& og) {
        out.insert(out.end(), og.header, og.header + og.header_len);
        out.insert(out.end(), og.body, og.body + og.body_len);
    };

    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 2, kRate, kQuality) != 0) {
        vorbis_info_clear(&vi);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "TITLE", "trovik");
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, kSerial);

    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    ogg_page og;
    while (ogg_stream_flush(&os, &og) != 0) page(og);

    auto drain = [&]() {
        ogg_packet op;
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op) != 0) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og) != 0) page(og);
            }
        }
    };
    constexpr int64_t kChunk = 8192;
    for (int64_t at = 0; at < kFrames; at += kChunk) {
        const int64_t count = std::min(kChunk, kFrames - at);
        float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(count));
        std::copy(m.left.begin() + at, m.left.begin() + at + count, buffer[0]);
        std::copy(m.right.begin() + at, m.right.begin() + at + count, buffer[1]);
        vorbis_analysis_wrote(&vd, static_cast<int>(count));
        drain();
    }
    vorbis_analysis_wrote(&vd, 0);
    drain();
    while (ogg_stream_flush(&os, &og) != 0) page(og);

    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);

    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

bool writeMusic(const std::string& path) {
    Mix m;
    render(m);
    effects(m);
    wrapAndLevel(m);
    return encode(m, path);
}
