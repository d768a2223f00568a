// The committed sounds: each effect a 16-bit PCM WAV of its channel count,
// rate and length, with the extra chunk after the samples where the game's
// files carry one, peaking at -3 dBFS at most, clearly louder than the music
// and starting and ending on silence, the shot hit over the music wherever it
// starts; the music an Ogg Vorbis stream of exactly two minutes that sits
// under the effects and loops without a click.
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace {

std::string sourcePath(const std::string& relative) {
    return std::string(TROVIK_SOURCE_DIR) + "/" + relative;
}

std::vector<uint8_t> readBytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return bytes;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(file);
    return bytes;
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint16_t le16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

// What a walk over a WAV file's chunks finds.
struct Wav {
    bool riff = false;  // RIFF/WAVE header, every chunk inside the file
    int format = 0, channels = 0, rate = 0, bits = 0;
    std::vector<int16_t> samples;  // interleaved
    int chunksAfterData = 0;

    size_t frames() const { return channels > 0 ? samples.size() / channels : 0; }
};

Wav readWav(const std::string& path) {
    Wav wav;
    const std::vector<uint8_t> b = readBytes(path);
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
        std::string(b.begin() + 8, b.begin() + 12) != "WAVE" || le32(b, 4) + 8 != b.size())
        return wav;
    bool dataSeen = false;
    size_t at = 12;
    while (at + 8 <= b.size()) {
        const std::string id(b.begin() + at, b.begin() + at + 4);
        const size_t size = le32(b, at + 4);
        const size_t body = at + 8;
        if (body + size > b.size()) return wav;
        if (id == "fmt " && size >= 16) {
            wav.format = le16(b, body);
            wav.channels = le16(b, body + 2);
            wav.rate = static_cast<int>(le32(b, body + 4));
            wav.bits = le16(b, body + 14);
        } else if (id == "data") {
            dataSeen = true;
            for (size_t i = 0; i + 1 < size; i += 2)
                wav.samples.push_back(static_cast<int16_t>(le16(b, body + i)));
        } else if (dataSeen) {
            ++wav.chunksAfterData;
        }
        at = body + size + (size & 1);
    }
    wav.riff = dataSeen && at == b.size();
    return wav;
}

double dbfs(double db) {
    return 32768.0 * std::pow(10.0, db / 20.0);
}

// No effect peaks above this: several start at once (six when a ship hit
// ends the clock) and go into the mix together with the music.
const double kEffectCeiling = dbfs(-3.0);

// RMS of every stretch of `seconds` (both channels together), one stretch
// starting every `hop` frames.
std::vector<double> loudness(const std::vector<int16_t>& samples, int channels, int rate, double seconds,
                             size_t hop = 1) {
    const size_t window = static_cast<size_t>(std::lround(seconds * rate));
    const size_t frames = samples.size() / channels;
    std::vector<double> out;
    double power = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            const double in = samples[i * channels + c];
            const double gone = i >= window ? samples[(i - window) * channels + c] : 0.0;
            power += (in * in - gone * gone) / channels;
        }
        if (i + 1 >= window && (i + 1 - window) % hop == 0) out.push_back(std::sqrt(power / window));
    }
    return out;
}

constexpr int64_t kMusicFrames = 5292000;  // 120.0 s at 44 100 Hz

// The whole track decoded, once for every test that listens to it.
const std::vector<int16_t>& musicPcm() {
    static const std::vector<int16_t> pcm = [] {
        std::vector<int16_t> out;
        OggVorbis_File vf;
        if (ov_fopen(sourcePath("assets/sounds/trovik.OGG").c_str(), &vf) != 0) return out;
        out.reserve(static_cast<size_t>(kMusicFrames) * 2);
        char buffer[65536];
        int section = 0;
        long n;
        while ((n = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &section)) > 0) {
            const auto* s = reinterpret_cast<const int16_t*>(buffer);
            out.insert(out.end(), s, s + n / 2);
        }
        ov_clear(&vf);
        if (n < 0) out.clear();  // decoding failed
        return out;
    }();
    return pcm;
}

// ---------------------------------------------------------------------------
// The eight effects

struct EffectRow {
    const char* path;
    int channels;
    int rate;
    double seconds;
    bool extraChunk;  // a chunk after the sample data
};

std::ostream& operator<<(std::ostream& out, const EffectRow& row) {
    return out << row.path;
}

const EffectRow kEffects[] = {
    {"assets/sounds/itemScore.wav", 1, 48000, 0.42, false},
    {"assets/sounds/itemTime.wav", 2, 44100, 0.57, true},
    {"assets/sounds/enemyHit.wav", 2, 44100, 0.28, false},
    {"assets/sounds/enemyExplode.wav", 2, 44100, 0.31, true},
    {"assets/sounds/levelUp.wav", 2, 48000, 2.77, false},
    {"assets/sounds/timeWarning.wav", 2, 44100, 0.47, true},
    {"assets/sounds/playerHit.wav", 2, 44100, 0.73, true},
    {"assets/sounds/playerExplode.wav", 1, 11025, 0.48, false},
};

class SoundsEffect : public testing::TestWithParam<EffectRow> {};

TEST_P(SoundsEffect, IsPcmWavOfItsFormatAndLength) {
    const EffectRow& row = GetParam();
    const Wav wav = readWav(sourcePath(row.path));
    ASSERT_TRUE(wav.riff) << "not a well-formed WAV file";
    EXPECT_EQ(wav.format, 1) << "PCM";
    EXPECT_EQ(wav.bits, 16);
    EXPECT_EQ(wav.channels, row.channels);
    EXPECT_EQ(wav.rate, row.rate);
    ASSERT_GT(wav.rate, 0);
    EXPECT_NEAR(static_cast<double>(wav.frames()) / wav.rate, row.seconds, 0.01);
    EXPECT_EQ(wav.chunksAfterData, row.extraChunk ? 1 : 0);
}

TEST_P(SoundsEffect, PeaksUnderTheCeilingAndStartsAndEndsSilent) {
    const Wav wav = readWav(sourcePath(GetParam().path));
    ASSERT_TRUE(wav.riff);
    ASSERT_GE(wav.samples.size(), 2u * wav.channels);
    int peak = 0;
    for (int16_t s : wav.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_LE(peak, kEffectCeiling);
    // A sample far from zero at either end is a click when the sound starts
    // or stops.
    for (int c = 0; c < wav.channels; ++c) {
        EXPECT_LE(std::abs(wav.samples[c]), 330) << "channel " << c << " starts with a step";
        EXPECT_LE(std::abs(wav.samples[wav.samples.size() - wav.channels + c]), 330)
            << "channel " << c << " stops with a step";
    }
}

// Held under the ceiling, every effect must still be heard over the music:
// its loudest 50 ms stand at least 5 dB over the music's typical 50 ms.
TEST_P(SoundsEffect, StandsClearlyAboveTheMusic) {
    const Wav wav = readWav(sourcePath(GetParam().path));
    ASSERT_TRUE(wav.riff);
    const std::vector<double> effect = loudness(wav.samples, wav.channels, wav.rate, 0.05);
    ASSERT_FALSE(effect.empty());
    static const double typical = [] {
        std::vector<double> music = loudness(musicPcm(), 2, 44100, 0.05, 441);
        if (music.empty()) return 0.0;
        std::nth_element(music.begin(), music.begin() + music.size() / 2, music.end());
        return music[music.size() / 2];
    }();
    ASSERT_GT(typical, 0.0) << "the music did not decode";
    EXPECT_GE(*std::max_element(effect.begin(), effect.end()), typical * std::pow(10.0, 5.0 / 20.0));
}

// The shot hit is heard most often, at any moment of the music, its drum hits
// included: wherever in the music it starts, its loudest 50 ms stand at least
// 6 dB over the music's own level in those same 50 ms.
TEST(SoundsHit, StandsSixDecibelsOverTheMusicWhereverItStarts) {
    const Wav hit = readWav(sourcePath("assets/sounds/enemyHit.wav"));
    ASSERT_TRUE(hit.riff);
    ASSERT_EQ(hit.channels, 2);
    ASSERT_EQ(hit.rate, 44100);
    const std::vector<int16_t>& music = musicPcm();
    ASSERT_EQ(static_cast<int64_t>(music.size()), kMusicFrames * 2) << "decoding failed";
    const size_t window = 2205;  // 50 ms
    // Where in the hit its loudest 50 ms begin, and how loud they are.
    const std::vector<double> hitLoudness = loudness(hit.samples, 2, hit.rate, 0.05);
    ASSERT_FALSE(hitLoudness.empty());
    const auto loudest = std::max_element(hitLoudness.begin(), hitLoudness.end());
    const size_t offset = static_cast<size_t>(loudest - hitLoudness.begin());
    // The music's level over every 50 ms, one start every 10 ms, round the
    // loop's seam too: the music window of a hit starting at frame p begins
    // at p + offset.
    std::vector<int16_t> looped(music.begin(), music.end());
    looped.insert(looped.end(), music.begin(), music.begin() + window * 2);
    const std::vector<double> musicLoudness = loudness(looped, 2, 44100, 0.05);
    double worst = 1e9, worstAt = 0.0;
    std::vector<double> margins;
    for (size_t start = 0; start < static_cast<size_t>(kMusicFrames); start += 441) {
        const double under = musicLoudness[(start + offset) % kMusicFrames];
        const double margin = 20.0 * std::log10(*loudest / std::max(under, 1.0));
        margins.push_back(margin);
        if (margin < worst) worst = margin, worstAt = start / 44100.0;
    }
    std::nth_element(margins.begin(), margins.begin() + margins.size() / 2, margins.end());
    std::printf("the hit over the music: at least %.2f dB (starting %.2f s in), median %.2f dB\n", worst,
                worstAt, margins[margins.size() / 2]);
    EXPECT_GE(worst, 6.0) << "a hit starting " << worstAt << " s into the music";
}

INSTANTIATE_TEST_SUITE_P(Table, SoundsEffect, testing::ValuesIn(kEffects),
                         [](const testing::TestParamInfo<EffectRow>& info) {
                             std::string name = info.param.path;
                             name = name.substr(name.rfind('/') + 1);
                             return name.substr(0, name.find('.'));
                         });

// ---------------------------------------------------------------------------
// The music

TEST(SoundsMusic, IsStereoVorbisOfExactlyTwoMinutesLoopingWithoutAClick) {
    OggVorbis_File vf;
    ASSERT_EQ(ov_fopen(sourcePath("assets/sounds/trovik.OGG").c_str(), &vf), 0);
    const vorbis_info* info = ov_info(&vf, -1);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->channels, 2);
    EXPECT_EQ(info->rate, 44100);
    EXPECT_EQ(ov_pcm_total(&vf, -1), kMusicFrames);
    ov_clear(&vf);

    const std::vector<int16_t>& pcm = musicPcm();
    ASSERT_EQ(static_cast<int64_t>(pcm.size()), kMusicFrames * 2) << "decoding failed";

    // Under the effects: at least 2 dB below their ceiling, and not faint.
    int peak = 0;
    for (int16_t s : pcm) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_LE(peak, dbfs(-5.0));
    EXPECT_GE(peak, dbfs(-12.0));

    // The seam: the step from the last frame back to the first is no bigger
    // than the steps the music itself makes around it.
    const size_t frames = pcm.size() / 2;
    for (int c = 0; c < 2; ++c) {
        auto at = [&](size_t frame) { return static_cast<int>(pcm[(frame % frames) * 2 + c]); };
        int local = 0;
        for (size_t f = frames - 32; f < frames + 32; ++f)
            if (f != frames - 1) local = std::max(local, std::abs(at(f + 1) - at(f)));
        const int seam = std::abs(at(0) - at(frames - 1));
        EXPECT_LE(seam, local) << "channel " << c << " clicks at the loop point";
        EXPECT_LE(seam, 1000) << "channel " << c << " clicks at the loop point";
    }
}

}  // namespace
