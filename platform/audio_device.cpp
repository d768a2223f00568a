// The audio device: SDL's audio device, or none, and the voices it plays.
//
// Features: the device opened at the mix format, its rate the one SDL gives
// (the sounds loaded before it opens are brought to that rate); every voice
// started mixed in SDL's audio callback; a silent game, saying nothing, when
// no audio device opens; the device closed at the program's exit, after
// its callback has finished.
//
// Relies on: SDL2 (audio), mixer.cpp (mixVoices), sound.cpp
// (convertLoadedSounds), window.cpp (withStderrMuted), headless.cpp
// (headlessActive: the headless backend opens no device).
//
// The mix format is the device's: signed 16-bit stereo at the rate SDL gave
// the device, or 44100 Hz while no device is open.
#include <SDL.h>

#include <cstdlib>

#include "internal.h"
#include "mixer.h"

namespace platform_internal {

namespace {

// ---------------------------------------------------------------------------
// Module state
// ---------------------------------------------------------------------------

struct AudioDevice {
    SDL_AudioDeviceID device = 0;
    int rate = kDefaultMixRate;
    std::vector<Voice> voices;  // touched by the callback: lock the device
    Limiter limiter;            // the callback's own
    bool exitHookSet = false;
};

// Never destroyed: the audio thread may still be mixing while static objects
// are torn down at exit.
AudioDevice& audio() {
    static AudioDevice* state = new AudioDevice;
    return *state;
}

void audioCallback(void*, Uint8* stream, int length) {
    mixVoices(audio().voices, reinterpret_cast<std::int16_t*>(stream),
              static_cast<std::size_t>(length) / sizeof(std::int16_t), audio().limiter);
}

}  // namespace

// ---------------------------------------------------------------------------
// Internal interface
// ---------------------------------------------------------------------------

int mixRate() {
    return audio().rate;
}

void audioOpen() {
    AudioDevice& state = audio();
    if (headlessActive() || state.device != 0) return;
    SDL_AudioSpec want{};
    want.freq = kDefaultMixRate;
    want.format = AUDIO_S16SYS;
    want.channels = kMixChannels;
    want.samples = 1024;
    want.callback = audioCallback;
    SDL_AudioSpec have{};
    // Only the rate may differ from what we asked: format and channels are
    // the mix format, so the callback writes the device's buffer directly.
    // Without a sound card the system's audio library complains on stderr;
    // the game runs silent then, and says nothing.
    SDL_AudioDeviceID device = 0;
    const bool ready = withStderrMuted([&] {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        return true;
    });
    if (!ready) return;
    if (device == 0 || have.freq < static_cast<int>(kMinRate) || have.freq > static_cast<int>(kMaxRate)) {
        if (device != 0) SDL_CloseAudioDevice(device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    if (have.freq != state.rate) {
        convertLoadedSounds(state.rate, have.freq);
        state.rate = have.freq;
    }
    state.voices.reserve(64);
    state.device = device;
    SDL_PauseAudioDevice(device, 0);
    if (!state.exitHookSet) {
        state.exitHookSet = true;
        std::atexit(audioClose);
    }
}

void audioClose() {
    AudioDevice& state = audio();
    if (state.device == 0) return;
    SDL_CloseAudioDevice(state.device);  // waits for the callback to finish
    state.device = 0;
    state.voices.clear();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void playVoice(Voice voice) {
    AudioDevice& state = audio();
    if (state.device == 0 || !voice.samples) return;
    SDL_LockAudioDevice(state.device);
    state.voices.push_back(std::move(voice));
    SDL_UnlockAudioDevice(state.device);
}

}  // namespace platform_internal
