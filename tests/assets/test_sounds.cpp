// The committed sounds: each effect a 16-bit PCM WAV of its channel count,
// rate and length, with the extra chunk after the samples where the game's
// files carry one, peaking under -1 dBFS and starting and ending on silence;
// the music an Ogg Vorbis stream of exactly two minutes that sits under the
// effects and loops without a click.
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

// -1 dBFS on the 16-bit scale.
const double kMinus1Db = 32768.0 * std::pow(10.0, -1.0 / 20.0);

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

TEST_P(SoundsEffect, PeaksUnderMinusOneDbAndStartsAndEndsSilent) {
    const Wav wav = readWav(sourcePath(GetParam().path));
    ASSERT_TRUE(wav.riff);
    ASSERT_GE(wav.samples.size(), 2u * wav.channels);
    int peak = 0;
    for (int16_t s : wav.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_LE(peak, kMinus1Db);
    EXPECT_GE(peak, kMinus1Db / 2.0) << "the effect is far quieter than the others";
    // A sample far from zero at either end is a click when the sound starts
    // or stops.
    for (int c = 0; c < wav.channels; ++c) {
        EXPECT_LE(std::abs(wav.samples[c]), 330) << "channel " << c << " starts with a step";
        EXPECT_LE(std::abs(wav.samples[wav.samples.size() - wav.channels + c]), 330)
            << "channel " << c << " stops with a step";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SoundsEffect, testing::ValuesIn(kEffects),
                         [](const testing::TestParamInfo<EffectRow>& info) {
                             std::string name = info.param.path;
                             name = name.substr(name.rfind('/') + 1);
                             return name.substr(0, name.find('.'));
                         });

// ---------------------------------------------------------------------------
// The music

constexpr int64_t kMusicFrames = 5292000;  // 120.0 s at 44 100 Hz

TEST(SoundsMusic, IsStereoVorbisOfExactlyTwoMinutesLoopingWithoutAClick) {
    OggVorbis_File vf;
    ASSERT_EQ(ov_fopen(sourcePath("assets/sounds/trovik.OGG").c_str(), &vf), 0);
    const vorbis_info* info = ov_info(&vf, -1);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->channels, 2);
    EXPECT_EQ(info->rate, 44100);
    EXPECT_EQ(ov_pcm_total(&vf, -1), kMusicFrames);

    std::vector<int16_t> pcm;
    pcm.reserve(static_cast<size_t>(kMusicFrames) * 2);
    char buffer[65536];
    int section = 0;
    long n;
    while ((n = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &section)) > 0) {
        const auto* s = reinterpret_cast<const int16_t*>(buffer);
        pcm.insert(pcm.end(), s, s + n / 2);
    }
    ov_clear(&vf);
    ASSERT_EQ(n, 0) << "decoding failed";
    ASSERT_EQ(static_cast<int64_t>(pcm.size()), kMusicFrames * 2);

    // Under the effects: at least 3 dB below their -1 dBFS, and not faint.
    int peak = 0;
    for (int16_t s : pcm) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_LE(peak, kMinus1Db * std::pow(10.0, -3.0 / 20.0));
    EXPECT_GE(peak, 32768.0 * std::pow(10.0, -12.0 / 20.0));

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
