// Sounds: loading them, and playing them.
//
// Features: WAV (16-bit PCM, mono or stereo, any rate) and Ogg Vorbis (the
// music) decoded whole at load time from the program's built-in files and
// converted once to the mix format, a long sound in pieces side by side; a
// built-in Ogg Vorbis track decoded ahead, from the moment the program
// registers it, and converted, as soon as the device has opened, to the
// device's rate, so that LoadSound mostly finds it done (a decode ahead is
// stopped and waited for before the program's statics go); the loaded
// sounds brought to a new mix rate when the device opens at one; a voice per
// PlaySound; the headless backend's record of the sounds played.
//
// Relies on: wav_decoder.cpp and ogg_decoder.cpp (the decoders),
// resample.cpp (convertToMix), side_by_side.cpp (the pieces),
// audio_device.cpp (mixRate, playVoice; it settles the mix rate as it
// opens), embedded.cpp (IncbinFind, returnScratchMemory), the backend
// selection (headlessActive, recordSound).
//
// Sounds loaded before the device opens are converted again when it opens
// at another rate, so the order of loading and Graphics does not matter
// (the game loads after Graphics, where this never happens).
#include <condition_variable>
#include <future>
#include <mutex>
#include <system_error>

#include "internal.h"
#include "mixer.h"
#include "side_by_side.h"
#include "sound_decoders.h"

using platform_internal::Decoded;
using platform_internal::SampleData;
using platform_internal::Voice;

// ---------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------

struct Sound {
    std::string name;
    int sourceRate = 0;
    int sourceChannels = 0;
    std::size_t sourceFrames = 0;
    bool loop = false;
    SampleData samples;  // the mix format, at the mix rate of the time
};

namespace {

// A file's audio in the mix format at `rate`, and what the file held.
struct MixReady {
    std::vector<std::int16_t> samples;
    int rate = 0;
    int sourceRate = 0;
    int sourceChannels = 0;
    std::size_t sourceFrames = 0;
};

// ---------------------------------------------------------------------------
// Module state
// ---------------------------------------------------------------------------

struct Sounds {
    std::vector<std::weak_ptr<Sound>> loaded;  // to convert again when the rate changes
    // Built-in files decoding ahead of their LoadSound; null when damaged.
    platform_internal::DecodingAhead<std::unique_ptr<MixReady>> decodingAhead;
    // The mix rate the decodes ahead convert to, once it is settled (0
    // before), and whether the program is ending; shared with their threads.
    std::mutex rateLock;
    std::condition_variable rateSettled;
    int settledRate = 0;
    bool ending = false;
};

// Never destroyed, like the device, which converts the loaded sounds as it
// opens.
Sounds& sounds() {
    static Sounds* state = new Sounds;
    return *state;
}

// Made with the first decode ahead, so that at the program's end it goes
// before whatever was made earlier (the registry of built-in files among
// them): the decodes still running stop, and their threads are waited for
// as if joined.
struct DecodesEndFirst {
    ~DecodesEndFirst() {
        Sounds& state = sounds();
        {
            const std::lock_guard lock(state.rateLock);
            state.ending = true;
        }
        state.rateSettled.notify_all();
        platform_internal::stopDecoding();
        state.decodingAhead.waitForAll();
    }
};

// Waits until the mix rate is settled; 0 when the program ends first.
int settledMixRate() {
    Sounds& state = sounds();
    std::unique_lock lock(state.rateLock);
    state.rateSettled.wait(lock, [&] { return state.settledRate != 0 || state.ending; });
    return state.ending ? 0 : state.settledRate;
}

// Decoded audio brought to the mix format at `rate`, a long sound in pieces
// side by side, into `into` when that is memory made ready for it; a sound
// in the mix format already is kept as decoded, never copied. Nothing when
// it cannot be converted.
std::optional<MixReady> toMix(Decoded decoded, int rate, std::vector<std::int16_t> into = {}) {
    const std::size_t frames = decoded.samples.size() / decoded.channels;
    MixReady ready{{}, rate, decoded.rate, decoded.channels, frames};
    if (decoded.channels == platform_internal::kMixChannels && decoded.rate == rate) {
        ready.samples = std::move(decoded.samples);
        return ready;
    }
    auto converted = platform_internal::convertToMix(
        decoded.samples.data(), frames, decoded.channels, decoded.rate, rate,
        platform_internal::piecesFor(static_cast<std::int64_t>(frames)), std::move(into));
    if (!converted) return std::nullopt;
    ready.samples = std::move(*converted);
    return ready;
}

// A built-in Ogg Vorbis file decoded and brought to the mix format, on the
// decoding thread and the pieces' own; null when it is damaged or the
// program ends first. The conversion waits for the device's rate, which the
// window's opening meanwhile settles; the memory for the converted sound is
// made ready on a thread of its own while the pieces decode, as soon as that
// rate is known (touching tens of megabytes the first time costs as much as
// a good part of the decode).
std::unique_ptr<MixReady> decodeAhead(ByteView bytes) {
    std::future<std::vector<std::int16_t>> memory;
    auto prepare = [&](std::size_t frames, int channels, int rate) {
        try {
            memory = std::async(std::launch::async, [=] {
                const int mixRate = settledMixRate();
                if (mixRate == 0 || (channels == platform_internal::kMixChannels && rate == mixRate)) {
                    return std::vector<std::int16_t>();
                }
                return std::vector<std::int16_t>(platform_internal::convertedFrames(frames, rate, mixRate) *
                                                 platform_internal::kMixChannels);
            });
        } catch (const std::system_error&) {
            // No thread to be had: the conversion makes its own.
        }
    };
    Decoded decoded;
    const bool ok = platform_internal::decodeOgg(bytes, decoded, prepare);
    std::vector<std::int16_t> into = memory.valid() ? memory.get() : std::vector<std::int16_t>();
    const int rate = ok ? settledMixRate() : 0;
    if (rate == 0) return nullptr;
    std::optional<MixReady> ready = toMix(std::move(decoded), rate, std::move(into));
    return ready ? std::make_unique<MixReady>(std::move(*ready)) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Internal interface
// ---------------------------------------------------------------------------

namespace platform_internal {

Voice startVoice(const SoundRef& sound) {
    Voice voice;
    if (!sound || !sound->samples || sound->samples->empty()) return voice;
    voice.samples = sound->samples;
    voice.loop = sound->loop;
    return voice;
}

void decodeSoundAhead(ByteView bytes) {
    if (bytes.data == nullptr || !isOgg(bytes)) return;
    Sounds& state = sounds();
    if (state.decodingAhead.started(bytes)) return;
    static DecodesEndFirst ending;
    try {
        state.decodingAhead.add(bytes, std::async(std::launch::async, [bytes] {
                                    std::unique_ptr<MixReady> ready = decodeAhead(bytes);
                                    returnScratchMemory();
                                    return ready;
                                }));
    } catch (const std::system_error&) {
        // No thread to be had: LoadSound decodes it when it comes.
    }
}

void mixRateSettled(int rate) {
    Sounds& state = sounds();
    {
        const std::lock_guard lock(state.rateLock);
        state.settledRate = rate;
    }
    state.rateSettled.notify_all();
}

SampleData soundSamples(const SoundRef& sound) {
    return sound ? sound->samples : nullptr;
}

// Brings every loaded sound from the old mix rate to the new one (before the
// device starts playing, so no voice holds them).
void convertLoadedSounds(int fromRate, int toRate) {
    for (const std::weak_ptr<Sound>& weak : sounds().loaded) {
        SoundRef sound = weak.lock();
        if (!sound || !sound->samples) continue;
        const auto& old = *sound->samples;
        auto converted = convertToMix(old.data(), old.size() / kMixChannels, kMixChannels, fromRate, toRate);
        if (converted) {
            sound->samples = std::make_shared<const std::vector<std::int16_t>>(std::move(*converted));
        }
    }
}

}  // namespace platform_internal

// ---------------------------------------------------------------------------
// Public interface
// ---------------------------------------------------------------------------

SoundRef LoadSound(const std::string& locator, int flags) {
    const ByteView bytes = IncbinFind(locator);
    if (!bytes.data || bytes.size == 0) return nullptr;

    Sounds& state = sounds();
    std::erase_if(state.loaded, [](const std::weak_ptr<Sound>& weak) { return weak.expired(); });
    const int rate = platform_internal::mixRate();
    std::optional<MixReady> ready;
    // Whatever the device, the mix rate is settled now: a decode ahead
    // waiting for it converts to it.
    platform_internal::mixRateSettled(rate);
    if (std::optional<std::unique_ptr<MixReady>> ahead = state.decodingAhead.take(bytes)) {
        if (*ahead) ready = std::move(**ahead);
    } else {
        Decoded decoded;
        const bool ok = platform_internal::isWav(bytes)   ? platform_internal::decodeWav(bytes, decoded)
                        : platform_internal::isOgg(bytes) ? platform_internal::decodeOgg(bytes, decoded)
                                                          : false;
        if (ok) ready = toMix(std::move(decoded), rate);
    }
    if (!ready) return nullptr;
    if (ready->rate != rate) {
        // Converted ahead to a rate the mix has left since (a headless
        // device opened again at another): brought over like a loaded sound.
        auto again = platform_internal::convertToMix(ready->samples.data(),
                                                     ready->samples.size() / platform_internal::kMixChannels,
                                                     platform_internal::kMixChannels, ready->rate, rate);
        if (!again) return nullptr;
        ready->samples = std::move(*again);
    }

    auto sound = std::make_shared<Sound>();
    sound->name = locator;
    sound->loop = (flags & SOUND_LOOP) != 0;
    sound->samples = std::make_shared<const std::vector<std::int16_t>>(std::move(ready->samples));
    sound->sourceRate = ready->sourceRate;
    sound->sourceChannels = ready->sourceChannels;
    sound->sourceFrames = ready->sourceFrames;
    state.loaded.push_back(sound);
    return sound;
}

void PlaySound(const SoundRef& sound) {
    if (!sound) return;
    if (platform_internal::headlessActive()) {
        platform_internal::recordSound(sound->name);
        return;
    }
    platform_internal::playVoice(platform_internal::startVoice(sound));
}

SoundInfo GetSoundInfo(const SoundRef& sound) {
    if (!sound) return {};
    return SoundInfo{sound->name, sound->sourceRate, sound->sourceChannels, sound->sourceFrames, sound->loop};
}
