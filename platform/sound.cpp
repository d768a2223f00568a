// Sounds: loading them, and playing them.
//
// Features: WAV (16-bit PCM, mono or stereo, any rate) and Ogg Vorbis (the
// music) decoded whole at load time from the program's built-in files and
// converted once to the mix format; a built-in Ogg Vorbis track decoded
// ahead, from the moment the program registers it, so that LoadSound mostly
// finds it done (a decode ahead is stopped and waited for before the
// program's statics go); the loaded sounds brought to a new mix rate when
// the device opens at one; a voice per PlaySound; the headless backend's
// record of the sounds played.
//
// Relies on: wav_decoder.cpp and ogg_decoder.cpp (the decoders),
// resample.cpp (convertToMix), audio_device.cpp (mixRate, playVoice),
// embedded.cpp (IncbinFind, returnScratchMemory), the backend selection
// (headlessActive, recordSound).
//
// Sounds loaded before the device opens are converted again when it opens
// at another rate, so the order of loading and Graphics does not matter
// (the game loads after Graphics, where this never happens).
#include <future>
#include <system_error>

#include "internal.h"
#include "mixer.h"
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

// ---------------------------------------------------------------------------
// Module state
// ---------------------------------------------------------------------------

struct Sounds {
    std::vector<std::weak_ptr<Sound>> loaded;  // to convert again when the rate changes
    // Built-in files decoding ahead of their LoadSound; null when damaged.
    platform_internal::DecodingAhead<std::unique_ptr<Decoded>> decodingAhead;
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
        platform_internal::stopDecoding();
        sounds().decodingAhead.waitForAll();
    }
};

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
                                    auto decoded = std::make_unique<Decoded>();
                                    if (!decodeOgg(bytes, *decoded)) decoded.reset();
                                    returnScratchMemory();
                                    return decoded;
                                }));
    } catch (const std::system_error&) {
        // No thread to be had: LoadSound decodes it when it comes.
    }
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
    auto sound = std::make_shared<Sound>();
    sound->name = locator;
    sound->loop = (flags & SOUND_LOOP) != 0;

    std::erase_if(state.loaded, [](const std::weak_ptr<Sound>& weak) { return weak.expired(); });
    Decoded decoded;
    bool ok = false;
    if (std::optional<std::unique_ptr<Decoded>> ahead = state.decodingAhead.take(bytes)) {
        ok = *ahead != nullptr;
        if (ok) decoded = std::move(**ahead);
    } else {
        ok = platform_internal::isWav(bytes)   ? platform_internal::decodeWav(bytes, decoded)
             : platform_internal::isOgg(bytes) ? platform_internal::decodeOgg(bytes, decoded)
                                               : false;
    }
    if (!ok) return nullptr;
    const std::size_t frames = decoded.samples.size() / decoded.channels;
    if (decoded.channels == platform_internal::kMixChannels && decoded.rate == platform_internal::mixRate()) {
        // Already the mix format: kept as decoded, never copied.
        sound->samples = std::make_shared<const std::vector<std::int16_t>>(std::move(decoded.samples));
    } else {
        auto converted = platform_internal::convertToMix(decoded.samples.data(), frames, decoded.channels,
                                                         decoded.rate, platform_internal::mixRate());
        if (!converted) return nullptr;
        sound->samples = std::make_shared<const std::vector<std::int16_t>>(std::move(*converted));
    }
    sound->sourceRate = decoded.rate;
    sound->sourceChannels = decoded.channels;
    sound->sourceFrames = frames;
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
