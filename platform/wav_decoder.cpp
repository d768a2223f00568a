// WAV decoding: 16-bit PCM files, mono or stereo, at any rate, from their
// bytes in memory.
//
// Features: the chunks are walked in whatever order they stand, 'fmt ' and
// 'data' taken and everything else passed over; WAVE_FORMAT_EXTENSIBLE
// files read like plain PCM; a damaged header or a 'fmt ' or 'data' chunk
// cut short gives nothing, a damaged tail after both is ignored.
//
// Relies on: nothing but the standard library (mixer.h for the rates taken).
#include <cstring>

#include "mixer.h"
#include "sound_decoders.h"

namespace platform_internal {

namespace {

std::uint16_t le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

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

}  // namespace platform_internal
