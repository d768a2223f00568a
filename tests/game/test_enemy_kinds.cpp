// The enemy kinds and the aimed bullet: where each leaves the field, when the
// shooter fires, the strict bounds, and the two zero-distance cases. Kinds
// are stepped through the real object walk wherever the walk matters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "display.h"
#include "enemy_kinds.h"
#include "harness.h"
#include "image.h"
#include "media.h"
#include "player.h"
#include "run.h"

namespace {

using headless::DrawCall;

// Every test here starts from the values iniVars sets, with the ship parked at -500,-500, outside
// every field bound these cases use, so no enemy or bullet meets it unless a test moves it there.
class EnemyKindsTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        trovik::iniVars();  // playerAlpha 0: nothing hits the ship unless a test says so
        trovik::playerX = -500;
        trovik::playerY = -500;
    }

    // n steps as the walk makes them, up to the kind's own update.
    static void steps(trovik::tEnemy& e, int n) {
        // Calls grow, display and update on this one enemy, in the order the walk uses, without
        // running the list walk. Other listed objects stay still, and a test can count this
        // enemy's own updates exactly, as the kind-three shot timing does.
        for (int i = 0; i < n; ++i) {
            e.grow();
            e.display();
            e.update();
        }
    }

    // Compares shared_ptr identity, not contents, over the whole list. Once found is true it stays
    // true, and an empty list gives false.
    static bool listed(const ListRef& list, const std::shared_ptr<Object>& object) {
        bool found = false;
        list->forEach<Object>([&](const std::shared_ptr<Object>& o) { found = found || o == object; });
        return found;
    }

    // The last drawing of the picture in the frame being drawn.
    static DrawCall lastDrawOf(const ImageRef& image) {
        // Starts value-initialised, so a picture not drawn in the current frame yields zero
        // coordinates. Each later match overwrites the earlier one, so the last draw wins.
        DrawCall found{};
        for (const auto& call : headless::CurrentDraws())
            if (call.kind == DrawCall::kImage && call.name == image->name) found = call;
        return found;
    }

    // Runs the game's full object walk once per frame, so every listed object advances together,
    // unlike steps, which moves only one enemy.
    static void walk(int frames) {
        for (int i = 0; i < frames; ++i) trovik::updateGameObjects();
    }
};

// One row per kind. The picture is held by address and read at test time, so the row compares
// against what the global holds then, not when this static table was built.
struct CreatorCase {
    const char* kind;
    std::shared_ptr<trovik::tEnemy> (*make)();
    ImageRef* image;
    std::int32_t energy;
    float radiusMin, radiusMax, phiMin, phiMax;  // the whole range is drawn
};

class EnemyKindsCreatorTest : public EnemyKindsTest, public ::testing::WithParamInterface<CreatorCase> {};

// A new enemy must start invisible (alpha and scale 0) and already be listed. With a fixed seed,
// 3000 more creations must reach exactly the range ends of the row. Kinds six and seven give 0 for
// all four ends.
TEST_P(EnemyKindsCreatorTest, ListsAnInvisibleEnemyWithItsPictureAndEnergy) {
    const CreatorCase c = GetParam();
    auto e = c.make();
    EXPECT_EQ(e->image, *c.image);
    EXPECT_EQ(e->energy, c.energy);
    EXPECT_EQ(e->alpha, 0.0f);
    EXPECT_EQ(e->scale, 0.0f);
    EXPECT_TRUE(listed(trovik::listEnemy, e));

    // Seeding makes the 3000 draws repeatable, so exact equality on the extremes is stable. The
    // enemy made before seeding still counts towards the extremes.
    SeedRnd(31);
    float radiusMin = e->radius, radiusMax = e->radius, phiMin = e->phi, phiMax = e->phi;
    for (int i = 0; i < 3000; ++i) {
        auto more = c.make();
        radiusMin = std::min(radiusMin, more->radius);
        radiusMax = std::max(radiusMax, more->radius);
        phiMin = std::min(phiMin, more->phi);
        phiMax = std::max(phiMax, more->phi);
    }
    EXPECT_EQ(radiusMin, c.radiusMin);
    EXPECT_EQ(radiusMax, c.radiusMax);
    EXPECT_EQ(phiMin, c.phiMin);
    EXPECT_EQ(phiMax, c.phiMax);
}

// Kind four's angle range starts at 0 and its radius is 0, so it starts at the centre. Kind two's
// radius is fixed at 110. Instance names come from the kind string, for example Kind3.
INSTANTIATE_TEST_SUITE_P(
    Kinds, EnemyKindsCreatorTest,
    ::testing::Values(
        CreatorCase{"1", []() -> std::shared_ptr<trovik::tEnemy> { return trovik::tEnemy1::ini(1.0f); },
                    &trovik::imageEnemy1, 2, 110, 300, 1, 360},
        CreatorCase{"2", []() -> std::shared_ptr<trovik::tEnemy> { return trovik::tEnemy2::ini(); },
                    &trovik::imageEnemy2, 3, 110, 110, 1, 360},
        CreatorCase{"3", []() -> std::shared_ptr<trovik::tEnemy> { return trovik::tEnemy3::ini(); },
                    &trovik::imageEnemy3, 4, 175, 280, 1, 360},
        CreatorCase{"4", []() -> std::shared_ptr<trovik::tEnemy> { return trovik::tEnemy4::ini(1, 1); },
                    &trovik::imageEnemy4, 3, 0, 0, 0, 360},
        CreatorCase{"5", []() -> std::shared_ptr<trovik::tEnemy> { return trovik::tEnemy5::ini(2.0f); },
                    &trovik::imageEnemy5, 2, 120, 280, 1, 360},
        CreatorCase{"6", []() -> std::shared_ptr<trovik::tEnemy> { return trovik::tEnemy6::ini(); },
                    &trovik::imageEnemy6, 4, 0, 0, 0, 0},
        CreatorCase{"7", []() -> std::shared_ptr<trovik::tEnemy> { return trovik::tEnemy7::ini(); },
                    &trovik::imageEnemy7, 5, 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<CreatorCase>& info) { return std::string("Kind") + info.param.kind; });

// The step is stored truncated toward zero: -1.9 gives -1 rather than -2, and 2.9 gives 2.
TEST_F(EnemyKindsTest, KindsOneAndFiveTruncateTheirStep) {
    EXPECT_EQ(trovik::tEnemy1::ini(-1.9f)->speed, -1);
    EXPECT_EQ(trovik::tEnemy5::ini(2.9f)->speed, 2);
}

// Trace: the first 90 walks leave it still, and the next 404 unit steps take the radius from 110
// to 514, equal to the diagonal, so it is kept. The 495th walk steps it to 515, which is past the
// diagonal, and it is removed.
TEST_F(EnemyKindsTest, KindTwoLeavesPastItsDiagonalInIts495thUpdate) {
    auto e = trovik::tEnemy2::ini();
    EXPECT_EQ(e->diagonal, 514);
    e->phi = 0;
    walk(494);
    EXPECT_TRUE(listed(trovik::listEnemy, e));
    EXPECT_EQ(e->radius, 514.0f);  // exactly the diagonal: still in
    walk(1);
    EXPECT_FALSE(listed(trovik::listEnemy, e));
    EXPECT_EQ(e->radius, 515.0f);
    // Display runs before the step in the walk, so the removing frame shows the old radius: x is
    // the centre 350 plus 514 at angle 0.
    EXPECT_EQ(lastDrawOf(trovik::imageEnemy2).x, 350.0f + 514.0f);
}

// A spiral started at angle 0 leaves the field in the update after its 422nd
// step; with an inward radial step it stands on the far side of the centre.
struct SpiralCase {
    std::int32_t radialStep;
    float lastX, lastY;
};

class EnemyKindsSpiralTest : public EnemyKindsTest, public ::testing::WithParamInterface<SpiralCase> {};

// The walk of 90 plus 422 frames covers the fade-in plus 422 steps; the 423rd step removes it.
// Angle and radius advance together, so phi reaches 423 and the radius reaches 423 times the step,
// negative for an inward step.
TEST_P(EnemyKindsSpiralTest, KindFourLeavesAfterIts422ndStep) {
    const SpiralCase c = GetParam();
    auto e = trovik::tEnemy4::ini(1, c.radialStep);
    e->phi = 0;
    walk(90 + 422);
    EXPECT_TRUE(listed(trovik::listEnemy, e));
    walk(1);
    EXPECT_FALSE(listed(trovik::listEnemy, e));
    // The expected values fit a draw at radius 422 and angle 422, that is 62 degrees, before the
    // last step: 350+422·cos62 ≈ 548.1 and 350+422·sin62 ≈ 722.6. The inward step mirrors both
    // through 350.
    const DrawCall last = lastDrawOf(trovik::imageEnemy4);
    EXPECT_NEAR(last.x, c.lastX, 0.05);
    EXPECT_NEAR(last.y, c.lastY, 0.05);
    // Removed, drawn there once more, and it still took its step.
    EXPECT_EQ(e->phi, 423.0f);
    EXPECT_EQ(e->radius, static_cast<float>(423 * c.radialStep));
}

INSTANTIATE_TEST_SUITE_P(Steps, EnemyKindsSpiralTest,
                         ::testing::Values(SpiralCase{-1, 151.9f, -22.6f}, SpiralCase{1, 548.1f, 722.6f}));

// The enemy moves one pixel down per update toward the ship below it. After 90 fade frames and 300
// steps it stands at y 300, exactly 50 from the centre 350,350. The step to 301 brings it inside
// and removes it, with no score, items or effects.
TEST_F(EnemyKindsTest, KindSevenGivesUpOnItsStepToWithinFiftyOfTheCentre) {
    trovik::playerX = 350;
    trovik::playerY = 460;
    auto e = trovik::tEnemy7::ini();
    e->x = 350;
    e->y = 0;
    walk(90 + 300);
    EXPECT_TRUE(listed(trovik::listEnemy, e));
    EXPECT_EQ(e->y, 300.0f);  // exactly 50 from the centre: still in
    walk(1);
    EXPECT_FALSE(listed(trovik::listEnemy, e));
    EXPECT_EQ(e->x, 350.0f);
    EXPECT_EQ(e->y, 301.0f);
    EXPECT_EQ(lastDrawOf(trovik::imageEnemy7).y, 300.0f);  // drawn before its step
    EXPECT_EQ(trovik::score, 0);
    EXPECT_EQ(CountList(trovik::listExtra), 0);
    EXPECT_EQ(CountList(trovik::listFX), 0);
}

// Enemy, ship and a player shot all share one point, a zero-distance case. After one walk the
// enemy is expected gone with its energy untouched and finite coordinates. The clock reads 90,
// score is 0, the shot is still listed and no sound has played.
TEST_F(EnemyKindsTest, KindSevenOnTheShipsLastPositionLeavesWithoutHittingOrBeingHit) {
    trovik::playerActive = 1;
    trovik::playerAlpha = 1;
    trovik::playerX = 420;
    trovik::playerY = 300;
    auto e = trovik::tEnemy7::ini();
    e->x = 420;
    e->y = 300;
    e->alpha = 0.95f;
    e->scale = 1;
    auto shot = trovik::tBulletPlayer::ini(0, 200);
    shot->x = 420;
    shot->y = 300;
    const std::size_t sounds = headless::PlayedSounds().size();

    walk(1);

    EXPECT_FALSE(listed(trovik::listEnemy, e));
    EXPECT_EQ(e->energy, 5);
    EXPECT_TRUE(std::isfinite(e->x) && std::isfinite(e->y));
    EXPECT_EQ(trovik::time, 90);
    EXPECT_EQ(trovik::score, 0);
    EXPECT_TRUE(listed(trovik::listBulletPlayer, shot));
    EXPECT_EQ(headless::PlayedSounds().size(), sounds);
}

// Counting with steps: nothing after 150 updates, and one bullet on the 151st, when shotTimer is
// back at 0. The next bullet comes 61 updates later, not 60.
TEST_F(EnemyKindsTest, KindThreeFiresInIts151stUpdateAndEvery61AfterAtTheShip) {
    trovik::playerX = 350;
    trovik::playerY = 350;
    auto e = trovik::tEnemy3::ini();
    auto update = [&](int n) { steps(*e, n); };
    update(150);
    EXPECT_EQ(CountList(trovik::listBulletEnemy), 0);
    update(1);
    ASSERT_EQ(CountList(trovik::listBulletEnemy), 1);
    EXPECT_EQ(e->shotTimer, 0);
    trovik::listBulletEnemy->forEach<trovik::tBulletEnemy>(
        [&](const std::shared_ptr<trovik::tBulletEnemy>& b) {
            EXPECT_EQ(b->image, trovik::imageBulletEnemy3);
            EXPECT_EQ(b->x, e->x);
            EXPECT_EQ(b->y, e->y);
            EXPECT_NEAR(std::hypot(b->speedX, b->speedY), 3.0, 1e-5);
            // Aimed at the ship: the course points from the shooter to it.
            EXPECT_NEAR(b->speedX * (350 - e->y) - b->speedY * (350 - e->x), 0.0, 1e-3);
            EXPECT_GT(b->speedX * (350 - e->x) + b->speedY * (350 - e->y), 0.0f);
        });
    update(60);
    EXPECT_EQ(CountList(trovik::listBulletEnemy), 1);
    update(1);
    EXPECT_EQ(CountList(trovik::listBulletEnemy), 2);
}

// The ship is placed on the shooter's position as it stands after one update. At the 151st update
// the shot is lost, yet shotTimer still restarts, so the following shot keeps the usual 61-update
// spacing.
TEST_F(EnemyKindsTest, KindThreeOnTheShipsLastPositionLosesItsShot) {
    auto e = trovik::tEnemy3::ini();
    auto update = [&](int n) { steps(*e, n); };
    update(1);
    trovik::playerX = e->x;
    trovik::playerY = e->y;
    update(150);
    EXPECT_EQ(e->shotTimer, 0);
    EXPECT_EQ(CountList(trovik::listBulletEnemy), 0);
    // The next shot, with the ship elsewhere, goes as usual.
    trovik::playerX = 350;
    trovik::playerY = 350;
    update(61);
    EXPECT_EQ(CountList(trovik::listBulletEnemy), 1);
}

// Positions a step lands on; strict bounds keep the exact edges in.
struct BoundCase {
    float x, y;
    bool removed;
};

class EnemyKindsBulletBoundTest : public EnemyKindsTest, public ::testing::WithParamInterface<BoundCase> {};

// The bullet starts 1.5 to the left of c.x with speed 1.5, so its one update lands exactly on c.x.
// It is drawn there at scale 1, rotation 0 and alpha 1 whether or not it is removed.
TEST_P(EnemyKindsBulletBoundTest, TheBulletLeavesOnlyPastItsBoundsAndIsDrawnThere) {
    const BoundCase c = GetParam();
    auto b = trovik::tBulletEnemy3::ini(c.x - 1.5f, c.y, 1.5f, 0);
    b->update();
    EXPECT_EQ(listed(trovik::listBulletEnemy, b), !c.removed);
    const DrawCall last = lastDrawOf(trovik::imageBulletEnemy3);
    EXPECT_EQ(last.x, c.x);
    EXPECT_EQ(last.y, c.y);
    EXPECT_EQ(last.scaleX, 1.0f);
    EXPECT_EQ(last.rotation, 0.0f);
    EXPECT_EQ(last.alpha, 1.0f);
}

// The field edges 0 and 700 and the point 100 from the centre, 450,350, are kept. Half a pixel
// beyond any of them, such as -0.5, 700.5 or 449.5, is removed.
INSTANTIATE_TEST_SUITE_P(Edges, EnemyKindsBulletBoundTest,
                         ::testing::Values(BoundCase{0, 200, false}, BoundCase{700, 200, false},
                                           BoundCase{200, 0, false}, BoundCase{200, 700, false},
                                           BoundCase{450, 350, false}, BoundCase{-0.5f, 200, true},
                                           BoundCase{700.5f, 200, true}, BoundCase{200, 700.5f, true},
                                           BoundCase{449.5f, 350, true}));

class EnemyKindsLineBoundTest : public EnemyKindsTest, public ::testing::WithParamInterface<BoundCase> {};

// Removal is judged on the position before the 0.5 step, and the picture is drawn there. For
// example, 720 is kept although it steps to 720.5, and -20.5 is removed although it steps to -20.
// Bounds are -20 to 720 on each axis and 30 around the centre.
TEST_P(EnemyKindsLineBoundTest, KindSixLeavesOnlyPastItsBoundsAndStillTakesItsStep) {
    const BoundCase c = GetParam();
    auto e = trovik::tEnemy6::ini();
    e->x = c.x;
    e->y = c.y;
    e->speedX = 0.5f;
    e->speedy = 0;
    e->alpha = 0.95f;
    e->display();
    e->update();
    EXPECT_EQ(listed(trovik::listEnemy, e), !c.removed);
    EXPECT_EQ(lastDrawOf(trovik::imageEnemy6).x, c.x);
    EXPECT_EQ(e->x, c.x + 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Edges, EnemyKindsLineBoundTest,
                         ::testing::Values(BoundCase{-20, 350, false}, BoundCase{720, 350, false},
                                           BoundCase{350, -20, false}, BoundCase{350, 720, false},
                                           BoundCase{380, 350, false}, BoundCase{-20.5f, 350, true},
                                           BoundCase{350, 720.5f, true}, BoundCase{379.5f, 350, true}));

// Each new kind six must stand 350 from the centre and move at unit speed. along is the course's
// projection toward the centre, and closest is the remaining leg of a right triangle whose
// hypotenuse is 350. The max with 0 keeps rounding from taking the root of a negative number.
TEST_F(EnemyKindsTest, KindSixStartsOnTheRimAndStepsOnePixelTowardItsTarget) {
    for (int i = 0; i < 300; ++i) {
        auto e = trovik::tEnemy6::ini();
        ASSERT_NEAR(trovik::calcDistance(350, e->x, 350, e->y), 350.0f, 1e-3f);
        ASSERT_NEAR(std::hypot(e->speedX, e->speedy), 1.0, 1e-6);
        // Heading inward: the course passes within 330 of the centre.
        const float along = (350 - e->x) * e->speedX + (350 - e->y) * e->speedy;
        const float closest = std::sqrt(std::max(0.0f, 350.0f * 350.0f - along * along));
        ASSERT_GT(along, 0.0f);
        ASSERT_LE(closest, 330.5f);
    }
}

// During the 90 fade-in walks no kind moves. The 91st walk moves the circling kind one degree and
// the spiral one pixel of radius.
TEST_F(EnemyKindsTest, NothingMovesBeforeTheFadeIn) {
    auto circling = trovik::tEnemy1::ini(1.0f);
    auto spiral = trovik::tEnemy4::ini(1, 1);
    auto homing = trovik::tEnemy7::ini();
    const float phi = circling->phi;
    const float x = homing->x;
    walk(90);
    EXPECT_EQ(circling->phi, phi);
    EXPECT_EQ(spiral->radius, 0.0f);
    EXPECT_EQ(homing->x, x);
    walk(1);
    EXPECT_EQ(circling->phi, phi + 1);
    EXPECT_EQ(spiral->radius, 1.0f);
}

}  // namespace
