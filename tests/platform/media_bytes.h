// Pictures and sounds made in memory for the loader tests: PNG bytes from a
// recipe through libpng, WAV bytes chunk by chunk, the project's own files,
// a plain Ogg Vorbis decode to compare loads with, and a place where
// registered bytes outlive every load from them.
#pragma once

#include <gtest/gtest.h>
#include <png.h>
#include <vorbis/vorbisfile.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform.h"

namespace media_bytes {

using Bytes = std::vector<std::uint8_t>;

// Registered bytes must outlive their loads: these live as long as the test
// program, each at a fixed address (some tests rewrite them in place).
inline Bytes& keep(Bytes bytes) {
    static std::deque<Bytes> kept;
    kept.push_back(std::move(bytes));
    return kept.back();
}

// Registers bytes under a path and gives the locator that loads them.
inline std::string registerAt(const std::string& path, const Bytes& bytes) {
    IncbinBytes(path, bytes.data(), bytes.size());
    return std::string(kIncbinPrefix) + path;
}

// A file of the project, by its path from the source folder.
inline Bytes sourceFile(const std::string& relative) {
    std::ifstream file(std::string(TROVIK_SOURCE_DIR) + "/" + relative, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Ogg Vorbis bytes decoded whole by vorbisfile, straight from the first
// sample to the last: what a load of them must give.
inline std::vector<std::int16_t> decodeWhole(const Bytes& ogg) {
    std::FILE* file = fmemopen(const_cast<std::uint8_t*>(ogg.data()), ogg.size(), "rb");
    OggVorbis_File vf;
    std::vector<std::int16_t> pcm;
    if (ov_open(file, &vf, nullptr, 0) != 0) return pcm;
    char buffer[65536];
    int link = 0;
    for (long n; (n = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &link)) > 0;) {
        const auto* s = reinterpret_cast<const std::int16_t*>(buffer);
        pcm.insert(pcm.end(), s, s + n / 2);
    }
    ov_clear(&vf);  // closes the file
    return pcm;
}

// --- PNG -----------------------------------------------------------------------

struct PngRecipe {
    int width, height, colourType, depth;
    Bytes rows;  // packed rows, as libpng wants them
    std::vector<png_color> palette = {};
    std::vector<png_byte> transparency = {};
    bool interlaced = false;
    int compressionLevel = -1;  // -1: libpng's default; 0 stores, so sizes are fixed
};

inline void appendPngBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

inline Bytes encodePng(const PngRecipe& recipe) {
    Bytes bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "encoding failed";
        return {};
    }
    png_set_write_fn(png, &bytes, appendPngBytes, nullptr);
    if (recipe.compressionLevel >= 0) {
        png_set_compression_level(png, recipe.compressionLevel);
        png_set_filter(png, 0, PNG_FILTER_NONE);
    }
    png_set_IHDR(png, info, recipe.width, recipe.height, recipe.depth, recipe.colourType,
                 recipe.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!recipe.palette.empty())
        png_set_PLTE(png, info, recipe.palette.data(), static_cast<int>(recipe.palette.size()));
    if (!recipe.transparency.empty()) {
        png_set_tRNS(png, info, recipe.transparency.data(), static_cast<int>(recipe.transparency.size()),
                     nullptr);
    }
    png_write_info(png, info);
    const std::size_t stride = recipe.rows.size() / recipe.height;
    std::vector<png_bytep> rows;
    for (int y = 0; y < recipe.height; ++y)
        rows.push_back(const_cast<png_bytep>(recipe.rows.data() + y * stride));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

// --- WAV -----------------------------------------------------------------------

inline void put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
// Byte by byte: GCC 12 takes range inserts into these small vectors for
// overflows that are not there.
inline void append(Bytes& b, const Bytes& more) {
    for (std::uint8_t byte : more) b.push_back(byte);
}
inline void putTag(Bytes& b, const char* id) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(id[i]));
}
inline void putChunk(Bytes& b, const char* id, const Bytes& body) {
    putTag(b, id);
    put32(b, static_cast<std::uint32_t>(body.size()));
    append(b, body);
    if (body.size() % 2) b.push_back(0);
}

struct WavLayout {
    int channels = 2;
    std::uint32_t rate = 44100;
    int bits = 16;
    int tag = 1;
    Bytes before;               // chunks between the RIFF header and 'fmt '
    Bytes after;                // chunks after 'data'
    std::size_t dataExtra = 0;  // bytes of a partial frame after the samples
};

inline Bytes makeWav(const std::vector<std::int16_t>& samples, const WavLayout& layout = {}) {
    Bytes fmt;
    put16(fmt, layout.tag);
    put16(fmt, layout.channels);
    put32(fmt, layout.rate);
    put32(fmt, layout.rate * layout.channels * layout.bits / 8);
    put16(fmt, layout.channels * layout.bits / 8);
    put16(fmt, layout.bits);
    Bytes data;
    for (std::int16_t s : samples) put16(data, static_cast<std::uint16_t>(s));
    data.insert(data.end(), layout.dataExtra, 0x7F);

    Bytes body;
    putTag(body, "WAVE");
    append(body, layout.before);
    putChunk(body, "fmt ", fmt);
    putChunk(body, "data", data);
    append(body, layout.after);
    Bytes file;
    putTag(file, "RIFF");
    put32(file, static_cast<std::uint32_t>(body.size()));
    append(file, body);
    return file;
}

}  // namespace media_bytes
