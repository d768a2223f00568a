// The audio device: SDL's audio device, or none, and the voices it plays.
//
// Features: the device opened at the mix format, its rate the one SDL gives
// (the sounds loaded before it opens are brought to that rate, and the
// decodes ahead told it); every voice started mixed in SDL's audio callback;
// a silent game, saying nothing, when no audio device opens; the device
// closed at the program's exit, after its callback has finished. The
// headless backend's device plays nothing and opens at the rate its tests
// choose (44100 Hz unless they say otherwise).
//
// Relies on: SDL2 (audio), mixer.cpp (mixVoices), sound.cpp
// (convertLoadedSounds, mixRateSettled), window.cpp (withStderrMuted), headless.cpp
// (headlessActive: the headless backend opens no device).
//
// The mix format is the device's: signed 16-bit stereo at the rate SDL gave
// the device, or 44100 Hz while no device is open.
#include <SDL.h>

#include <algorithm>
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
    int headlessRate = kDefaultMixRate;  // the headless device's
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

// The mix moves to a new rate, the loaded sounds with it.
void mixAt(int rate) {
    AudioDevice& state = audio();
    if (rate == state.rate) return;
    convertLoadedSounds(state.rate, rate);
    state.rate = rate;
}

void openDevice() {
    AudioDevice& state = audio();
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
    mixAt(have.freq);
    state.voices.reserve(64);
    state.device = device;
    SDL_PauseAudioDevice(device, 0);
    if (!state.exitHookSet) {
        state.exitHookSet = true;
        std::atexit(audioClose);
    }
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
    if (headlessActive()) {
        // The headless device plays nothing: it only sets the mix rate.
        mixAt(state.headlessRate);
    } else if (state.device == 0) {
        openDevice();
    }
    // Decodes ahead convert to it from here on.
    mixRateSettled(state.rate);
}

void audioClose() {
    AudioDevice& state = audio();
    if (state.device == 0) return;
    SDL_CloseAudioDevice(state.device);  // waits for the callback to finish
    state.device = 0;
    state.voices.clear();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void useHeadlessAudio(int rate) {
    audio().headlessRate = std::clamp(rate, static_cast<int>(kMinRate), static_cast<int>(kMaxRate));
    // Closed until Graphics opens it: the mix rate is not settled before.
    mixRateSettled(0);
}

void playVoice(Voice voice) {
    AudioDevice& state = audio();
    if (state.device == 0 || !voice.samples) return;
    SDL_LockAudioDevice(state.device);
    state.voices.push_back(std::move(voice));
    SDL_UnlockAudioDevice(state.device);
}

}  // namespace platform_internal
