// The fixture that drives the real game headless: the same start-up and frame
// loop as the program, scripted keys, a virtual clock, the sounds played and
// the pixels drawn. Each test runs in a fresh working directory of its own
// holding a copy of the shipped score file.
//
// The pictures and sounds are the same for every test, and decoding them is
// most of a start-up: the test program loads them once. Its first start-up
// is the program's whole one; every later one runs each step of it but the
// loading, and keeps the pictures and sounds that the first one loaded. A
// test that puts pictures or sounds of its own in the game's table puts the
// loaded ones back when it ends.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "main.h"
#include "platform.h"

class GameTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               ("trovik-" + std::string(info->test_suite_name()) + "-" + info->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "sys");
        std::filesystem::copy_file(std::filesystem::path(TROVIK_SOURCE_DIR) / "sys" / "80.dat",
                                   dir_ / "sys" / "80.dat");
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        headless::Use();
        if (startUpInSetUp()) startGame();
    }

    void TearDown() override {
        headless::OnFlip(nullptr);
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
    }

    // Tests that drive trovik::main themselves skip the start-up here.
    virtual bool startUpInSetUp() const { return true; }

    // The game's start-up, with the pictures and sounds of the test program.
    static void startGame() {
        static bool mediaLoaded = false;
        if (!mediaLoaded) {
            trovik::startUp();
            mediaLoaded = true;
            return;
        }
        trovik::showLoadingScreen();
        trovik::finishStartUp();
    }

    // Runs n passes of the frame loop; false as soon as the loop ends.
    bool frames(int n = 1) {
        for (int i = 0; i < n; ++i)
            if (!trovik::runFrame()) return false;
        return true;
    }

    // A press and release, taken in by the next frame's queries.
    static void tap(int key) { headless::TapKey(key); }

    // From the title: one Space, one title frame; play runs from the next frame.
    void startRun() {
        tap(KEY_SPACE);
        frames(1);
    }

    std::filesystem::path dir_;
    std::filesystem::path previous_;
};
