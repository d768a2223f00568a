// Ogg Vorbis decoding: a whole stream from its bytes in memory, a long one in
// pieces side by side.
//
// Features: vorbisfile reads the bytes in memory through callbacks of our
// own; a stream of one link whose length is plain is decoded in pieces on
// the machine's cores, straight into one buffer of its exact length, so
// that the start-up waits a fraction of a plain decode; any other stream
// (several links, gaps in its pages) takes the plain decode, and so does one
// that turns out damaged on the way. A decode still running as the program
// ends stops at its next read of the file.
//
// Relies on: libvorbisfile + libogg, side_by_side.cpp (the pieces).
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "mixer.h"
#include "side_by_side.h"
#include "sound_decoders.h"

namespace platform_internal {

namespace {

// Set as the program ends: a decode still running stops at its next read of
// the file, so that waiting for it is short.
std::atomic<bool> decodingStopped{false};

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

constexpr int kBigEndian = std::endian::native == std::endian::big ? 1 : 0;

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

}  // namespace

bool isOgg(ByteView bytes) {
    return bytes.size >= 4 && std::memcmp(bytes.data, "OggS", 4) == 0;
}

// The music is two minutes that a plain decode spends a third of a second
// on. vorbisfile seeks to any frame and decodes on from there exactly as the
// plain decode would (it primes the overlap from the packet before), so
// pieces decoded side by side on the machine's cores, each straight into its
// place in one buffer of the stream's exact length, are the plain decode.
// A stream that does not say its length plainly (several links, a length
// its size could not hold) or turns out damaged on the way takes the plain
// decode.
bool decodeOgg(ByteView bytes, Decoded& out, const LayoutKnown& known) {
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
    const int pieces = piecesFor(total);
    out.channels = channels;
    out.rate = static_cast<int>(info->rate);
    if (decodingStopped) return false;  // the program is ending: not worth the buffer
    out.samples.resize(static_cast<std::size_t>(total) * channels);
    if (known) known(static_cast<std::size_t>(total), channels, out.rate);

    std::vector<char> whole(pieces, 0);
    sideBySide(pieces, [&](int k) {
        const ogg_int64_t from = total * k / pieces, to = total * (k + 1) / pieces;
        std::int16_t* into = out.samples.data() + from * channels;
        if (k == 0) {
            whole[k] = decodeFrames(first, from, to, channels, into);
        } else {
            OggDecoder own(bytes);
            whole[k] = decodeFrames(own, from, to, channels, into);
        }
    });
    if (std::all_of(whole.begin(), whole.end(), [](char ok) { return ok != 0; })) return true;
    std::vector<std::int16_t>().swap(out.samples);
    return decodeOggInOrder(bytes, out);
}

void stopDecoding() {
    decodingStopped = true;
}

}  // namespace platform_internal
