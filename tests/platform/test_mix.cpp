// The game's own sounds through the real mixer: the music across its loop
// point, each effect alone, and the loudest moment a run can make.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "media_bytes.h"
#include "mixer.h"
#include "platform.h"

namespace {

using platform_internal::mixVoices;
using platform_internal::Voice;

// The game's file, registered under its own path, loaded as the game does.
SoundRef loadGameSound(const std::string& path, int flags = 0) {
    return LoadSound(media_bytes::registerAt(path, media_bytes::keep(media_bytes::sourceFile(path))), flags);
}

// The music decoded whole, straight from its file.
const std::vector<std::int16_t>& wholeMusic() {
    static const std::vector<std::int16_t> pcm =
        media_bytes::decodeWhole(media_bytes::sourceFile("assets/sounds/trovik.OGG"));
    return pcm;
}

// The music as loaded is the plain decode of its file, sample for sample
// (it is decoded in pieces side by side), and the mixer plays it on across
// its loop point without a seam, for as long as a run lasts.
TEST(GameMix, MusicIsThePlainDecodeAndLoopsWithoutASeam) {
    const std::vector<std::int16_t>& whole = wholeMusic();
    ASSERT_EQ(whole.size(), 2u * 5292000);
    const SoundRef music = loadGameSound("assets/sounds/trovik.OGG", SOUND_LOOP);
    ASSERT_TRUE(music);
    const platform_internal::SampleData samples = platform_internal::soundSamples(music);
    ASSERT_TRUE(samples);
    ASSERT_TRUE(*samples == whole) << "the music differs from the plain decode of its file";

    Voice voice = platform_internal::startVoice(music);
    voice.position = whole.size() - 2 * 44100;  // a second before the loop point
    std::vector<Voice> voices{voice};
    platform_internal::Limiter limiter;
    std::vector<std::int16_t> out(2048);
    for (std::size_t at = voice.position; at < voice.position + 2 * whole.size() + 2 * 44100;
         at += out.size()) {
        mixVoices(voices, out.data(), out.size(), limiter);
        ASSERT_EQ(voices.size(), 1u) << "the music stopped at sample " << at;
        for (std::size_t i = 0; i < out.size(); ++i) {
            ASSERT_EQ(out[i], platform_internal::limited(whole[(at + i) % whole.size()])) << at + i;
        }
    }
}

// Each effect alone, as most are heard, comes out at the mixer's gain and
// nothing else: the limiter and its bend leave it alone, sample for sample.
TEST(GameMix, EachEffectAlonePassesAtThePlainGain) {
    for (const char* path :
         {"assets/sounds/enemyExplode.wav", "assets/sounds/enemyHit.wav", "assets/sounds/itemScore.wav",
          "assets/sounds/itemTime.wav", "assets/sounds/levelUp.wav", "assets/sounds/playerExplode.wav",
          "assets/sounds/playerHit.wav", "assets/sounds/timeWarning.wav"}) {
        SCOPED_TRACE(path);
        const SoundRef effect = loadGameSound(path);
        ASSERT_TRUE(effect);
        const platform_internal::SampleData samples = platform_internal::soundSamples(effect);
        std::vector<Voice> voices{platform_internal::startVoice(effect)};
        std::vector<std::int16_t> out(samples->size());
        platform_internal::Limiter limiter;
        mixVoices(voices, out.data(), out.size(), limiter);
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], std::lrint((*samples)[i] * platform_internal::kMixGain)) << "sample " << i;
    }
}

// The time-out's three sounds and a ship hit's three, all starting at once
// over the music's loudest second, wherever in that second they fall: the
// limiter brings the pile-up under its knee within a block each time it
// rises, so the mix spends no more than a millisecond past the knee in the
// three seconds. (Without the limiter it would be past it for 13 ms, with an
// attack four blocks long for 2.5 ms, and letting go seventy times as fast
// for 6 ms; as it is, about 0.7 ms.)
TEST(GameMix, LimiterBringsTheLoudestMomentUnderItsKneeAtOnce) {
    const std::vector<std::int16_t>& whole = wholeMusic();
    ASSERT_FALSE(whole.empty());
    constexpr std::size_t kSecond = 2 * 44100;
    // The loudest second, by its energy, looked for in tenths of a second.
    std::size_t loudest = 0;
    double most = -1;
    for (std::size_t start = 0; start + kSecond <= whole.size(); start += kSecond / 10) {
        double energy = 0;
        for (std::size_t i = start; i < start + kSecond; ++i)
            energy += static_cast<double>(whole[i]) * whole[i];
        if (energy > most) most = energy, loudest = start;
    }
    const auto music = std::make_shared<const std::vector<std::int16_t>>(
        whole.begin() + loudest, whole.begin() + loudest + 5 * kSecond);
    std::vector<SoundRef> effects;
    for (const char* path :
         {"assets/sounds/playerExplode.wav", "assets/sounds/playerHit.wav", "assets/sounds/levelUp.wav",
          "assets/sounds/playerHit.wav", "assets/sounds/enemyExplode.wav", "assets/sounds/levelUp.wav"}) {
        effects.push_back(loadGameSound(path));
        ASSERT_TRUE(effects.back()) << path;
    }
    constexpr std::size_t kMillisecond = 2 * 44;  // samples, both channels
    std::size_t mostPast = 0;
    for (std::size_t offset = 0; offset < kSecond; offset += kSecond / 20) {
        std::vector<Voice> voices{{music, offset, false}};
        for (const SoundRef& effect : effects) voices.push_back(platform_internal::startVoice(effect));
        std::vector<std::int16_t> out(3 * kSecond);
        platform_internal::Limiter limiter;
        mixVoices(voices, out.data(), out.size(), limiter);
        const auto past = static_cast<std::size_t>(std::count_if(out.begin(), out.end(), [](std::int16_t s) {
            return std::abs(static_cast<int>(s)) > platform_internal::kLimiterKnee + 0.5f;
        }));
        EXPECT_LE(past, kMillisecond) << "effects " << offset / 2 << " frames into the loudest second";
        mostPast = std::max(mostPast, past);
    }
    RecordProperty("most_samples_past_the_knee", static_cast<int>(mostPast));
}

}  // namespace
