// Start-up and frame loop: the loading screen, the media table, the music,
// the exit test, one screen per Space, unknown screen states, the run start's
// values and the pause of the play frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display.h"
#include "harness.h"
#include "image.h"
#include "main.h"
#include "media.h"
#include "mixer.h"
#include "name_entry.h"
#include "platform.h"
#include "platform/media_bytes.h"
#include "run.h"
#include "score_table.h"
#include "screens.h"

namespace {

class MainTest : public GameTest {};

constexpr std::uint32_t kWhite = 0xFFFFFF;

std::uint32_t grey(int v) {
    return (static_cast<std::uint32_t>(v) * 0x010101u);
}

// Tests that run the start-up and the frame loop themselves, with a key
// script; a runaway loop is stopped by a close request.
class MainLoopTest : public GameTest {
protected:
    bool startUpInSetUp() const override { return false; }

    // The whole program, trovik::main, with `script` called after every
    // presented frame; its exit status.
    int runMain(std::function<void(int)> script) {
        onFlip(std::move(script));
        return trovik::main();
    }

    // The frame loop as trovik::main runs it, after the start-up with the
    // test program's pictures and sounds.
    void runLoop(std::function<void(int)> script) {
        onFlip(std::move(script));
        startGame();
        while (trovik::runFrame()) {
        }
    }

private:
    static void onFlip(std::function<void(int)> script) {
        headless::OnFlip([script](int frame) {
            script(frame);
            if (frame > 3000) headless::RequestClose();
        });
    }
};

TEST_F(MainLoopTest, LoadingScreenIsWhiteWithLightGreyTextInItsBox) {
    std::vector<std::uint32_t> pixels;
    std::vector<headless::DrawCall> draws;
    headless::OnFlip([&](int frame) {
        if (frame != 1) return;
        pixels.assign(headless::Framebuffer(), headless::Framebuffer() + 700 * 700);
        draws = headless::LastFrameDraws();
    });
    startGame();
    ASSERT_EQ(pixels.size(), 700u * 700u);

    // Only the clear and the one text.
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].kind, headless::DrawCall::kCls);
    const headless::DrawCall& text = draws[1];
    EXPECT_EQ(text.kind, headless::DrawCall::kText);
    EXPECT_EQ(text.name, "LOADING...");
    EXPECT_EQ(text.x, 100);
    EXPECT_EQ(text.y, 300);
    EXPECT_EQ(text.scaleX, 6);
    EXPECT_EQ(text.scaleY, 6);
    EXPECT_EQ(text.rotation, 0);
    EXPECT_FLOAT_EQ(text.alpha, 0.3f);
    EXPECT_EQ(text.red + text.green + text.blue, 0);

    // Black at alpha 0.3 over white: 255 * 0.7, give or take rounding.
    int greyInBox = 0;
    for (int y = 0; y < 700; ++y) {
        for (int x = 0; x < 700; ++x) {
            const std::uint32_t p = pixels[static_cast<std::size_t>(y) * 700 + x];
            const bool inBox = x >= 100 && x < 580 && y >= 300 && y < 396;
            if (!inBox) {
                ASSERT_EQ(p, kWhite) << "at " << x << "," << y;
            } else if (p != kWhite) {
                const int v = static_cast<int>(p & 0xFF);
                ASSERT_EQ(p, grey(v)) << "at " << x << "," << y;
                ASSERT_GE(v, 177) << "at " << x << "," << y;
                ++greyInBox;
            }
        }
    }
    EXPECT_GT(greyInBox, 48 * 96);  // several glyphs' worth of set pixels
}

TEST_F(MainLoopTest, FirstFrameDrawsAtTheTitlesOwnScaleAndAlpha) {
    startGame();
    ASSERT_TRUE(frames(1));
    const auto& draws = headless::LastFrameDraws();
    ASSERT_FALSE(draws.empty());
    for (const auto& d : draws) {
        if (d.kind == headless::DrawCall::kCls) continue;
        EXPECT_FALSE(d.scaleX == 6 && d.alpha == 0.3f) << d.name;
    }
    // The clear colour is the backdrop's, no longer the loading screen's white.
    int r, g, b;
    GetClsColor(r, g, b);
    EXPECT_EQ(r, 7);
}

// The file on disk, registered as plain bytes (not built in) under a path of
// its own; returns the locator.
std::string registerCopy(const std::string& path) {
    return media_bytes::registerAt("copy/" + path, media_bytes::keep(media_bytes::sourceFile(path)));
}

// Read again after its decode, a built-in file is the file as built.
void expectBuiltInBytesIntact(const std::string& path) {
    const ByteView bytes = IncbinFind("incbin::" + path);
    const media_bytes::Bytes file = media_bytes::sourceFile(path);
    ASSERT_EQ(bytes.size, file.size());
    EXPECT_TRUE(std::equal(file.begin(), file.end(), bytes.data));
}

// Every file of the media table is loaded, under its own name, as the plain
// decode of its file gives it (the start-up decodes them ahead, the music in
// pieces side by side).
TEST_F(MainTest, StartUpLoadsTheWholeMediaTable) {
    struct Picture {
        const ImageRef& image;
        const char* path;
        int width, height;
    };
    const Picture pictures[] = {
        {trovik::imageBulletPlayer, "assets/images/bullet/bulletPlayer.png", 10, 20},
        {trovik::imagePlayer, "assets/images/other/player2.png", 50, 50},
        {trovik::imageEnemy1, "assets/images/enemy/enemy1.png", 50, 50},
        {trovik::imageEnemy2, "assets/images/enemy/enemy2.png", 50, 50},
        {trovik::imageEnemy3, "assets/images/enemy/enemy3.png", 50, 50},
        {trovik::imageBulletEnemy3, "assets/images/bullet/bulletEnemy3.png", 10, 10},
        {trovik::imageEnemy4, "assets/images/enemy/enemy4.png", 50, 50},
        {trovik::imageEnemy5, "assets/images/enemy/enemy5.png", 50, 50},
        {trovik::imageEnemy6, "assets/images/enemy/enemy6.png", 50, 50},
        {trovik::imageEnemy7, "assets/images/enemy/enemy7.png", 50, 50},
        {trovik::imageHitSpark, "assets/images/other/hitSpark.png", 3, 3},
        {trovik::imageExtraTime, "assets/images/other/extraTime.png", 22, 22},
        {trovik::imageExtraEnergy, "assets/images/other/extraEnergy.png", 22, 22},
        {trovik::imageBackground, "assets/images/other/background.png", 700, 700},
        {trovik::imageForeGround, "assets/images/other/foreground.png", 700, 700},
        {trovik::imageTitle, "assets/images/other/title.png", 700, 700},
        {trovik::imageTitleLogo, "assets/images/other/titleLogo.png", 400, 400},
        {trovik::imageBackgroundScore, "assets/images/other/background_score.png", 700, 700},
        {trovik::imageBackgroundScoreEntry, "assets/images/other/background_scoreEntry.png", 700, 700},
        {trovik::imageGameover, "assets/images/other/gameover.png", 400, 72},
    };
    for (const Picture& p : pictures) {
        SCOPED_TRACE(p.path);
        ASSERT_NE(p.image, nullptr);
        EXPECT_EQ(p.image->name, std::string("incbin::") + p.path);
        EXPECT_EQ(p.image->width, p.width);
        EXPECT_EQ(p.image->height, p.height);
        EXPECT_EQ(p.image->handleX, p.width * 0.5f);
        EXPECT_EQ(p.image->handleY, p.height * 0.5f);
        // Decoded ahead from the built-in file, the picture is what a plain
        // load of the file on disk gives.
        const ImageRef plain = LoadImage(registerCopy(p.path));
        ASSERT_NE(plain, nullptr);
        EXPECT_TRUE(p.image->premultiplied == plain->premultiplied);
        EXPECT_TRUE(p.image->runStart == plain->runStart && p.image->runs == plain->runs);
        EXPECT_TRUE(p.image->footprint == plain->footprint && p.image->clearMap == plain->clearMap);
        expectBuiltInBytesIntact(p.path);
    }

    struct SoundRow {
        const SoundRef& sound;
        const char* path;
        bool loop;
    };
    const SoundRow sounds[] = {
        {trovik::soundMusic, "assets/sounds/trovik.OGG", true},
        {trovik::soundItemTime, "assets/sounds/itemScore.wav", false},
        {trovik::soundItemEnergy, "assets/sounds/itemTime.wav", false},
        {trovik::soundEnemyHit, "assets/sounds/enemyHit.wav", false},
        {trovik::soundEnemyExplode, "assets/sounds/enemyExplode.wav", false},
        {trovik::soundLevelUp, "assets/sounds/levelUp.wav", false},
        {trovik::soundTimeWarning, "assets/sounds/timeWarning.wav", false},
        {trovik::soundPlayerHit, "assets/sounds/playerHit.wav", false},
        {trovik::soundPlayerExplode, "assets/sounds/playerExplode.wav", false},
    };
    for (const SoundRow& s : sounds) {
        SCOPED_TRACE(s.path);
        ASSERT_NE(s.sound, nullptr);
        const SoundInfo info = GetSoundInfo(s.sound);
        EXPECT_EQ(info.name, std::string("incbin::") + s.path);
        EXPECT_EQ(info.loop, s.loop);
        EXPECT_GT(info.sourceFrames, 0u);
        const SoundRef plain = LoadSound(registerCopy(s.path));
        ASSERT_NE(plain, nullptr);
        EXPECT_TRUE(*platform_internal::soundSamples(s.sound) == *platform_internal::soundSamples(plain));
        expectBuiltInBytesIntact(s.path);
    }

    EXPECT_EQ(AppTitle, "TROVIK");
    EXPECT_EQ(trovik::gameState, trovik::stateTitle);
    EXPECT_NE(trovik::player, nullptr);
    for (int i = 0; i < trovik::kScoreEntries; ++i) {
        EXPECT_EQ(trovik::scoreListName[i], "");
        EXPECT_EQ(trovik::scoreListScore[i], 0);
        EXPECT_EQ(trovik::scoreListCombo[i], 0);
    }
}

TEST_F(MainTest, MusicStartsOnceBeforeTheFirstFrameAndNeverAgain) {
    ASSERT_EQ(headless::PlayedSounds().size(), 1u);
    EXPECT_EQ(headless::PlayedSounds()[0].name, "incbin::assets/sounds/trovik.OGG");
    EXPECT_EQ(headless::PlayedSounds()[0].frame, 1);  // after the loading screen
    startRun();
    frames(30);
    tap(KEY_SPACE);  // through a play frame's Space as well
    frames(2);
    int music = 0;
    for (const auto& s : headless::PlayedSounds()) music += s.name == "incbin::assets/sounds/trovik.OGG";
    EXPECT_EQ(music, 1);
}

// Escape held ends the frame loop from every screen.
TEST_F(MainLoopTest, EscapeHeldEndsTheProgramFromAnyScreen) {
    struct Case {
        const char* screen;
        std::function<void()> enter;
    };
    const Case cases[] = {
        {"title", [] {}},
        {"play", [] { headless::TapKey(KEY_SPACE); }},
        {"paused", [] { headless::TapKey(KEY_SPACE); }},
        {"name entry",
         [] {
             trovik::nameEntry = std::make_shared<trovik::tNameEntry>();
             trovik::gameState = trovik::stateNameEntry;
         }},
        {"score table",
         [] {
             trovik::iniVars();
             trovik::gameState = trovik::stateScoreTable;
         }},
        {"unknown state", [] { trovik::gameState = 7; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        headless::Use();
        const bool paused = std::string(c.screen) == "paused";
        int state = 0;
        runLoop([&](int frame) {
            if (frame == 2) c.enter();
            if (paused && frame == 4) headless::TapKey(KEY_P);
            if (frame == 8) {
                state = trovik::gameState;
                headless::PressKey(KEY_ESCAPE);
            }
        });
        EXPECT_EQ(headless::FramesPresented(), 8);
        if (paused) {
            EXPECT_EQ(state, trovik::statePlay);
            EXPECT_EQ(trovik::pause, 1);
        }
    }
}

TEST_F(MainLoopTest, EscapeTappedBetweenTwoExitTestsDoesNotEndTheProgram) {
    runLoop([](int frame) {
        if (frame == 3) headless::TapKey(KEY_ESCAPE);
        if (frame == 6) headless::RequestClose();
    });
    EXPECT_EQ(headless::FramesPresented(), 6);
}

TEST_F(MainLoopTest, CloseRequestEndsTheProgramAtTheEndOfItsFrame) {
    const int status = runMain([](int frame) {
        if (frame == 2) headless::TapKey(KEY_SPACE);  // in play
        if (frame == 5) headless::RequestClose();
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(headless::FramesPresented(), 5);
    EXPECT_EQ(trovik::gameState, trovik::statePlay);
}

TEST_F(MainTest, OneSpaceMovesExactlyOneScreen) {
    // Title: the frame that sees Space is still a title frame.
    tap(KEY_SPACE);
    ASSERT_TRUE(frames(1));
    EXPECT_EQ(trovik::gameState, trovik::statePlay);
    bool titleDrawn = false;
    for (const auto& d : headless::LastFrameDraws())
        titleDrawn |= d.name == "incbin::assets/images/other/title.png";
    EXPECT_TRUE(titleDrawn);
    ASSERT_TRUE(frames(3));
    EXPECT_EQ(trovik::gameState, trovik::statePlay);

    // Score table: two presses before one query still act once.
    trovik::gameState = trovik::stateScoreTable;
    ASSERT_TRUE(frames(2));
    tap(KEY_SPACE);
    tap(KEY_SPACE);
    ASSERT_TRUE(frames(1));
    EXPECT_EQ(trovik::gameState, trovik::stateTitle);
    ASSERT_TRUE(frames(3));
    EXPECT_EQ(trovik::gameState, trovik::stateTitle);
}

TEST_F(MainTest, UnknownScreenStateShowsOnlyTheBackdropColour) {
    for (int state : {0, 5, -1}) {
        SCOPED_TRACE(state);
        trovik::gameState = state;
        ASSERT_TRUE(frames(1));
        const auto& draws = headless::LastFrameDraws();
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].kind, headless::DrawCall::kCls);
        int r, g, b;
        GetClsColor(r, g, b);
        const std::uint32_t backdrop = static_cast<std::uint32_t>(r << 16 | g << 8 | b);
        for (int y = 0; y < 700; y += 7)
            for (int x = 0; x < 700; x += 7) ASSERT_EQ(headless::Pixel(x, y), backdrop);
    }
}

// P pauses at the end of the frame that sees it; the clock stands while
// paused; only a later P resumes.
TEST_F(MainTest, PlayFramePauseAndResume) {
    startRun();
    ASSERT_TRUE(frames(5));
    ASSERT_EQ(trovik::pause, -1);

    struct Case {
        const char* what;
        std::vector<int> keys;
        int pauseAfter;
    };
    const Case cases[] = {
        {"P pauses", {KEY_P}, 1},
        {"P twice in one frame still pauses", {KEY_P, KEY_P}, 1},
        {"Space first forgets the P", {KEY_SPACE, KEY_P}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        trovik::iniVars();
        trovik::gameState = trovik::statePlay;
        ASSERT_TRUE(frames(3));
        const std::int32_t timerBefore = trovik::timerFrame;
        for (int key : c.keys) tap(key);
        ASSERT_TRUE(frames(1));
        EXPECT_EQ(trovik::timerFrame, timerBefore + 1);  // the frame that sees P still runs
        EXPECT_EQ(trovik::pause, c.pauseAfter);
        ASSERT_TRUE(frames(10));
        EXPECT_EQ(trovik::timerFrame, c.pauseAfter > 0 ? timerBefore + 1 : timerBefore + 11);
        if (c.pauseAfter > 0) {
            tap(KEY_P);
            ASSERT_TRUE(frames(1));
            EXPECT_EQ(trovik::pause, -1);
            EXPECT_EQ(trovik::timerFrame, timerBefore + 1);  // resumed at the end of that frame
            ASSERT_TRUE(frames(1));
            EXPECT_EQ(trovik::timerFrame, timerBefore + 2);
        }
    }
}

}  // namespace
