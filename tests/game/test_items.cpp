// Time items: the drift, the removal bounds, and the pick-up with what it
// leaves behind (time, sparks, text, sound).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "display.h"
#include "effects.h"
#include "harness.h"
#include "image.h"
#include "items.h"
#include "media.h"
#include "run.h"

namespace {

using headless::DrawCall;

// An opaque picture held at its centre: overlaps then depend on geometry
// alone, not on the shapes of the game's own pictures.
ImageRef solidPicture(int width, int height, const std::string& name) {
    // Four bytes per pixel, all 255, so every pixel is fully opaque. With the handle at the
    // middle, x and y name the centre of the square.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4, 255);
    ImageRef image = CreateImage(width, height, rgba.data(), name);
    image->handleX = static_cast<float>(width) / 2;
    image->handleY = static_cast<float>(height) / 2;
    return image;
}

// These tests swap the game's pictures for solid squares, so the start-up ones are saved in SetUp
// and put back in TearDown.
class ItemsTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        trovik::iniVars();
        trovik::playerActive = 1;
        trovik::playerX = -1000;  // well away from every item unless a test says otherwise
        trovik::playerY = -1000;
        // Taken after GameTest::SetUp, so the music already played at start-up is left out of
        // soundsSinceSetUp.
        soundsAtSetUp_ = headless::PlayedSounds().size();
        loaded_ = {trovik::imagePlayer, trovik::imageExtraTime, trovik::imageExtraEnergy};
    }

    // The pictures loaded at start-up serve the tests that come after.
    void TearDown() override {
        trovik::imagePlayer = loaded_[0];
        trovik::imageExtraTime = loaded_[1];
        trovik::imageExtraEnergy = loaded_[2];
        GameTest::TearDown();
    }

    // Solid squares for the ship and both kinds.
    void useSolidPictures() {
        trovik::imagePlayer = solidPicture(8, 8, "ship");
        trovik::imageExtraTime = solidPicture(8, 8, "time item");
        trovik::imageExtraEnergy = solidPicture(8, 8, "energy item");
    }

    // Start-up has already started the music; count from here.
    std::size_t soundsSinceSetUp() const { return headless::PlayedSounds().size() - soundsAtSetUp_; }

    std::size_t soundsAtSetUp_ = 0;
    std::array<ImageRef, 3> loaded_;
};

// Over 400 items the direction is a whole degree from 1 to 360. The speed is 0.5 times cos and
// sin, computed in double and then narrowed to float, so exact equality holds. After that, each
// move adds the speed to x and y once.
TEST_F(ItemsTest, DriftsHalfAPixelInAWholeDegreeDirection) {
    for (int i = 0; i < 400; ++i) {
        auto item = trovik::tExtraTime::ini(200, 100);
        ASSERT_GE(item->phi, 1);
        ASSERT_LE(item->phi, 360);
        EXPECT_EQ(item->speedX, static_cast<float>(0.5 * trovik::cosDeg(item->phi)));
        EXPECT_EQ(item->speedY, static_cast<float>(0.5 * trovik::sinDeg(item->phi)));
        EXPECT_NEAR(std::hypot(item->speedX, item->speedY), 0.5, 1e-6);
    }

    auto item = trovik::tExtraTime::ini(200, 100);
    float x = 200, y = 100;
    for (int frame = 0; frame < 3; ++frame) {
        item->move();
        x += item->speedX;
        y += item->speedY;
        EXPECT_EQ(item->x, x);
        EXPECT_EQ(item->y, y);
    }
}

// Reseeding with 99 replays the draws the item will make. The first draw must be the drift angle
// and the second the spin, so swapping the order in the item would fail this test.
TEST_F(ItemsTest, DrawsDriftDirectionBeforeSpin) {
    SeedRnd(99);
    const std::int32_t phi = Rand(1, 360);
    const std::int32_t rotation = Rand(1, 360);
    SeedRnd(99);
    auto item = trovik::tExtraEnergy::ini(200, 100);
    EXPECT_EQ(item->phi, phi);
    EXPECT_EQ(item->rotation, rotation);
    EXPECT_EQ(item->image, trovik::imageExtraEnergy);
}

// Speed is zeroed so that move judges the given point itself. Edges 0 and 700 and exactly 70 from
// the centre are kept; any point past them, and the centre itself, are removed.
TEST_F(ItemsTest, RemovalBoundsAreStrict) {
    struct Case {
        float x, y;
        bool removed;
    };
    const Case cases[] = {
        {0, 200, false},      {-0.01f, 200, true},  {700, 200, false},
        {700.01f, 200, true}, {200, 0, false},      {200, -0.01f, true},
        {200, 700, false},    {200, 700.01f, true}, {420, 350, false},  // exactly 70 from the centre
        {419.99f, 350, true}, {350, 350, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        auto item = trovik::tExtraTime::ini(c.x, c.y);
        item->speedX = 0;
        item->speedY = 0;
        item->move();
        EXPECT_EQ(CountList(trovik::listExtra), c.removed ? 0 : 1);
        // Takes out a kept item so it does not add to the next case's count.
        ListRemove(trovik::listExtra, item);
    }
}

// Each case puts the ship on the item and runs one update. The item must be gone, and the clock
// must gain 3 for the time item or 30 for the energy item. The update must also leave five sparks,
// one text and one sound, with the file names exactly as listed.
TEST_F(ItemsTest, PickUpAddsTimeSparksTextAndSound) {
    struct Case {
        bool energy;
        float x, y;
        std::int32_t seconds;
        std::string text;
        std::int32_t textX, textY;
        std::string sound;
    };
    const Case cases[] = {
        {false, 123.9f, 45.2f, 3, "+3 SEC.", 123, 45, "incbin::assets/sounds/itemScore.wav"},
        {true, -12.7f, 45.2f, 30, "+30 SEC.", -12, 45, "incbin::assets/sounds/itemTime.wav"},
    };
    useSolidPictures();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Restores the start values before each case; the active flag, clock and ship position are
        // then set again.
        trovik::iniVars();
        trovik::playerActive = 1;
        trovik::time = 50;
        trovik::playerX = c.x;
        trovik::playerY = c.y;
        std::shared_ptr<trovik::tExtra> item;
        if (c.energy)
            item = trovik::tExtraEnergy::ini(c.x, c.y);
        else
            item = trovik::tExtraTime::ini(c.x, c.y);
        const std::size_t soundsBefore = headless::PlayedSounds().size();

        item->update();

        EXPECT_EQ(CountList(trovik::listExtra), 0);
        EXPECT_EQ(trovik::time, 50 + c.seconds);

        int sparks = 0;
        trovik::listFX->forEach<trovik::tHitSpark>([&](const std::shared_ptr<trovik::tHitSpark>& s) {
            ++sparks;
            EXPECT_EQ(s->x, c.x);  // sparks start at the untruncated position
            EXPECT_EQ(s->y, c.y);
            // All three channels sum to 765 only when each is 255.
            EXPECT_EQ(s->red + s->green + s->blue, 3 * 255);
        });
        EXPECT_EQ(sparks, 5);
        EXPECT_EQ(CountList(trovik::listFX), 5);

        ASSERT_EQ(CountList(trovik::listEventText), 1);
        trovik::listEventText->forEach<trovik::tEventText>([&](const std::shared_ptr<trovik::tEventText>& t) {
            EXPECT_EQ(t->text, c.text);
            EXPECT_EQ(t->x, c.textX);  // truncated toward zero, -12.7 gives -12
            EXPECT_EQ(t->y, c.textY);
            EXPECT_EQ(t->scaleX, 3.0f);
            EXPECT_EQ(t->scaley, 3.0f);
        });

        const auto& played = headless::PlayedSounds();
        ASSERT_EQ(played.size(), soundsBefore + 1);
        EXPECT_EQ(played.back().name, c.sound);
    }
}

// With the ship inactive and the clock at 0, the overlapping item stays, and nothing is added to
// the clock, effects, texts or sounds.
TEST_F(ItemsTest, NoPickUpOnceTheClockHasRunOut) {
    useSolidPictures();
    trovik::playerActive = 0;
    trovik::time = 0;
    trovik::playerX = 200;
    trovik::playerY = 100;
    auto item = trovik::tExtraTime::ini(200, 100);
    const std::int32_t rotation = item->rotation;
    const std::size_t drawsBefore = headless::CurrentDraws().size();

    item->update();

    EXPECT_EQ(CountList(trovik::listExtra), 1);
    EXPECT_EQ(trovik::time, 0);
    EXPECT_EQ(CountList(trovik::listFX), 0);
    EXPECT_EQ(CountList(trovik::listEventText), 0);
    EXPECT_EQ(soundsSinceSetUp(), 0u);
    // It still spins and shows.
    EXPECT_EQ(item->rotation, rotation + 1);
    EXPECT_EQ(headless::CurrentDraws().size(), drawsBefore + 1);
}

// At 60 from the centre, inside the 70 bound, move removes the item. The later update still draws
// it once at its place and still collects it: the clock goes from 20 to 23, with one sound and one
// text.
TEST_F(ItemsTest, ItemRemovedByItsMoveIsDrawnOnceAndCanStillBeCollected) {
    useSolidPictures();
    trovik::time = 20;
    auto item = trovik::tExtraTime::ini(410, 350);  // 60 from the centre
    item->speedX = 0;
    item->speedY = 0;
    item->rotation = 10;
    trovik::playerX = 410;
    trovik::playerY = 350;
    const std::size_t drawsBefore = headless::CurrentDraws().size();

    item->move();
    ASSERT_EQ(CountList(trovik::listExtra), 0);
    item->update();

    const auto& draws = headless::CurrentDraws();
    ASSERT_EQ(draws.size(), drawsBefore + 1);
    const DrawCall& d = draws.back();
    EXPECT_EQ(d.kind, DrawCall::kImage);
    EXPECT_EQ(d.name, "time item");
    EXPECT_EQ(d.x, 410.0f);
    EXPECT_EQ(d.y, 350.0f);
    EXPECT_EQ(d.rotation, 10.0f);
    EXPECT_EQ(d.scaleX, 1.0f);
    EXPECT_EQ(d.alpha, 1.0f);
    EXPECT_EQ(trovik::time, 23);
    EXPECT_EQ(soundsSinceSetUp(), 1u);
    EXPECT_EQ(CountList(trovik::listEventText), 1);
}

// A long thin item and a dot 15 pixels below its centre: they meet only when
// the test turns both by the item's angle, not the ship's own.
TEST_F(ItemsTest, PickUpIsTestedUnderTheItemsRotation) {
    struct Case {
        std::int32_t rotation;
        bool collected;
    };
    for (const Case c : {Case{0, false}, Case{90, true}, Case{270, true}}) {
        SCOPED_TRACE(c.rotation);
        trovik::iniVars();
        trovik::playerActive = 1;
        trovik::imagePlayer = solidPicture(2, 2, "dot");
        trovik::imageExtraTime = solidPicture(40, 2, "bar");
        trovik::playerX = 200;
        trovik::playerY = 115;
        auto item = trovik::tExtraTime::ini(200, 100);
        item->rotation = c.rotation;

        item->update();

        EXPECT_EQ(CountList(trovik::listExtra), c.collected ? 0 : 1);
        // The spin of one degree still happens whether or not the item was picked up.
        EXPECT_EQ(item->rotation, c.rotation + 1);
    }
}

}  // namespace
