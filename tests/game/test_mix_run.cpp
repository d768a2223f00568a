// A whole run as a player hears it: played headless from the title to the
// end of its clock, and every sound it played mixed with the music frame by
// frame, the way the audio callback mixes them. Every shot hit stands clear
// of the music where it plays, and the mix never reaches full scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "harness.h"
#include "main.h"
#include "media.h"
#include "mixer.h"
#include "run.h"

namespace {

using platform_internal::kMixChannels;

// RMS of `frames` frames of interleaved stereo from frame `at`, the frames
// past the end taken from the start again (the music loops).
double rms(const std::vector<std::int16_t>& samples, std::size_t at, std::size_t frames) {
    const std::size_t total = samples.size() / kMixChannels;
    double power = 0.0;
    for (std::size_t i = 0; i < frames; ++i) {
        const std::size_t f = (at + i) % total;
        for (int c = 0; c < kMixChannels; ++c) {
            const double v = samples[f * kMixChannels + c];
            power += v * v;
        }
    }
    return std::sqrt(power / (frames * kMixChannels));
}

TEST_F(GameTest, ARecordedRunKeepsEveryShotHitOverTheMusicAndTheMixUnderFullScale) {
    // A player who widens the orbit now and then and narrows it again.
    headless::OnFlip([](int frame) {
        const int t = frame % 600;
        if (t == 0) headless::PressKey(KEY_UP);
        if (t == 20) headless::ReleaseKey(KEY_UP);
        if (t == 300) headless::PressKey(KEY_DOWN);
        if (t == 320) headless::ReleaseKey(KEY_DOWN);
    });
    startRun();
    // Two minutes of play, the whole length of the music, as a player who
    // keeps the clock going would have; then the clock runs out.
    for (int i = 0; i < 7200; ++i) {
        trovik::time = std::max(trovik::time, 20);
        frames(1);
    }
    for (int i = 0; i < 3000 && trovik::gameState == trovik::statePlay; ++i) frames(1);
    ASSERT_NE(trovik::gameState, trovik::statePlay) << "the run did not end";

    const int rate = platform_internal::mixRate();
    ASSERT_EQ(rate % 60, 0);
    const std::size_t perFrame = static_cast<std::size_t>(rate / 60);
    std::map<std::string, SoundRef> byName;
    for (const SoundRef* sound :
         {&trovik::soundMusic, &trovik::soundItemTime, &trovik::soundItemEnergy, &trovik::soundEnemyHit,
          &trovik::soundEnemyExplode, &trovik::soundLevelUp, &trovik::soundTimeWarning,
          &trovik::soundPlayerHit, &trovik::soundPlayerExplode})
        byName[GetSoundInfo(*sound).name] = *sound;

    // The mix, one frame's worth of audio at a time; each sound starts with
    // the audio of the frame that played it.
    const std::vector<headless::PlayedSound>& played = headless::PlayedSounds();
    std::vector<platform_internal::Voice> voices;
    platform_internal::Limiter limiter;
    std::vector<std::int16_t> out(perFrame * kMixChannels);
    std::vector<std::size_t> hits;  // where each shot hit starts, in frames of audio
    std::size_t musicStart = 0;
    int peak = 0;
    std::size_t next = 0;
    for (int frame = 0; frame <= headless::FramesPresented(); ++frame) {
        for (; next < played.size() && played[next].frame == frame; ++next) {
            const SoundRef& sound = byName[played[next].name];
            ASSERT_TRUE(sound) << played[next].name;
            if (sound == trovik::soundMusic) musicStart = frame * perFrame;
            if (sound == trovik::soundEnemyHit) hits.push_back(frame * perFrame);
            voices.push_back(platform_internal::startVoice(sound));
        }
        platform_internal::mixVoices(voices, out.data(), out.size(), limiter);
        for (std::int16_t s : out) peak = std::max(peak, std::abs(static_cast<int>(s)));
    }
    ASSERT_GE(hits.size(), 10u) << "too few shot hits to judge";

    // Each hit's loudest 50 ms against the music in those same 50 ms. The
    // mixer turns both down alike, so their own samples give the margin.
    const std::vector<std::int16_t>& hit = *platform_internal::soundSamples(trovik::soundEnemyHit);
    const std::vector<std::int16_t>& music = *platform_internal::soundSamples(trovik::soundMusic);
    const std::size_t window = perFrame * 3;  // 50 ms
    std::size_t offset = 0;
    double loudest = 0.0;
    for (std::size_t at = 0; at + window <= hit.size() / kMixChannels; at += 10) {
        const double level = rms(hit, at, window);
        if (level > loudest) loudest = level, offset = at;
    }
    std::vector<double> margins;
    for (std::size_t start : hits) {
        const double under = rms(music, start - musicStart + offset, window);
        margins.push_back(20.0 * std::log10(loudest / std::max(under, 1.0)));
    }
    std::sort(margins.begin(), margins.end());
    const auto under6 = std::lower_bound(margins.begin(), margins.end(), 6.0) - margins.begin();
    std::printf(
        "%zu shot hits over the music: at least %.2f dB, median %.2f dB, %td under 6 dB; "
        "the mix peaks at %.2f dBFS\n",
        margins.size(), margins.front(), margins[margins.size() / 2], under6,
        20.0 * std::log10(std::max(peak, 1) / 32768.0));
    EXPECT_GE(margins.front(), 6.0);
    EXPECT_LT(peak, 32767) << "the mix reached full scale";
}

}  // namespace
