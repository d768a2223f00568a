// The keyboard: KeyHit, KeyDown, FlushKeys, and the events behind them.
//
// Features: presses counted per key whatever the screen; the system's repeats
// of a held key ignored; after FlushKeys a key still held reads released
// until it is let go and pressed again; everything forgotten when the window
// loses or regains the focus. Game key codes: 32 Space, 27 Escape, 38 Up,
// 40 Down, 48-57 the digits, 65-90 the letters (80 P).
//
// Relies on: SDL2 events (window backend), clock.cpp (requestClose), the
// headless script, which calls keyEvent and forgetAllKeys directly.
#include <SDL.h>

#include <array>

#include "internal.h"

// ---------------------------------------------------------------------------
// Module state
// ---------------------------------------------------------------------------

namespace {

constexpr int kKeyCount = 256;

struct KeyState {
    // The key is physically down: a further press event is the system's repeat.
    bool held = false;
    // What KeyDown reports: held, unless FlushKeys has come since the press.
    bool down = false;
    int hits = 0;
};

std::array<KeyState, kKeyCount> keys;

bool validKey(int key) {
    return key >= 0 && key < kKeyCount;
}

// The game's code for an SDL key, or -1 for keys the game has no code for.
int gameKey(SDL_Keycode sym) {
    if (sym >= SDLK_a && sym <= SDLK_z) return 'A' + static_cast<int>(sym - SDLK_a);
    if (sym >= SDLK_0 && sym <= SDLK_9) return '0' + static_cast<int>(sym - SDLK_0);
    switch (sym) {
        case SDLK_SPACE:
            return KEY_SPACE;
        case SDLK_ESCAPE:
            return KEY_ESCAPE;
        case SDLK_UP:
            return KEY_UP;
        case SDLK_DOWN:
            return KEY_DOWN;
        default:
            return -1;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------

namespace platform_internal {

void keyEvent(int key, bool down) {
    if (!validKey(key)) return;
    KeyState& state = keys[key];
    if (down) {
        if (state.held) return;
        state.held = true;
        state.down = true;
        ++state.hits;
    } else {
        state.held = false;
        state.down = false;
    }
}

void forgetAllKeys() {
    keys.fill(KeyState{});
}

void pumpEvents() {
    if (headlessActive() || SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        switch (event.type) {
            case SDL_KEYDOWN:
                if (event.key.repeat == 0) keyEvent(gameKey(event.key.keysym.sym), true);
                break;
            case SDL_KEYUP:
                keyEvent(gameKey(event.key.keysym.sym), false);
                break;
            case SDL_QUIT:
                requestClose();
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) requestClose();
                // Keys let go while another program had the focus never
                // report their release here: start afresh either way.
                if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                    event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                    forgetAllKeys();
                }
                break;
            default:
                break;
        }
    }
}

}  // namespace platform_internal

// ---------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------

int KeyHit(int key) {
    platform_internal::pumpEvents();
    if (!validKey(key)) return 0;
    const int hits = keys[key].hits;
    keys[key].hits = 0;
    return hits;
}

bool KeyDown(int key) {
    platform_internal::pumpEvents();
    return validKey(key) && keys[key].down;
}

void FlushKeys() {
    platform_internal::pumpEvents();
    // The physical state stays, so a key still held is not pressed anew by
    // the system's repeats: it must be let go and pressed again.
    for (KeyState& state : keys) {
        state.down = false;
        state.hits = 0;
    }
}
