// Loading the same bytes again: pictures and sounds are copied or shared from
// the earlier load while it is held, each load keeps its own name, handle,
// filtering and looping, and new bytes - elsewhere, or rewritten in the same
// place - are decoded afresh.
#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

#include "internal.h"
#include "media_bytes.h"
#include "mixer.h"
#include "platform.h"
#include "raster.h"

namespace {

using media_bytes::Bytes;
using media_bytes::keep;
using media_bytes::registerAt;

// A 4 x 2 picture without alpha: black, then colours derived from `seed`;
// stored without compression, so every picture of one size has the same
// number of bytes.
Bytes picture(std::uint8_t seed) {
    Bytes rgb(4 * 2 * 3, 0);
    for (std::size_t i = 3; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(seed + i * 29);
    media_bytes::PngRecipe recipe{4, 2, PNG_COLOR_TYPE_RGB, 8, rgb};
    recipe.compressionLevel = 0;
    return media_bytes::encodePng(recipe);
}

// A 16-bit stereo WAV at 44100 Hz of 64 frames derived from `seed`.
Bytes wav(std::int16_t seed) {
    std::vector<std::int16_t> samples(128);
    for (int i = 0; i < 128; ++i) samples[i] = static_cast<std::int16_t>(seed * (i + 1));
    return media_bytes::makeWav(samples);
}

std::uint32_t firstTexel(const ImageRef& image) {
    return platform_internal::premultipliedRow(*image, 0)[0];
}

class LoadCacheTest : public ::testing::Test {
protected:
    void SetUp() override { platform_internal::resetDrawing(700, 700); }
};

TEST_F(LoadCacheTest, PictureLoadedAgainIsAnEqualPictureOfItsOwn) {
    const Bytes& bytes = keep(picture(40));
    const std::string first = registerAt("cache/first.png", bytes);
    const std::string second = registerAt("cache/second.png", bytes);  // the very same bytes

    AutoMidHandle(0);
    const ImageRef a = LoadImage(first, FILTEREDIMAGE | MASKEDIMAGE);
    AutoMidHandle(1);
    const ImageRef b = LoadImage(second, MASKEDIMAGE);
    ASSERT_TRUE(a && b);
    ASSERT_NE(a, b);
    EXPECT_EQ(b->width, 4);
    EXPECT_EQ(b->height, 2);
    EXPECT_EQ(b->premultiplied, a->premultiplied);
    EXPECT_EQ(b->runStart, a->runStart);
    EXPECT_EQ(b->runs, a->runs);
    EXPECT_TRUE(b->footprint == a->footprint);
    EXPECT_EQ(b->clearMap, a->clearMap);
    EXPECT_EQ(firstTexel(b), 0u);  // the black texel is clear: masked
    // What belongs to each load.
    EXPECT_EQ(a->name, first);
    EXPECT_EQ(b->name, second);
    EXPECT_EQ(a->handleX, 0.0f);
    EXPECT_EQ(a->handleY, 0.0f);
    EXPECT_EQ(b->handleX, 2.0f);
    EXPECT_EQ(b->handleY, 1.0f);
    EXPECT_TRUE(a->filtered);
    EXPECT_FALSE(b->filtered);
    // Separate pixels: writing to one leaves the other alone.
    b->premultiplied[4] ^= 0xFF;
    EXPECT_NE(b->premultiplied, a->premultiplied);

    // The same bytes unmasked are another picture: black stays opaque.
    const ImageRef unmasked = LoadImage(first, FILTEREDIMAGE);
    ASSERT_TRUE(unmasked);
    EXPECT_EQ(firstTexel(unmasked), 0xFF000000u);
    EXPECT_EQ(firstTexel(LoadImage(first, FILTEREDIMAGE | MASKEDIMAGE)), 0u);
}

TEST_F(LoadCacheTest, PictureFromNewBytesIsDecodedAfresh) {
    AutoMidHandle(0);
    const ImageRef original = LoadImage(registerAt("cache/changing.png", keep(picture(10))));
    ASSERT_TRUE(original);

    // New bytes registered under the same path.
    const ImageRef replaced = LoadImage(registerAt("cache/changing.png", keep(picture(90))));
    ASSERT_TRUE(replaced);
    EXPECT_NE(replaced->premultiplied, original->premultiplied);
    EXPECT_EQ(replaced->premultiplied,
              LoadImage(registerAt("cache/reference90.png", keep(picture(90))))->premultiplied);

    // New bytes of the same size written over the old ones, in place.
    Bytes& place = keep(picture(10));
    const std::string locator = registerAt("cache/in-place.png", place);
    const ImageRef before = LoadImage(locator);
    const Bytes other = picture(90);
    ASSERT_EQ(other.size(), place.size());
    std::copy(other.begin(), other.end(), place.begin());
    const ImageRef after = LoadImage(locator);
    ASSERT_TRUE(before && after);
    EXPECT_EQ(before->premultiplied, original->premultiplied);
    EXPECT_EQ(after->premultiplied, replaced->premultiplied);
}

TEST_F(LoadCacheTest, SoundLoadedAgainSharesItsSamples) {
    const Bytes& bytes = keep(wav(7));
    const std::string first = registerAt("cache/first.wav", bytes);
    const std::string second = registerAt("cache/second.wav", bytes);

    const SoundRef a = LoadSound(first);
    const SoundRef b = LoadSound(second, SOUND_LOOP);
    ASSERT_TRUE(a && b);
    ASSERT_NE(a, b);
    ASSERT_TRUE(platform_internal::soundSamples(a));
    EXPECT_EQ(platform_internal::soundSamples(b), platform_internal::soundSamples(a));
    const SoundInfo infoA = GetSoundInfo(a), infoB = GetSoundInfo(b);
    EXPECT_EQ(infoA.name, first);
    EXPECT_EQ(infoB.name, second);
    EXPECT_FALSE(infoA.loop);
    EXPECT_TRUE(infoB.loop);
    EXPECT_EQ(infoB.sourceRate, 44100);
    EXPECT_EQ(infoB.sourceChannels, 2);
    EXPECT_EQ(infoB.sourceFrames, 64u);
}

TEST_F(LoadCacheTest, SoundFromNewBytesIsDecodedAfresh) {
    const SoundRef original = LoadSound(registerAt("cache/changing.wav", keep(wav(7))));
    const SoundRef replaced = LoadSound(registerAt("cache/changing.wav", keep(wav(-3))));
    ASSERT_TRUE(original && replaced);
    const auto originalSamples = platform_internal::soundSamples(original);
    ASSERT_TRUE(originalSamples);
    EXPECT_NE(*platform_internal::soundSamples(replaced), *originalSamples);

    Bytes& place = keep(wav(7));
    const std::string locator = registerAt("cache/in-place.wav", place);
    const SoundRef before = LoadSound(locator);
    const Bytes other = wav(-3);
    ASSERT_EQ(other.size(), place.size());
    std::copy(other.begin(), other.end(), place.begin());
    const SoundRef after = LoadSound(locator);
    ASSERT_TRUE(before && after);
    EXPECT_EQ(*platform_internal::soundSamples(before), *originalSamples);
    EXPECT_EQ(*platform_internal::soundSamples(after), *platform_internal::soundSamples(replaced));
}

}  // namespace
