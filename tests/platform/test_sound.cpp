// Sound loading (WAV and Ogg Vorbis from memory), the conversion to a device
// at another rate, the mixer and the headless record of sounds played.
#include <gtest/gtest.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <random>

#include "media_bytes.h"
#include "mixer.h"
#include "platform.h"
#include "test_hooks.h"

namespace {

using media_bytes::Bytes;
using media_bytes::decodeWhole;
using platform_internal::mixVoices;
using platform_internal::SampleData;
using platform_internal::soundSamples;
using platform_internal::Voice;

using media_bytes::makeWav;
using media_bytes::putChunk;
using media_bytes::WavLayout;

Bytes chunk(const char* id, std::size_t size) {
    Bytes b;
    putChunk(b, id, Bytes(size, 0x55));
    return b;
}

// Registered bytes must outlive their loads: every test keeps its own here.
SoundRef loadBytes(const std::string& path, const Bytes& bytes, int flags = 0) {
    static std::vector<std::unique_ptr<Bytes>> kept;
    kept.push_back(std::make_unique<Bytes>(bytes));
    IncbinBytes(path, kept.back()->data(), kept.back()->size());
    return LoadSound(std::string(kIncbinPrefix) + path, flags);
}

std::vector<std::int16_t> ramp(std::size_t count) {
    std::vector<std::int16_t> v(count);
    for (std::size_t i = 0; i < count; ++i) v[i] = static_cast<std::int16_t>(i * 37 % 60000 - 30000);
    return v;
}

// An Ogg Vorbis stream of a sine tone, encoded in memory.
Bytes encodeTone(int channels, int rate, int frames, double hertz, float amplitude) {
    vorbis_info info;
    vorbis_info_init(&info);
    EXPECT_EQ(vorbis_encode_init_vbr(&info, channels, rate, 0.5f), 0);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 7);

    Bytes out;
    ogg_page page;
    auto putPage = [&] {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    while (ogg_stream_flush(&stream, &page)) putPage();

    float** buffer = vorbis_analysis_buffer(&dsp, frames);
    for (int i = 0; i < frames; ++i) {
        const float v = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * hertz * i / rate));
        for (int c = 0; c < channels; ++c) buffer[c][i] = v;
    }
    vorbis_analysis_wrote(&dsp, frames);
    vorbis_analysis_wrote(&dsp, 0);
    ogg_packet packet;
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
        vorbis_analysis(&block, nullptr);
        vorbis_bitrate_addblock(&block);
        while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
            ogg_stream_packetin(&stream, &packet);
            while (ogg_stream_pageout(&stream, &page)) putPage();
        }
    }
    while (ogg_stream_flush(&stream, &page)) putPage();

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

double rms(const std::vector<std::int16_t>& v) {
    double sum = 0;
    for (std::int16_t s : v) sum += static_cast<double>(s) * s;
    return v.empty() ? 0 : std::sqrt(sum / v.size());
}

// ---------------------------------------------------------------------------
// WAV
// ---------------------------------------------------------------------------

TEST(SoundWav, StereoAtTheMixRateKeepsEverySampleAndPassesOverOtherChunks) {
    ASSERT_EQ(platform_internal::mixRate(), 44100);  // no device in tests
    const auto samples = ramp(2 * 301);
    WavLayout layout;
    layout.before = chunk("JUNK", 5);  // odd size: padded
    layout.after = chunk("LIST", 27);  // after the data, as in the game's effects
    layout.after.insert(layout.after.end(), {'c', 'u', 'e', ' ', 4});  // a tail cut short: ignored
    const SoundRef sound = loadBytes("t/stereo.wav", makeWav(samples, layout), SOUND_LOOP);
    ASSERT_TRUE(sound);
    const SoundInfo info = GetSoundInfo(sound);
    EXPECT_EQ(info.name, "incbin::t/stereo.wav");
    EXPECT_EQ(info.sourceRate, 44100);
    EXPECT_EQ(info.sourceChannels, 2);
    EXPECT_EQ(info.sourceFrames, 301u);
    EXPECT_TRUE(info.loop);
    EXPECT_EQ(*soundSamples(sound), samples);
}

TEST(SoundWav, MonoAndOtherRatesAreConvertedToStereoAtTheMixRate) {
    struct Case {
        int channels;
        std::uint32_t rate;
        std::size_t frames;
        std::size_t dataExtra;
    };
    for (const Case& c : {Case{1, 44100, 1000, 0}, Case{1, 11025, 1000, 1}, Case{2, 48000, 4800, 3},
                          Case{2, 22050, 2205, 0}}) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels at " << c.rate);
        std::vector<std::int16_t> samples(c.frames * c.channels, 8000);
        WavLayout layout;
        layout.channels = c.channels;
        layout.rate = c.rate;
        layout.dataExtra = c.dataExtra;  // a partial frame, dropped
        const SoundRef sound = loadBytes("t/convert.wav", makeWav(samples, layout));
        ASSERT_TRUE(sound);
        const SoundInfo info = GetSoundInfo(sound);
        EXPECT_EQ(info.sourceRate, static_cast<int>(c.rate));
        EXPECT_EQ(info.sourceChannels, c.channels);
        EXPECT_EQ(info.sourceFrames, c.frames);
        EXPECT_FALSE(info.loop);
        const auto& mixed = *soundSamples(sound);
        ASSERT_EQ(mixed.size() % 2, 0u);
        const double expectedFrames = static_cast<double>(c.frames) * 44100 / c.rate;
        EXPECT_NEAR(mixed.size() / 2.0, expectedFrames, expectedFrames * 0.02);
        // Past the resampler's edges, a steady level stays steady on both sides.
        const std::size_t mid = mixed.size() / 2 & ~std::size_t{1};
        EXPECT_NEAR(mixed[mid], 8000, 200);
        EXPECT_EQ(mixed[mid], mixed[mid + 1]);
    }
}

// Rate conversion is band-limited and in tune: a tone below both Nyquist
// rates comes out as the same sine at the mix rate, and one that the mix rate
// cannot carry is taken out rather than folded back as a false tone.
TEST(SoundWav, OtherRatesConvertWithoutDistortionOrAliasing) {
    struct Case {
        int rate;
        double hertz;
        bool kept;
    };
    for (const Case& c :
         {Case{48000, 1000.0, true}, Case{48000, 12000.0, true}, Case{11025, 3000.0, true},
          Case{22050, 440.0, true}, Case{48000, 23500.0, false}, Case{96000, 30000.0, false}}) {
        SCOPED_TRACE(testing::Message() << c.hertz << " Hz at " << c.rate);
        const std::size_t frames = static_cast<std::size_t>(c.rate) / 4;
        std::vector<std::int16_t> tone(frames);
        for (std::size_t i = 0; i < frames; ++i)
            tone[i] = static_cast<std::int16_t>(
                std::lrint(16000 * std::sin(2 * std::numbers::pi * c.hertz * i / c.rate)));
        WavLayout layout;
        layout.channels = 1;
        layout.rate = static_cast<std::uint32_t>(c.rate);
        const SoundRef sound = loadBytes("t/tone.wav", makeWav(tone, layout));
        ASSERT_TRUE(sound);
        const auto& mixed = *soundSamples(sound);
        // Away from the edges, where the input's silence around it is felt.
        double error = 0, power = 0;
        const std::size_t count = mixed.size() / 2;
        for (std::size_t j = count / 8; j < count - count / 8; ++j) {
            const double ideal =
                c.kept ? 16000 * std::sin(2 * std::numbers::pi * c.hertz * j / 44100.0) : 0.0;
            error += (mixed[2 * j] - ideal) * (mixed[2 * j] - ideal);
            power += 16000.0 * 16000.0 / 2;
            ASSERT_EQ(mixed[2 * j], mixed[2 * j + 1]) << j;
        }
        // At least 60 dB down, in tune or gone.
        EXPECT_LT(10 * std::log10(error / power), -60.0);
    }
}

TEST(SoundWav, DamagedOrUnsupportedFilesGiveNull) {
    const auto samples = ramp(64);
    const Bytes good = makeWav(samples);
    auto withFmt = [&](auto change) {
        WavLayout layout;
        change(layout);
        return makeWav(samples, layout);
    };
    Bytes noData(good.begin(), good.begin() + 12 + 8 + 16);
    Bytes noFmt{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    putChunk(noFmt, "data", Bytes(8, 1));
    Bytes shortFmt{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    putChunk(shortFmt, "fmt ", Bytes{1, 0, 2, 0, 0x44, 0xAC, 0, 0});
    putChunk(shortFmt, "data", Bytes(8, 1));
    Bytes hugeData = good;
    hugeData[43] = 0xFF;  // the data size's top byte
    Bytes hugeFmt = good;
    hugeFmt[19] = 0x7F;
    Bytes notWave = good;
    notWave[8] = 'X';

    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"empty", {}},
        {"header only", Bytes(good.begin(), good.begin() + 12)},
        {"not WAVE", notWave},
        {"not a sound", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!'}},
        {"no data", noData},
        {"no fmt", noFmt},
        {"fmt too short", shortFmt},
        {"data beyond the end", hugeData},
        {"fmt beyond the end", hugeFmt},
        {"8-bit", withFmt([](WavLayout& s) { s.bits = 8; })},
        {"float", withFmt([](WavLayout& s) { s.tag = 3; })},
        {"3 channels", withFmt([](WavLayout& s) { s.channels = 3; })},
        {"no channels", withFmt([](WavLayout& s) { s.channels = 0; })},
        {"rate 0", withFmt([](WavLayout& s) { s.rate = 0; })},
        {"rate absurd", withFmt([](WavLayout& s) { s.rate = 0xFFFFFFFF; })},
    };
    for (const auto& [what, bytes] : cases) {
        EXPECT_FALSE(loadBytes("t/bad.wav", bytes)) << what;
    }
    // Cut anywhere before its end, a file that ends with its data is damaged.
    for (std::size_t length = 0; length < good.size(); ++length) {
        EXPECT_FALSE(loadBytes("t/cut.wav", Bytes(good.begin(), good.begin() + length))) << length;
    }
    EXPECT_FALSE(LoadSound("incbin::t/never-registered.wav"));
}

TEST(SoundWav, RandomDamageNeverCrashes) {
    WavLayout layout;
    layout.after = chunk("LIST", 9);
    const Bytes good = makeWav(ramp(40), layout);
    std::mt19937 random(5);
    for (int round = 0; round < 3000; ++round) {
        Bytes bytes = good;
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < changes; ++i)
            bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
        bytes.resize(random() % (bytes.size() + 1));
        if (const SoundRef sound = loadBytes("t/fuzz.wav", bytes)) {
            EXPECT_EQ(soundSamples(sound)->size() % 2, 0u);
        }
    }
}

// ---------------------------------------------------------------------------
// Ogg Vorbis
// ---------------------------------------------------------------------------

// Long tracks are decoded in pieces side by side; tests pick how many, and
// put it back to the machine's own choice afterwards.
struct Pieces {
    explicit Pieces(int pieces) { platform_internal::decodeInPieces(pieces); }
    ~Pieces() { platform_internal::decodeInPieces(0); }
};

TEST(SoundOgg, DecodesWholeFromMemoryIntoTheMixFormat) {
    struct Case {
        int channels;
        int rate;
        int frames;
    };
    for (const Case& c : {Case{2, 44100, 44100}, Case{1, 22050, 11025}}) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels at " << c.rate);
        const Bytes ogg = encodeTone(c.channels, c.rate, c.frames, 440.0, 0.5f);
        const SoundRef sound = loadBytes("t/tone.ogg", ogg, SOUND_LOOP);
        ASSERT_TRUE(sound);
        const SoundInfo info = GetSoundInfo(sound);
        EXPECT_EQ(info.sourceRate, c.rate);
        EXPECT_EQ(info.sourceChannels, c.channels);
        EXPECT_EQ(info.sourceFrames, static_cast<std::size_t>(c.frames));
        EXPECT_TRUE(info.loop);
        const auto& mixed = *soundSamples(sound);
        EXPECT_NEAR(mixed.size() / 2.0, c.frames * 44100.0 / c.rate, 64);
        // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt 2 of full scale.
        EXPECT_NEAR(rms(mixed), 0.5 / std::sqrt(2.0) * 32767, 1200);
        if (c.channels == 2 && c.rate == 44100) {
            EXPECT_EQ(mixed, decodeWhole(ogg));
        }
    }
}

// However the track is cut into pieces, laid end to end they are the plain
// decode, sample for sample, across every seam.
TEST(SoundOgg, PiecesDecodedSideBySideAreThePlainDecode) {
    const Bytes ogg = encodeTone(2, 44100, 3 * 44100 + 17, 523.25, 0.6f);
    const std::vector<std::int16_t> plain = decodeWhole(ogg);
    ASSERT_EQ(plain.size(), 2u * (3 * 44100 + 17));
    for (int pieces : {1, 2, 3, 7, 8}) {
        SCOPED_TRACE(testing::Message() << pieces << " pieces");
        const Pieces fixed(pieces);
        const SoundRef sound = loadBytes("t/pieces.ogg", ogg);
        ASSERT_TRUE(sound);
        EXPECT_EQ(*soundSamples(sound), plain);
    }
}

// Damaged files give nothing or what the plain decode of them gives: a piece
// that meets damage sends the whole file the plain way.
TEST(SoundOgg, DamagedStreamsNeverCrash) {
    const Bytes ogg = encodeTone(2, 44100, 20000, 300.0, 0.4f);
    EXPECT_FALSE(loadBytes("t/bad.ogg", Bytes{'O', 'g', 'g', 'S', 1, 2, 3}));
    EXPECT_FALSE(loadBytes("t/bad.ogg", Bytes(ogg.begin(), ogg.begin() + 40)));
    const Pieces fixed(4);
    const Bytes half(ogg.begin(), ogg.begin() + ogg.size() / 2);
    if (const SoundRef sound = loadBytes("t/half.ogg", half)) {
        EXPECT_LT(GetSoundInfo(sound).sourceFrames, 20000u);
        EXPECT_EQ(*soundSamples(sound), decodeWhole(half));
    }
    std::mt19937 random(11);
    for (int round = 0; round < 200; ++round) {
        Bytes bytes = ogg;
        for (int i = 0; i < 8; ++i) bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
        const SoundRef inPieces = loadBytes("t/fuzz.ogg", bytes);
        platform_internal::decodeInPieces(1);
        const SoundRef plain = loadBytes("t/fuzz.ogg", bytes);
        platform_internal::decodeInPieces(4);
        ASSERT_EQ(inPieces == nullptr, plain == nullptr) << round;
        if (plain) {
            ASSERT_TRUE(*soundSamples(inPieces) == *soundSamples(plain)) << round;
        }
    }
}

// ---------------------------------------------------------------------------
// A device at another rate
// ---------------------------------------------------------------------------

// However a conversion is cut into pieces, laid end to end they are the
// conversion in one piece, bit for bit: every output frame reads the input
// across the seams, so nothing clicks or drifts there.
TEST(SoundRate, ConversionInPiecesIsTheWholeConversion) {
    struct Case {
        int channels, rate, dstRate;
        std::size_t frames;
    };
    // Up, down, from mono, and 44101, whose many phases take the path that
    // works out each frame's weights afresh.
    for (const Case& c :
         {Case{2, 44100, 48000, 30011}, Case{2, 48000, 44100, 30011}, Case{1, 22050, 48000, 9001},
          Case{2, 44100, 22050, 30011}, Case{2, 44100, 44101, 5003}}) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels from " << c.rate << " to " << c.dstRate);
        std::mt19937 random(static_cast<unsigned>(c.rate));
        std::vector<std::int16_t> input(c.frames * c.channels);
        for (std::int16_t& sample : input) sample = static_cast<std::int16_t>(random() % 40000 - 20000);
        const auto whole =
            platform_internal::convertToMix(input.data(), c.frames, c.channels, c.rate, c.dstRate);
        ASSERT_TRUE(whole);
        for (int pieces : {2, 3, 7, 8, 61}) {
            const auto cut = platform_internal::convertToMix(input.data(), c.frames, c.channels, c.rate,
                                                             c.dstRate, pieces);
            ASSERT_TRUE(cut);
            EXPECT_TRUE(*cut == *whole) << pieces << " pieces";
        }
    }
}

// The headless device opened at 48 kHz, as many sound cards run; at 44.1
// kHz again afterwards, as the other tests expect.
class SoundAt48kHz : public ::testing::Test {
protected:
    void SetUp() override { headless::Use(48000); }
    void TearDown() override {
        headless::Use();
        Graphics(headless::kWidth, headless::kHeight);
    }

    // Registers the bytes and starts their decode ahead, as registering a
    // built-in file does; the locator that loads them.
    static std::string decodeAhead(const std::string& path, const Bytes& bytes) {
        const std::string locator = media_bytes::registerAt(path, media_bytes::keep(bytes));
        platform_internal::decodeSoundAhead(IncbinFind(locator));
        return locator;
    }
};

// The music decoded ahead is converted to the device's rate in pieces side
// by side as soon as the device opens, and comes out as the plain decode
// converted whole, bit for bit, however many pieces.
TEST_F(SoundAt48kHz, MusicDecodedAheadIsConvertedToTheDevicesRateAsAWhole) {
    constexpr int kFrames = 3 * 44100 + 17;
    const Bytes ogg = encodeTone(2, 44100, kFrames, 523.25, 0.6f);
    const std::vector<std::int16_t> plain = decodeWhole(ogg);
    const auto whole = platform_internal::convertToMix(plain.data(), kFrames, 2, 44100, 48000);
    ASSERT_TRUE(whole);
    for (int pieces : {1, 2, 3, 7, 8}) {
        SCOPED_TRACE(testing::Message() << pieces << " pieces");
        const Pieces fixed(pieces);
        headless::Use(48000);
        const std::string locator = decodeAhead("t/ahead.ogg", ogg);
        Graphics(headless::kWidth, headless::kHeight);
        ASSERT_EQ(platform_internal::mixRate(), 48000);
        const SoundRef sound = LoadSound(locator, SOUND_LOOP);
        ASSERT_TRUE(sound);
        EXPECT_TRUE(*soundSamples(sound) == *whole);
        const SoundInfo info = GetSoundInfo(sound);
        EXPECT_EQ(info.sourceRate, 44100);
        EXPECT_EQ(info.sourceChannels, 2);
        EXPECT_EQ(info.sourceFrames, static_cast<std::size_t>(kFrames));
        EXPECT_TRUE(info.loop);
    }
}

// Sounds loaded before the device opens are at the mix rate of the time,
// and are brought to the device's as it opens.
TEST_F(SoundAt48kHz, SoundsLoadedBeforeTheDeviceOpensAreBroughtToItsRate) {
    constexpr int kFrames = 2 * 44100 + 5;
    const Bytes ogg = encodeTone(2, 44100, kFrames, 440.0, 0.5f);
    const std::vector<std::int16_t> plain = decodeWhole(ogg);
    WavLayout layout;
    layout.channels = 1;
    layout.rate = 22050;
    const SoundRef effect = loadBytes("t/early.wav", makeWav(ramp(2205), layout));
    const SoundRef music = LoadSound(decodeAhead("t/early.ogg", ogg));
    ASSERT_TRUE(effect && music);
    ASSERT_EQ(platform_internal::mixRate(), 44100);  // no device yet
    EXPECT_TRUE(*soundSamples(music) == plain);
    EXPECT_EQ(soundSamples(effect)->size(), 2u * 4410);

    Graphics(headless::kWidth, headless::kHeight);
    ASSERT_EQ(platform_internal::mixRate(), 48000);
    EXPECT_TRUE(*soundSamples(music) ==
                *platform_internal::convertToMix(plain.data(), kFrames, 2, 44100, 48000));
    EXPECT_EQ(soundSamples(effect)->size(), 2u * 4800);
}

// ---------------------------------------------------------------------------
// Mixer
// ---------------------------------------------------------------------------

SampleData data(std::vector<std::int16_t> v) {
    return std::make_shared<const std::vector<std::int16_t>>(std::move(v));
}

// Below the knee the mix is the sum at the mixer's gain; past it the curve
// goes on rising, smoothly, and never reaches full scale, whatever piles up.
TEST(SoundMixer, VoicesSumAtTheGainAndTheLimiterNeverReachesFullScale) {
    std::vector<Voice> voices{{data({100, -100, 3000, -3000, 20000, 7}), 0, false},
                              {data({50, 50, 3000, -3000, 12767, -7}), 0, false}};
    std::vector<std::int16_t> out(6, 1);
    platform_internal::Limiter limiter;
    mixVoices(voices, out.data(), out.size(), limiter);
    const int sums[] = {150, -50, 6000, -6000, 32767, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], std::lrint(sums[i] * platform_internal::kMixGain)) << i;

    int previous = platform_internal::limited(0);
    int steepest = 0;
    for (std::int32_t sum = 1; sum <= 40 * 32768; sum += 7) {
        const int now = platform_internal::limited(sum);
        ASSERT_GE(now, previous) << sum;
        ASSERT_LT(now, 32767) << sum;
        ASSERT_EQ(platform_internal::limited(-sum), -now) << sum;
        steepest = std::max(steepest, now - previous);
        previous = now;
    }
    // No step at the knee: 7 in never gives more than 7 at the gain, plus rounding.
    EXPECT_LE(steepest, static_cast<int>(7 * platform_internal::kMixGain) + 2);
    // A dozen full-scale voices at once.
    std::vector<Voice> loud;
    for (int i = 0; i < 12; ++i)
        loud.push_back({data(std::vector<std::int16_t>(64, i % 2 ? 32767 : -32768)), 0, false});
    std::vector<std::int16_t> mixed(64);
    mixVoices(loud, mixed.data(), mixed.size(), limiter);
    for (std::int16_t sample : mixed) EXPECT_GT(std::abs(static_cast<int>(sample)), 0);
    for (std::int16_t sample : mixed) EXPECT_LT(std::abs(static_cast<int>(sample)), 32767);
}

// A long pile-up: the limiter turns the mix down to the knee within a block
// and holds it there, rather than pressing it against the ceiling; once the
// pile-up is over, it comes back up to plain gain within a second.
TEST(SoundMixer, LimiterRidesALongPileUpAtTheKneeAndLetsGo) {
    std::vector<std::int16_t> tone(2 * 22050), quiet(2 * 2 * 44100);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<std::int16_t>(i / 2 % 50 < 25 ? 26000 : -26000);
    for (std::size_t i = 0; i < quiet.size(); ++i)
        quiet[i] = static_cast<std::int16_t>(i / 2 % 40 < 20 ? 3000 : -3000);
    std::vector<Voice> voices{{data(quiet), 0, false}};
    for (int i = 0; i < 4; ++i) voices.push_back({data(tone), 0, false});
    platform_internal::Limiter limiter;
    std::vector<std::int16_t> out(quiet.size());
    for (std::size_t at = 0; at < out.size(); at += 1024) {
        mixVoices(voices, out.data() + at, std::min<std::size_t>(1024, out.size() - at), limiter);
    }
    int peak = 0;
    for (std::size_t i = 512; i < tone.size(); ++i) peak = std::max(peak, std::abs(static_cast<int>(out[i])));
    // Near the knee (a block whose peak rises over the last one's starts a
    // little above it), far from the ceiling.
    EXPECT_LE(peak, (platform_internal::kLimiterKnee + platform_internal::kLimiterCeiling) / 2);
    EXPECT_GE(peak, platform_internal::kLimiterKnee * 0.95);
    // Half a second after the pile-up, well on the way back; a second after, all the way.
    const std::size_t halfSecond = tone.size() + 44100, second = tone.size() + 2 * 44100;
    EXPECT_GT(std::abs(static_cast<int>(out[halfSecond])),
              std::abs(static_cast<int>(platform_internal::limited(quiet[halfSecond]))) * 0.95);
    for (std::size_t i = second; i < out.size(); ++i)
        ASSERT_EQ(out[i], platform_internal::limited(quiet[i])) << i;
}

TEST(SoundMixer, LoopedVoiceWrapsSeamlesslyAcrossCallsAndBlocks) {
    std::vector<std::int16_t> loop(2 * 7);
    for (std::size_t i = 0; i < loop.size(); ++i) loop[i] = static_cast<std::int16_t>(i + 1);
    std::vector<Voice> voices{{data(loop), 0, true}};
    // Buffers of odd sizes, one longer than the mixer's inner block.
    std::vector<std::int16_t> heard;
    platform_internal::Limiter limiter;
    for (std::size_t size : {10u, 4u, 1200u, 22u}) {
        std::vector<std::int16_t> out(size);
        mixVoices(voices, out.data(), out.size(), limiter);
        heard.insert(heard.end(), out.begin(), out.end());
    }
    ASSERT_EQ(voices.size(), 1u);
    for (std::size_t i = 0; i < heard.size(); ++i)
        ASSERT_EQ(heard[i], platform_internal::limited(loop[i % loop.size()])) << i;
}

TEST(SoundMixer, FinishedOneShotIsDroppedAndLeavesSilence) {
    std::vector<Voice> voices{{data({1, 2, 3, 4}), 0, false},
                              {data(std::vector<std::int16_t>(4000, 9)), 0, false},
                              {data({}), 0, true}};
    std::vector<std::int16_t> out(1000);
    platform_internal::Limiter limiter;
    mixVoices(voices, out.data(), out.size(), limiter);
    EXPECT_EQ((std::vector<std::int16_t>(out.begin(), out.begin() + 5)),
              (std::vector<std::int16_t>{7, 8, 8, 9, 6}));  // 1 + 9, 2 + 9, ... at -3 dB
    // The short voice and the empty looped one are gone; the long one plays on.
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_EQ(voices[0].position, 1000u);
    std::vector<std::int16_t> rest(4000);
    mixVoices(voices, rest.data(), rest.size(), limiter);
    EXPECT_EQ(rest[2999], 6);
    EXPECT_EQ(rest[3000], 0);
    EXPECT_TRUE(voices.empty());
}

// ---------------------------------------------------------------------------
// Playing
// ---------------------------------------------------------------------------

TEST(SoundPlay, HeadlessRecordsEveryPlayAndSilentPlayIsHarmless) {
    const SoundRef sound = loadBytes("t/play.wav", makeWav(ramp(20)));
    ASSERT_TRUE(sound);
    PlaySound(nullptr);
    EXPECT_EQ(GetSoundInfo(nullptr).sourceFrames, 0u);
    headless::Use();
    PlaySound(sound);
    PlaySound(sound);  // a second voice of the same sound, not a restart
    PlaySound(nullptr);
    ASSERT_EQ(headless::PlayedSounds().size(), 2u);
    EXPECT_EQ(headless::PlayedSounds()[1].name, "incbin::t/play.wav");
}

}  // namespace
