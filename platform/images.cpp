// Pictures: PNG files decoded from the embedded-file registry, pictures made
// from bytes, and the rasterizer's own forms of their pixels.
//
// Features: LoadImage decodes any PNG kind (palette, grey, 16-bit, with or
// without alpha, interlaced) to 8-bit straight RGBA with libpng; black turns
// clear in pictures without alpha when masked; the handle goes to the centre
// under AutoMidHandle(1). Each picture keeps its RGBA (read by the picture
// test) and, made once here, the premultiplied copy the rasterizer draws from
// and a table of each row's clear, solid and translucent runs.
//
// Relies on: libpng, embedded.cpp (IncbinFind), draw.cpp (autoMidHandle).
#include <png.h>

#include <algorithm>
#include <cstring>

#include "raster.h"

// ---------------------------------------------------------------------------
// Types and limits
// ---------------------------------------------------------------------------

namespace {

// Bigger pictures are refused rather than risking the memory.
constexpr int kMaxSide = 16384;
constexpr std::size_t kMaxTexels = std::size_t{1} << 26;

// Runs shorter than this are not worth a run of their own: they are drawn
// with their translucent neighbours.
constexpr int kShortestRun = 8;

struct PngSource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position;
};

// A decoded PNG; it lives in the caller so that a decoding error (a longjmp
// out of libpng) leaves its vectors intact.
struct DecodedPng {
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
    std::vector<std::uint8_t> rgba;
    std::vector<png_bytep> rows;
};

// ---------------------------------------------------------------------------
// PNG decoding
// ---------------------------------------------------------------------------

void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > source->size - source->position) png_error(png, "truncated");
    std::memcpy(out, source->data + source->position, length);
    source->position += length;
}

// A broken file is not worth a word: the load gives null.
void onPngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void onPngWarning(png_structp, png_const_charp) {}

bool decodePng(const ByteView& bytes, DecodedPng& out) {
    if (bytes.data == nullptr || bytes.size < 8 || png_sig_cmp(bytes.data, 0, 8) != 0) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onPngError, onPngWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PngSource source{bytes.data, bytes.size, 0};
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, readFromMemory);
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colourType = png_get_color_type(png, info);
    if (static_cast<std::size_t>(width) * height > kMaxTexels) png_error(png, "too big");
    out.hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // Whatever the kind, 8-bit RGBA comes out.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * 4) png_error(png, "not RGBA");
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    out.rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        out.rows[y] = out.rgba.data() + static_cast<std::size_t>(y) * width * 4;
    png_read_image(png, out.rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

ImageRef makeImage(int width, int height, std::vector<std::uint8_t> rgba, const std::string& name,
                   bool filtered) {
    auto image = std::make_shared<Image>();
    image->name = name;
    image->width = width;
    image->height = height;
    if (platform_internal::autoMidHandle()) {
        image->handleX = static_cast<float>(width) * 0.5f;
        image->handleY = static_cast<float>(height) * 0.5f;
    }
    image->rgba = std::move(rgba);
    image->filtered = filtered;
    platform_internal::prepareImage(*image);
    return image;
}

}  // namespace

// ---------------------------------------------------------------------------
// The rasterizer's forms of a picture
// ---------------------------------------------------------------------------

namespace platform_internal {

namespace {
RunKind runKindOf(std::uint32_t texel) {
    const std::uint32_t alpha = texel >> 24;
    return alpha == 0 ? kRunClear : (alpha == 255 ? kRunSolid : kRunMixed);
}
}  // namespace

bool prepareImage(Image& image) {
    const int w = image.width, h = image.height;
    const std::size_t texels =
        static_cast<std::size_t>(std::max(w, 0)) * static_cast<std::size_t>(std::max(h, 0));
    if (w <= 0 || h <= 0 || image.rgba.size() != texels * 4) {
        image.premultiplied.clear();
        image.spans.clear();
        return false;
    }
    const int stride = w + 2;
    image.premultiplied.resize(static_cast<std::size_t>(stride) * (h + 2));
    for (int y = 0; y < h; ++y) {
        std::uint32_t* row = image.premultiplied.data() + static_cast<std::size_t>(y + 1) * stride;
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            const std::uint32_t a = p[3];
            // Rounded: c * a / 255 never falls on a half.
            const std::uint32_t r = (p[0] * a + 127) / 255, g = (p[1] * a + 127) / 255,
                                b = (p[2] * a + 127) / 255;
            row[x + 1] = (a << 24) | (r << 16) | (g << 8) | b;
        }
        row[0] = row[1];
        row[w + 1] = row[w];
    }
    std::copy_n(image.premultiplied.data() + stride, stride, image.premultiplied.data());
    std::copy_n(image.premultiplied.data() + static_cast<std::size_t>(h) * stride, stride,
                image.premultiplied.data() + static_cast<std::size_t>(h + 1) * stride);
    // The run table: h + 1 row offsets into the table, then each row's runs.
    std::vector<std::uint32_t>& spans = image.spans;
    spans.assign(static_cast<std::size_t>(h) + 1, 0);
    for (int y = 0; y < h; ++y) {
        spans[y] = static_cast<std::uint32_t>(spans.size());
        const std::uint32_t* row = premultipliedRow(image, y);
        const std::size_t rowStart = spans.size();
        for (int x = 0; x < w;) {
            RunKind kind = runKindOf(row[x]);
            int end = x + 1;
            while (end < w && runKindOf(row[end]) == kind) ++end;
            if (kind != kRunMixed && end - x < kShortestRun) kind = kRunMixed;
            if (spans.size() > rowStart && runKind(spans.back()) == kind) {
                spans.back() = (static_cast<std::uint32_t>(end) << 2) | kind;
            } else {
                spans.push_back((static_cast<std::uint32_t>(end) << 2) | kind);
            }
            x = end;
        }
    }
    spans[h] = static_cast<std::uint32_t>(spans.size());
    return true;
}

bool imagePrepared(const Image& image) {
    const std::size_t texels = static_cast<std::size_t>(std::max(image.width, 0)) *
                               static_cast<std::size_t>(std::max(image.height, 0));
    return texels > 0 && image.rgba.size() == texels * 4 &&
           image.premultiplied.size() == static_cast<std::size_t>(image.width + 2) * (image.height + 2) &&
           image.spans.size() > static_cast<std::size_t>(image.height);
}

}  // namespace platform_internal

// ---------------------------------------------------------------------------
// Loading and making pictures
// ---------------------------------------------------------------------------

ImageRef LoadImage(const std::string& locator, int flags) {
    if (flags == -1) flags = FILTEREDIMAGE | MASKEDIMAGE;
    DecodedPng decoded;
    if (!decodePng(IncbinFind(locator), decoded)) return nullptr;
    if (!decoded.hasAlpha && (flags & MASKEDIMAGE) != 0) {
        for (std::size_t i = 0; i < decoded.rgba.size(); i += 4) {
            std::uint8_t* p = &decoded.rgba[i];
            if (p[0] == 0 && p[1] == 0 && p[2] == 0) p[3] = 0;
        }
    }
    return makeImage(decoded.width, decoded.height, std::move(decoded.rgba), locator,
                     (flags & FILTEREDIMAGE) != 0);
}

ImageRef CreateImage(int width, int height, const std::uint8_t* rgba, const std::string& name) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) > kMaxTexels) {
        return nullptr;
    }
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    // No bytes: a clear picture.
    std::vector<std::uint8_t> pixels =
        rgba != nullptr ? std::vector<std::uint8_t>(rgba, rgba + bytes) : std::vector<std::uint8_t>(bytes, 0);
    return makeImage(width, height, std::move(pixels), name, true);
}
