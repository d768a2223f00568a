// Start-up and frame loop: the game's main routine and its screen state.
#pragma once

#include <cstdint>
#include <memory>

namespace trovik {

class tPlayer;

// The field, which is also the window.
inline constexpr std::int32_t gx = 700;
inline constexpr std::int32_t gy = 700;

enum : std::int32_t { stateTitle = 1, statePlay = 2, stateNameEntry = 3, stateScoreTable = 4 };

// The current screen; read once per frame, at the dispatch.
extern std::int32_t gameState;

// The one ship, made at start-up and kept for the whole program.
extern std::shared_ptr<tPlayer> player;

// The game's main routine: the start-up, then the frame loop until Escape is
// held or the window is asked to close. Returns the exit status, 0.
int main();

// The two halves of main, for tests that step frames themselves.
void startUp();
// The start-up's steps, in its order: registerEmbeddedFiles (media.h), then
// the window with the loading screen on it, loadImages and loadSounds
// (media.h), and then the score table, the ship, the backdrop and the music.
void showLoadingScreen();
void finishStartUp();
// One pass of the frame loop; false when the loop ends.
bool runFrame();
// The play screen's frame.
void playFrame();

}  // namespace trovik
