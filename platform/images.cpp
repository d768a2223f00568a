// Pictures: PNG files decoded from the embedded-file registry, pictures made
// from bytes, and the rasterizer's own forms of their pixels.
//
// Features: LoadImage decodes any PNG kind (palette, grey, 16-bit, with or
// without alpha, interlaced) to 8-bit straight RGBA with libpng; black turns
// clear in pictures without alpha when masked; the handle goes to the centre
// under AutoMidHandle(1). Each picture is kept once, in the premultiplied
// form the rasterizer draws from and the picture test reads alpha from
// (premultiplying keeps alpha exact), decoded into it a row at a time; with
// it, a table of each row's clear, solid and translucent runs, headed by the
// box outside which every texel is clear. Pictures made from RGBA bytes are
// brought to the same form, and the bytes let go. The built-in pictures are
// decoded ahead, one after another on a thread of their own, from the moment
// the program registers them, so that LoadImage mostly finds its picture
// done; that thread is joined before the program's statics go (at its exit
// too, which can come while it still decodes).
//
// Relies on: libpng, embedded.cpp (IncbinFind, returnScratchMemory), draw.cpp
// (autoMidHandle).
#include <png.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "internal.h"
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

// The footprint leaves out a clear margin only when it is at least
// 1 / kWorthClipping of the picture's width or height (see TexelBox).
constexpr int kWorthClipping = 8;

struct PngSource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position;
};

// A decoded PNG, in the premultiplied bordered form; it lives in the caller
// so that a decoding error (a longjmp out of libpng) leaves its vectors
// intact.
struct DecodedPng {
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
    std::vector<std::uint32_t> premultiplied;
    std::vector<std::uint8_t> rgba;  // a row at a time, or all of an interlaced picture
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

// Black turns clear in a picture without alpha, when masked.
void maskBlack(std::uint8_t* rgba, int width) {
    for (int x = 0; x < width; ++x, rgba += 4) {
        if (rgba[0] == 0 && rgba[1] == 0 && rgba[2] == 0) rgba[3] = 0;
    }
}

// Decodes straight into the rasterizer's form, a row at a time, so that no
// whole RGBA copy of the picture is ever made (interlaced pictures, which
// arrive in passes over the whole picture, excepted).
bool decodePng(const ByteView& bytes, bool masked, DecodedPng& out) {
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
#ifdef PNG_IGNORE_ADLER32
    // The pictures are built into the program; their checksums cost a tenth
    // of the decoding and guard nothing that the file's own CRCs do not.
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colourType = png_get_color_type(png, info);
    if (static_cast<std::size_t>(width) * height > kMaxTexels) png_error(png, "too big");
    out.hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    const bool maskIt = masked && !out.hasAlpha;
    const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    // Whatever the kind, 8-bit RGBA comes out.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * 4) png_error(png, "not RGBA");
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    out.width = w;
    out.height = h;
    out.premultiplied.resize(static_cast<std::size_t>(w + 2) * (h + 2));
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 4;
    auto finishRow = [&](std::uint8_t* rgba, int y) {
        if (maskIt) maskBlack(rgba, w);
        platform_internal::premultiplyRow(
            rgba, w, out.premultiplied.data() + static_cast<std::size_t>(y + 1) * (w + 2));
    };
    if (interlaced) {
        out.rgba.resize(rowBytes * h);
        out.rows.resize(height);
        for (int y = 0; y < h; ++y) out.rows[y] = out.rgba.data() + y * rowBytes;
        png_read_image(png, out.rows.data());
        for (int y = 0; y < h; ++y) finishRow(out.rows[y], y);
    } else {
        out.rgba.resize(rowBytes);
        for (int y = 0; y < h; ++y) {
            png_read_row(png, out.rgba.data(), nullptr);
            finishRow(out.rgba.data(), y);
        }
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// The handle where AutoMidHandle puts it now: the centre, or the corner.
void placeHandle(Image& image) {
    const bool centred = platform_internal::autoMidHandle();
    image.handleX = centred ? static_cast<float>(image.width) * 0.5f : 0.0f;
    image.handleY = centred ? static_cast<float>(image.height) * 0.5f : 0.0f;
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

void premultiplyRow(const std::uint8_t* rgba, int width, std::uint32_t* row) {
    for (int x = 0; x < width; ++x, rgba += 4) {
        const std::uint32_t a = rgba[3];
        // Rounded: c * a / 255 never falls on a half.
        const std::uint32_t r = (rgba[0] * a + 127) / 255, g = (rgba[1] * a + 127) / 255,
                            b = (rgba[2] * a + 127) / 255;
        row[x + 1] = (a << 24) | (r << 16) | (g << 8) | b;
    }
    row[0] = row[1];
    row[width + 1] = row[width];
}

bool imagePrepared(const Image& image) {
    return image.width > 0 && image.height > 0 && image.rgba.empty() &&
           image.premultiplied.size() == static_cast<std::size_t>(image.width + 2) * (image.height + 2) &&
           image.runStart.size() == static_cast<std::size_t>(image.height) + 1;
}

bool prepareImage(Image& image) {
    if (imagePrepared(image)) return true;
    const int w = image.width, h = image.height;
    const std::size_t texels =
        static_cast<std::size_t>(std::max(w, 0)) * static_cast<std::size_t>(std::max(h, 0));
    if (w <= 0 || h <= 0 || image.rgba.size() != texels * 4) {
        image.premultiplied.clear();
        image.runStart.clear();
        image.runs.clear();
        image.clearMap.clear();
        return false;
    }
    image.premultiplied.resize(static_cast<std::size_t>(w + 2) * (h + 2));
    for (int y = 0; y < h; ++y) {
        premultiplyRow(image.rgba.data() + static_cast<std::size_t>(y) * w * 4, w,
                       image.premultiplied.data() + static_cast<std::size_t>(y + 1) * (w + 2));
    }
    // The straight pixels have served: nothing reads them from here on.
    std::vector<std::uint8_t>().swap(image.rgba);
    finishImage(image);
    return true;
}

namespace {

void addClearMap(Image& image) {
    const int columns = clearMapStride(image);
    const int rows = (image.height + 2 + kClearCell - 1) / kClearCell;
    const int stride = premultipliedStride(image);
    std::vector<std::uint8_t> holds(static_cast<std::size_t>(columns) * rows, 0);
    for (int y = 0; y < image.height + 2; ++y) {
        const std::uint32_t* row = image.premultiplied.data() + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < stride; ++x) {
            if (row[x] != 0) holds[static_cast<std::size_t>(y / kClearCell) * columns + x / kClearCell] = 1;
        }
    }
    std::vector<std::uint8_t> near(holds.size(), 0);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            std::uint8_t any = 0;
            for (int dr = std::max(r - 1, 0); dr <= std::min(r + 1, rows - 1); ++dr)
                for (int dc = std::max(c - 1, 0); dc <= std::min(c + 1, columns - 1); ++dc)
                    any |= holds[static_cast<std::size_t>(dr) * columns + dc];
            near[static_cast<std::size_t>(r) * columns + c] = any;
        }
    }
    image.clearMap = std::move(near);
}

}  // namespace

void finishImage(Image& image) {
    const int w = image.width, h = image.height;
    const int stride = w + 2;
    std::copy_n(image.premultiplied.data() + stride, stride, image.premultiplied.data());
    std::copy_n(image.premultiplied.data() + static_cast<std::size_t>(h) * stride, stride,
                image.premultiplied.data() + static_cast<std::size_t>(h + 1) * stride);
    std::vector<std::uint32_t>& runs = image.runs;
    image.runStart.assign(static_cast<std::size_t>(h) + 1, 0);
    runs.clear();
    // The footprint: each row looked at from both ends, up to its first texel
    // that is not clear.
    TexelBox box{w, h, 0, 0};
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* row = premultipliedRow(image, y);
        int first = 0;
        while (first < w && row[first] == 0) ++first;
        if (first == w) continue;
        int last = w;
        while (row[last - 1] == 0) --last;
        box.left = std::min(box.left, first), box.right = std::max(box.right, last);
        box.top = std::min(box.top, y), box.bottom = y + 1;
    }
    if (box.right == 0) {
        box = TexelBox{};
    } else {
        // A thin clear margin saves less drawing than clipping to it costs:
        // the box takes it in.
        auto thin = [](int margin, int size) { return margin * kWorthClipping < size; };
        if (thin(box.left, w)) box.left = 0;
        if (thin(w - box.right, w)) box.right = w;
        if (thin(box.top, h)) box.top = 0;
        if (thin(h - box.bottom, h)) box.bottom = h;
    }
    image.footprint = box;
    for (int y = 0; y < h; ++y) {
        image.runStart[y] = static_cast<std::uint32_t>(runs.size());
        const std::uint32_t* row = premultipliedRow(image, y);
        const std::size_t rowStart = runs.size();
        for (int x = 0; x < w;) {
            RunKind kind = runKindOf(row[x]);
            int end = x + 1;
            while (end < w && runKindOf(row[end]) == kind) ++end;
            if (kind != kRunMixed && end - x < kShortestRun) kind = kRunMixed;
            if (runs.size() > rowStart && runKind(runs.back()) == kind) {
                runs.back() = (static_cast<std::uint32_t>(end) << 2) | kind;
            } else {
                runs.push_back((static_cast<std::uint32_t>(end) << 2) | kind);
            }
            x = end;
        }
    }
    image.runStart[h] = static_cast<std::uint32_t>(runs.size());
    addClearMap(image);
}

}  // namespace platform_internal

// ---------------------------------------------------------------------------
// Loading and making pictures
// ---------------------------------------------------------------------------

namespace {

// A picture decoded into the rasterizer's forms; null pixels when the file
// is damaged. Name, handle and filtering are set by LoadImage.
struct DecodedPicture {
    ImageRef pixels;
    bool hasAlpha = false;
};

DecodedPicture decodePicture(const ByteView& bytes, bool masked) {
    DecodedPng decoded;
    if (!decodePng(bytes, masked, decoded)) return {};
    auto image = std::make_shared<Image>();
    image->width = decoded.width;
    image->height = decoded.height;
    image->premultiplied = std::move(decoded.premultiplied);
    platform_internal::finishImage(*image);
    return {image, decoded.hasAlpha};
}

// The built-in pictures the program has registered, decoded as stored
// (unmasked), one after another in the order registered, by one thread that
// ends when none is left. One thread stays ahead of the game's loading, which
// only starts once the window is open, and leaves the other cores to the
// music. The queue owns its thread: going, it drops what waits and joins the
// thread once the picture in hand is done.
class PictureQueue {
public:
    ~PictureQueue() {
        {
            const std::lock_guard lock(mutex_);
            waiting_.clear();
        }
        if (thread_.joinable()) thread_.join();
    }

    void add(const ByteView& bytes) {
        std::promise<DecodedPicture> promise;
        std::future<DecodedPicture> result = promise.get_future();
        {
            const std::lock_guard lock(mutex_);
            waiting_.push_back(Job{bytes, std::move(promise)});
            if (!running_) {
                // The thread that emptied the queue last has ended, or is
                // about to without the lock.
                if (thread_.joinable()) thread_.join();
                try {
                    thread_ = std::thread([this] { run(); });
                    running_ = true;
                } catch (const std::system_error&) {
                    // No thread to be had: LoadImage decodes it when it comes.
                    waiting_.pop_back();
                    return;
                }
            }
        }
        decoding.add(bytes, std::move(result));
    }

    // Joins the thread once no picture waits for it (it ends on finding the
    // queue empty), so that no finished thread is left for the program's end,
    // which a lost display reaches without running the exit handlers. Like
    // add, called by the program's own thread only.
    void joinIfDone() {
        std::thread ending;
        {
            const std::lock_guard lock(mutex_);
            if (!waiting_.empty() || !thread_.joinable()) return;
            ending = std::move(thread_);
        }
        ending.join();
    }

    platform_internal::DecodingAhead<DecodedPicture> decoding;  // the program's thread's own

private:
    struct Job {
        ByteView bytes;
        std::promise<DecodedPicture> promise;
    };

    void run() {
        for (;;) {
            Job job;
            {
                const std::lock_guard lock(mutex_);
                if (waiting_.empty()) {
                    running_ = false;
                    break;
                }
                job = std::move(waiting_.front());
                waiting_.pop_front();
            }
            job.promise.set_value(decodePicture(job.bytes, false));
        }
        platform_internal::returnScratchMemory();
    }

    std::mutex mutex_;
    std::deque<Job> waiting_;  // shared with the thread
    bool running_ = false;     // shared with the thread
    std::thread thread_;
};

// Made at the first registration: at the program's end it goes, its thread
// joined, before whatever was made earlier (the registry of built-in files
// among them).
PictureQueue& ahead() {
    static PictureQueue queue;
    return queue;
}

}  // namespace

ImageRef LoadImage(const std::string& locator, int flags) {
    if (flags == -1) flags = FILTEREDIMAGE | MASKEDIMAGE;
    const ByteView bytes = IncbinFind(locator);
    if (bytes.data == nullptr) return nullptr;
    const bool masked = (flags & MASKEDIMAGE) != 0;
    std::optional<DecodedPicture> decoded = ahead().decoding.take(bytes);
    // Decoded ahead as stored: a masked picture without alpha needs its own.
    if (!decoded || (masked && decoded->pixels && !decoded->hasAlpha)) {
        decoded = decodePicture(bytes, masked);
    }
    ahead().joinIfDone();
    const ImageRef image = decoded->pixels;
    if (!image) return nullptr;
    image->name = locator;
    placeHandle(*image);
    image->filtered = (flags & FILTEREDIMAGE) != 0;
    return image;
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
    auto image = std::make_shared<Image>();
    image->name = name;
    image->width = width;
    image->height = height;
    placeHandle(*image);
    image->rgba = std::move(pixels);
    platform_internal::prepareImage(*image);
    return image;
}

namespace platform_internal {

void decodePictureAhead(ByteView bytes) {
    if (bytes.data == nullptr || bytes.size < 8 || png_sig_cmp(bytes.data, 0, 8) != 0) return;
    if (ahead().decoding.started(bytes)) return;
    ahead().add(bytes);
}

}  // namespace platform_internal
