// Sound: loading, the voice mixer and the audio device.
//
// Features: WAV (16-bit PCM, mono or stereo, any rate) and Ogg Vorbis (the
// music) decoded whole at load time from the program's built-in files and
// converted once to the mix format; a long Ogg Vorbis track is decoded in pieces side by side
// on the machine's cores, straight into one buffer of its exact length, so
// that the start-up waits a fraction of a plain decode (a decode ahead is
// stopped and waited for before the program's statics go); a voice per
// PlaySound, mixed with headroom in SDL's audio callback; a silent game when
// no audio device opens; the headless backend's record of the sounds played.
//
// Dependencies: SDL2 (audio device), libvorbisfile + libogg (Ogg Vorbis),
// resample.cpp (convertToMix), embedded.cpp (IncbinFind), the
// backend selection (headlessActive, recordSound).
//
// The mix format is the device's: signed 16-bit stereo at the rate SDL gave
// the device, or 44100 Hz while no device is open. Sounds loaded before the
// device opens are converted again when it opens at another rate, so the
// order of loading and Graphics does not matter (the game loads after
// Graphics, where this never happens).
#include <SDL.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <string_view>
#include <system_error>
#include <thread>

#include "internal.h"
#include "mixer.h"
#include "test_hooks.h"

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

// A file's own audio, interleaved signed 16-bit.
struct Decoded {
    std::vector<std::int16_t> samples;
    int channels = 0;
    int rate = 0;
};

// Rates outside this range are taken as a damaged header: converting from
// them would mean absurd amounts of memory or nothing audible.
constexpr std::uint32_t kMinRate = 1000;
constexpr std::uint32_t kMaxRate = 768000;

// ---------------------------------------------------------------------------
// Module state
// ---------------------------------------------------------------------------

struct AudioState {
    SDL_AudioDeviceID device = 0;
    int rate = platform_internal::kDefaultMixRate;
    std::vector<Voice> voices;                 // touched by the callback: lock the device
    platform_internal::Limiter limiter;        // the callback's own
    std::vector<std::weak_ptr<Sound>> loaded;  // to convert again when the rate changes
    // Built-in files decoding ahead of their LoadSound; null when damaged.
    platform_internal::DecodingAhead<std::unique_ptr<Decoded>> decodingAhead;
    bool exitHookSet = false;
};

// Never destroyed: the audio thread may still be mixing while static objects
// are torn down at exit.
AudioState& audio() {
    static AudioState* state = new AudioState;
    return *state;
}

// Set as the program ends: a decode still running stops at its next read of
// the file, so that waiting for it is short.
std::atomic<bool> decodingStopped{false};

// Made with the first decode ahead, so that at the program's end it goes
// before whatever was made earlier (the registry of built-in files among
// them): the decodes still running stop, and their threads are waited for
// as if joined.
struct DecodesEndFirst {
    ~DecodesEndFirst() {
        decodingStopped = true;
        audio().decodingAhead.waitForAll();
    }
};

// ---------------------------------------------------------------------------
// WAV
// ---------------------------------------------------------------------------

std::uint16_t le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool isWav(ByteView bytes) {
    return bytes.size >= 12 && std::memcmp(bytes.data, "RIFF", 4) == 0 &&
           std::memcmp(bytes.data + 8, "WAVE", 4) == 0;
}

// Walks the chunks in whatever order they stand, taking 'fmt ' and 'data'
// and passing over everything else. The RIFF size is not trusted; the bytes
// we hold are. A 'fmt ' or 'data' chunk cut short is a damaged file; any other
// chunk cut short after both are found is a damaged tail and is ignored.
bool decodeWav(ByteView bytes, Decoded& out) {
    const std::uint8_t* fmt = nullptr;
    std::size_t fmtSize = 0;
    const std::uint8_t* data = nullptr;
    std::size_t dataSize = 0;

    std::size_t at = 12;
    while (bytes.size - at >= 8) {
        const std::uint8_t* header = bytes.data + at;
        const std::size_t size = le32(header + 4);
        const std::size_t body = at + 8;
        const bool isFmt = std::memcmp(header, "fmt ", 4) == 0;
        const bool isData = std::memcmp(header, "data", 4) == 0;
        if (size > bytes.size - body) {
            if (isFmt || isData) return false;
            break;
        }
        if (isFmt && !fmt) {
            fmt = bytes.data + body;
            fmtSize = size;
        } else if (isData && !data) {
            data = bytes.data + body;
            dataSize = size;
        }
        // Chunks are padded to an even length; the pad byte may be missing
        // after the last chunk.
        const std::size_t next = size + (size & 1);
        if (next > bytes.size - body) break;
        at = body + next;
    }
    if (!fmt || !data || fmtSize < 16) return false;

    const std::uint16_t tag = le16(fmt);
    const std::uint16_t channels = le16(fmt + 2);
    const std::uint32_t rate = le32(fmt + 4);
    const std::uint16_t bits = le16(fmt + 14);
    // WAVE_FORMAT_EXTENSIBLE carries the real format in its sub-format.
    const bool pcm = tag == 1 || (tag == 0xFFFE && fmtSize >= 26 && le16(fmt + 24) == 1);
    if (!pcm || bits != 16 || channels < 1 || channels > 2 || rate < kMinRate || rate > kMaxRate) {
        return false;
    }

    // A partial frame at the end is dropped.
    const std::size_t frames = dataSize / (2u * channels);
    out.channels = channels;
    out.rate = static_cast<int>(rate);
    out.samples.resize(frames * channels);
    for (std::size_t i = 0; i < out.samples.size(); ++i) {
        out.samples[i] = static_cast<std::int16_t>(le16(data + 2 * i));
    }
    return true;
}

// ---------------------------------------------------------------------------
// Ogg Vorbis
// ---------------------------------------------------------------------------

bool isOgg(ByteView bytes) {
    return bytes.size >= 4 && std::memcmp(bytes.data, "OggS", 4) == 0;
}

// vorbisfile reads the file through these, from the bytes in memory.
struct MemoryReader {
    ByteView bytes;
    std::size_t position = 0;
};

std::size_t memoryRead(void* ptr, std::size_t size, std::size_t count, void* source) {
    auto* reader = static_cast<MemoryReader*>(source);
    // At the program's end every read fails (vorbisfile takes 0 with errno
    // set for an error), so that a decode still running stops, its opening
    // scan of the file included.
    if (decodingStopped) {
        errno = ECANCELED;
        return 0;
    }
    if (size == 0) return 0;
    const std::size_t left = reader->bytes.size - reader->position;
    const std::size_t items = std::min(count, left / size);
    std::memcpy(ptr, reader->bytes.data + reader->position, items * size);
    reader->position += items * size;
    return items;
}

int memorySeek(void* source, ogg_int64_t offset, int whence) {
    auto* reader = static_cast<MemoryReader*>(source);
    const auto size = static_cast<ogg_int64_t>(reader->bytes.size);
    ogg_int64_t base = 0;
    switch (whence) {
        case SEEK_SET:
            base = 0;
            break;
        case SEEK_CUR:
            base = static_cast<ogg_int64_t>(reader->position);
            break;
        case SEEK_END:
            base = size;
            break;
        default:
            return -1;
    }
    if (offset < -base || offset > size - base) return -1;
    reader->position = static_cast<std::size_t>(base + offset);
    return 0;
}

long memoryTell(void* source) {
    return static_cast<long>(static_cast<MemoryReader*>(source)->position);
}

bool saneLayout(const vorbis_info* info) {
    return info != nullptr && info->channels >= 1 && info->channels <= 2 &&
           info->rate >= static_cast<long>(kMinRate) && info->rate <= static_cast<long>(kMaxRate);
}

// One vorbisfile decoder over bytes in memory. A decoder keeps its place in
// the file, so each piece of a decode that runs side by side has its own.
class OggDecoder {
public:
    explicit OggDecoder(ByteView bytes) : reader_{bytes, 0} {
        const ov_callbacks callbacks{memoryRead, memorySeek, nullptr, memoryTell};
        // A failed open leaves nothing to clear.
        opened_ = ov_open_callbacks(&reader_, &file_, nullptr, 0, callbacks) == 0;
    }
    ~OggDecoder() {
        if (opened_) ov_clear(&file_);
    }
    OggDecoder(const OggDecoder&) = delete;
    OggDecoder& operator=(const OggDecoder&) = delete;

    bool opened() const { return opened_; }
    OggVorbis_File* file() { return &file_; }

private:
    MemoryReader reader_;
    OggVorbis_File file_{};
    bool opened_ = false;
};

constexpr int kBigEndian = SDL_BYTEORDER == SDL_BIG_ENDIAN ? 1 : 0;

// The plain decode, for any stream: every link that shares the first link's
// layout, gaps in the pages passed over; a link with other channels or rate
// ends the sound there, and damage gives nothing.
bool decodeOggInOrder(ByteView bytes, Decoded& out) {
    OggDecoder decoder(bytes);
    if (!decoder.opened()) return false;
    OggVorbis_File* file = decoder.file();
    const vorbis_info* info = ov_info(file, -1);
    if (!saneLayout(info)) return false;
    out.channels = info->channels;
    out.rate = static_cast<int>(info->rate);
    out.samples.clear();
    char buffer[16384];
    for (;;) {
        int link = 0;
        const long got = ov_read(file, buffer, sizeof buffer, kBigEndian, 2, 1, &link);
        if (got == 0) break;
        if (got == OV_HOLE) continue;
        if (got < 0) return false;
        const vorbis_info* now = ov_info(file, link);
        if (!now || now->channels != out.channels || now->rate != out.rate) break;
        const auto* samples = reinterpret_cast<const std::int16_t*>(buffer);
        out.samples.insert(out.samples.end(), samples, samples + got / 2);
    }
    // Only whole frames.
    out.samples.resize(out.samples.size() - out.samples.size() % out.channels);
    return true;
}

// Frames [from, to) of a one-link stream into out, frame `from` at out[0];
// false unless every one of them came, with no gap or damage on the way.
bool decodeFrames(OggDecoder& decoder, ogg_int64_t from, ogg_int64_t to, int channels, std::int16_t* out) {
    if (!decoder.opened()) return false;
    OggVorbis_File* file = decoder.file();
    if (from > 0 && ov_pcm_seek(file, from) != 0) return false;
    const long frameBytes = static_cast<long>(sizeof(std::int16_t)) * channels;
    char* into = reinterpret_cast<char*>(out);
    for (ogg_int64_t left = to - from; left > 0;) {
        const int want = static_cast<int>(std::min<ogg_int64_t>(left * frameBytes, 1 << 16));
        int link = 0;
        const long got = ov_read(file, into, want, kBigEndian, 2, 1, &link);
        if (got <= 0 || got % frameBytes != 0) return false;
        into += got;
        left -= got / frameBytes;
    }
    return true;
}

// A piece shorter than this is not worth a thread of its own.
constexpr ogg_int64_t kMinPieceFrames = 4 * 44100;
constexpr int kMaxPieces = 8;
// Tests fix the number of pieces to reach their seams; 0 follows the cores.
int fixedPieces = 0;

// The music is two minutes that a plain decode spends a third of a second
// on. vorbisfile seeks to any frame and decodes on from there exactly as the
// plain decode would (it primes the overlap from the packet before), so
// pieces decoded side by side on the machine's cores, each straight into its
// place in one buffer of the stream's exact length, are the plain decode.
// A stream that does not say its length plainly (several links, a length
// its size could not hold) or turns out damaged on the way takes the plain
// decode.
bool decodeOgg(ByteView bytes, Decoded& out) {
    OggDecoder first(bytes);
    if (!first.opened()) return false;
    const vorbis_info* info = ov_info(first.file(), -1);
    if (!saneLayout(info)) return false;
    // A damaged page may claim any length: trust it only as far as the
    // file's size could plausibly hold (Vorbis at its leanest).
    const ogg_int64_t total = ov_pcm_total(first.file(), -1);
    if (ov_streams(first.file()) != 1 || total <= 0 ||
        static_cast<std::uint64_t>(total) > static_cast<std::uint64_t>(bytes.size) * 64) {
        return decodeOggInOrder(bytes, out);
    }
    const int channels = info->channels;
    int pieces = fixedPieces;
    if (pieces <= 0) {
        // The music decodes while the window opens and the pictures decode:
        // a core is left to each.
        pieces = std::clamp(static_cast<int>(std::thread::hardware_concurrency()) - 2, 1, kMaxPieces);
        pieces = static_cast<int>(std::clamp<ogg_int64_t>(total / kMinPieceFrames, 1, pieces));
    }
    pieces = static_cast<int>(std::min<ogg_int64_t>(pieces, total));
    out.channels = channels;
    out.rate = static_cast<int>(info->rate);
    if (decodingStopped) return false;  // the program is ending: not worth the buffer
    out.samples.resize(static_cast<std::size_t>(total) * channels);

    std::vector<char> whole(pieces, 0);
    auto decodePiece = [&](int k, OggDecoder& decoder) {
        const ogg_int64_t from = total * k / pieces, to = total * (k + 1) / pieces;
        whole[k] = decodeFrames(decoder, from, to, channels, out.samples.data() + from * channels);
    };
    std::vector<std::thread> helpers;
    try {
        for (int k = 1; k < pieces; ++k) {
            helpers.emplace_back([&, k] {
                OggDecoder own(bytes);
                decodePiece(k, own);
            });
        }
    } catch (const std::system_error&) {
        // No more threads to be had: this one decodes the rest.
    }
    decodePiece(0, first);
    for (int k = static_cast<int>(helpers.size()) + 1; k < pieces; ++k) {
        OggDecoder own(bytes);
        decodePiece(k, own);
    }
    for (std::thread& helper : helpers) helper.join();
    if (std::all_of(whole.begin(), whole.end(), [](char ok) { return ok != 0; })) return true;
    std::vector<std::int16_t>().swap(out.samples);
    return decodeOggInOrder(bytes, out);
}

// ---------------------------------------------------------------------------
// Device
// ---------------------------------------------------------------------------

void audioCallback(void*, Uint8* stream, int length) {
    platform_internal::mixVoices(audio().voices, reinterpret_cast<std::int16_t*>(stream),
                                 static_cast<std::size_t>(length) / sizeof(std::int16_t), audio().limiter);
}

// Brings every loaded sound from the old mix rate to the new one (before the
// device starts playing, so no voice holds them).
void convertLoaded(int fromRate, int toRate) {
    for (const std::weak_ptr<Sound>& weak : audio().loaded) {
        SoundRef sound = weak.lock();
        if (!sound || !sound->samples) continue;
        const auto& old = *sound->samples;
        auto converted =
            platform_internal::convertToMix(old.data(), old.size() / platform_internal::kMixChannels,
                                            platform_internal::kMixChannels, fromRate, toRate);
        if (converted) {
            sound->samples = std::make_shared<const std::vector<std::int16_t>>(std::move(*converted));
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Internal interface
// ---------------------------------------------------------------------------

namespace platform_internal {

int mixRate() {
    return audio().rate;
}

namespace {

// Past the knee the curve leaves the straight line with the same slope and
// bends toward the ceiling.
std::int16_t bent(float x) {
    const float size = std::fabs(x);
    if (size <= kLimiterKnee) return static_cast<std::int16_t>(std::lrint(x));
    const float room = kLimiterCeiling - kLimiterKnee;
    const float curve = kLimiterKnee + room * std::tanh((size - kLimiterKnee) / room);
    return static_cast<std::int16_t>(std::lrint(std::copysign(curve, x)));
}

// One block of summed samples out through the limiter: the gain it needs to
// keep the block's peak at the knee is reached by the block's end (at once
// would click), and from there eases back toward 1.
void limitBlock(const std::int32_t* sum, std::int16_t* out, std::size_t n, Limiter& limiter) {
    std::int32_t loudest = 0;
    for (std::size_t i = 0; i < n; ++i) loudest = std::max(loudest, sum[i] < 0 ? -sum[i] : sum[i]);
    const float peak = static_cast<float>(loudest) * kMixGain;
    const float wanted = peak > kLimiterKnee ? kLimiterKnee / peak : 1.0f;
    const float from = limiter.gain;
    float to = wanted < from ? wanted : from + (1.0f - from) * kLimiterRelease;
    if (to > 0.9999f) to = 1.0f;
    limiter.gain = to;
    if (from == 1.0f && to == 1.0f) {
        for (std::size_t i = 0; i < n; ++i) out[i] = bent(static_cast<float>(sum[i]) * kMixGain);
        return;
    }
    const float step = (to - from) / static_cast<float>(n);
    for (std::size_t i = 0; i < n; ++i) {
        const float gain = from + step * static_cast<float>(i + 1);
        out[i] = bent(static_cast<float>(sum[i]) * kMixGain * gain);
    }
}

}  // namespace

std::int16_t limited(std::int32_t sum) {
    return bent(static_cast<float>(sum) * kMixGain);
}

void mixVoices(std::vector<Voice>& voices, std::int16_t* out, std::size_t count, Limiter& limiter) {
    constexpr std::size_t kBlock = 512;
    std::int32_t sum[kBlock];
    for (std::size_t done = 0; done < count; done += kBlock) {
        const std::size_t n = std::min(kBlock, count - done);
        std::fill_n(sum, n, 0);
        for (Voice& voice : voices) {
            if (!voice.samples) continue;
            const std::int16_t* data = voice.samples->data();
            const std::size_t size = voice.samples->size();
            std::size_t filled = 0;
            while (filled < n && voice.position < size) {
                const std::size_t take = std::min(n - filled, size - voice.position);
                const std::int16_t* from = data + voice.position;
                for (std::size_t i = 0; i < take; ++i) sum[filled + i] += from[i];
                filled += take;
                voice.position += take;
                if (voice.position == size && voice.loop) voice.position = 0;
            }
        }
        for (std::size_t at = 0; at < n; at += kLimiterBlock) {
            limitBlock(sum + at, out + done + at, std::min(kLimiterBlock, n - at), limiter);
        }
    }
    std::erase_if(
        voices, [](const Voice& voice) { return !voice.samples || voice.position >= voice.samples->size(); });
}

Voice startVoice(const SoundRef& sound) {
    Voice voice;
    if (!sound || !sound->samples || sound->samples->empty()) return voice;
    voice.samples = sound->samples;
    voice.loop = sound->loop;
    return voice;
}

void decodeInPieces(int pieces) {
    fixedPieces = pieces;
}

void decodeSoundAhead(ByteView bytes) {
    if (bytes.data == nullptr || !isOgg(bytes)) return;
    AudioState& state = audio();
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

void audioOpen() {
    AudioState& state = audio();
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
        convertLoaded(state.rate, have.freq);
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
    AudioState& state = audio();
    if (state.device == 0) return;
    SDL_CloseAudioDevice(state.device);  // waits for the callback to finish
    state.device = 0;
    state.voices.clear();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace platform_internal

// ---------------------------------------------------------------------------
// Public interface
// ---------------------------------------------------------------------------

SoundRef LoadSound(const std::string& locator, int flags) {
    const ByteView bytes = IncbinFind(locator);
    if (!bytes.data || bytes.size == 0) return nullptr;

    AudioState& state = audio();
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
        ok = isWav(bytes) ? decodeWav(bytes, decoded) : isOgg(bytes) ? decodeOgg(bytes, decoded) : false;
    }
    if (!ok) return nullptr;
    const std::size_t frames = decoded.samples.size() / decoded.channels;
    if (decoded.channels == platform_internal::kMixChannels && decoded.rate == state.rate) {
        // Already the mix format: kept as decoded, never copied.
        sound->samples = std::make_shared<const std::vector<std::int16_t>>(std::move(decoded.samples));
    } else {
        auto converted = platform_internal::convertToMix(decoded.samples.data(), frames, decoded.channels,
                                                         decoded.rate, state.rate);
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
    AudioState& state = audio();
    if (state.device == 0) return;
    Voice voice = platform_internal::startVoice(sound);
    if (!voice.samples) return;
    SDL_LockAudioDevice(state.device);
    state.voices.push_back(std::move(voice));
    SDL_UnlockAudioDevice(state.device);
}

SoundInfo GetSoundInfo(const SoundRef& sound) {
    if (!sound) return {};
    return SoundInfo{sound->name, sound->sourceRate, sound->sourceChannels, sound->sourceFrames, sound->loop};
}
