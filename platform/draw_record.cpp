// The frame's drawing calls recorded as they are made, and painted in bands
// of rows on the drawing threads when the frame is needed (draw_record.h).
//
// Features: a record of the calls that keeps its memory from frame to frame,
// beside the rows each call can touch and the pictures it holds until they
// are painted; an estimate of each call's cost, summed over the frame and
// over strips of rows; a frame light enough to cost less than waking the
// threads (the title's, the first frames of a run) painted on the calling
// thread alone, so that it costs no more CPU than before; a heavier one cut
// into bands of about equal cost, three for each thread, which the threads
// claim one at a time, so that a thread held up by the system leaves its
// share to the others. The threads are started at the first frame that
// needs them and joined at the program's end.
//
// Relies on: worker_pool.h (the threads), raster.h (the painters:
// drawQuad in draw_picture.cpp, the shapes in draw_shapes.cpp), internal.h
// (the frame being drawn, canvas). Every painter keeps to the rows it is
// handed and paints them exactly as a walk over the whole frame would, and
// touches nothing shared but the frame's rows; the game's thread waits in
// finishDrawing while the threads paint, and changes neither the frame nor a
// recorded picture before it has (frame_memory.cpp, draw.cpp).
#include "draw_record.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "internal.h"
#include "test_hooks.h"
#include "worker_pool.h"

namespace platform_internal {

namespace {

// A small pool: eight threads paint the most crowded frame in about a fifth
// of one thread's time; more would only thin the bands, each of which looks
// through every call of the frame.
constexpr int kMostThreads = 8;
// Bands per thread: enough for the threads to even out the bands' costs
// (which are only estimated), few enough that each call is looked at by
// few bands.
constexpr int kBandsPerThread = 3;
// The strips of rows over which the frame's cost is summed to cut the bands.
constexpr int kStripRows = 4;
// Below this cost (see costOf), a frame is painted on the calling thread
// alone: about a millisecond's painting, where waking the threads and
// splitting the calls would add a few percent to the CPU time for a frame
// that is well inside its budget anyway.
constexpr double kShareOutCost = 2.5e6;
// Pictures held lately, by a hash of their address: a picture drawn again
// and again in a frame is held once or a few times, not once a call.
constexpr int kHeldSlots = 64;

struct Recorder {
    std::vector<DrawCommand> commands;
    std::vector<Rows> rows;  // of each command
    std::vector<ImageRef> held;
    const Image* heldLately[kHeldSlots] = {};
    double cost = 0;
    std::vector<double> stripCost;
    std::vector<Rows> bands;
    int threads = 0;  // 0 until chosen
    bool shareOutAlways = false;
    // Last, so that it goes first: its threads are joined before anything
    // they read.
    WorkerPool pool;
};

// Made by the first frame reset (Graphics, headless::Use), before the window
// registers its exit handler, so that it outlives that handler's last frame.
Recorder& recorder() {
    static Recorder instance;
    return instance;
}

int chosenThreads(Recorder& r) {
    if (r.threads == 0) r.threads = machineThreads(kMostThreads);
    return r.threads;
}

void paint(const DrawCommand& command, Rows rows) {
    if (const auto* picture = std::get_if<PictureCall>(&command)) {
        drawQuad(*picture->image, picture->quad, picture->sampling, picture->texels, picture->paint, rows);
    } else if (const auto* oval = std::get_if<OvalCall>(&command)) {
        fillOval(oval->oval, oval->fill, rows);
    } else if (const auto* line = std::get_if<LineCall>(&command)) {
        drawPixelLine(line->line, line->fill, rows);
    } else if (const auto* clear = std::get_if<ClearCall>(&command)) {
        clearRows(clear->colour, rows);
    }
}

// About what painting a call costs, in pixels weighed by the work each takes:
// only to tell a light frame from a heavy one and to cut bands of about
// equal cost.
double costOf(const DrawCommand& command, Rows rows, int width) {
    const double height = rows.last - rows.first;
    if (const auto* picture = std::get_if<PictureCall>(&command)) {
        double left = picture->quad.corner[0].x, right = left;
        for (const QuadCorner& corner : picture->quad.corner) {
            left = std::min(left, corner.x);
            right = std::max(right, corner.x);
        }
        const double across = std::min(right, static_cast<double>(width)) - std::max(left, 0.0);
        const double weight = picture->sampling == Sampling::kBilinear  ? 4.0
                              : picture->sampling == Sampling::kNearest ? 2.0
                                                                        : 1.0;
        return weight * height * std::max(across, 1.0);
    }
    if (std::holds_alternative<OvalCall>(command))
        return height * std::min(height, static_cast<double>(width));
    if (std::holds_alternative<LineCall>(command)) return 4.0 * height;
    return 0.25 * height * width;  // the clear
}

void hold(Recorder& r, const ImageRef& image) {
    const auto slot = (reinterpret_cast<std::uintptr_t>(image.get()) >> 4) % kHeldSlots;
    if (r.heldLately[slot] == image.get()) return;
    r.heldLately[slot] = image.get();
    r.held.push_back(image);
}

void addCost(Recorder& r, double cost, Rows rows) {
    r.cost += cost;
    const double perRow = cost / (rows.last - rows.first);
    for (int strip = rows.first / kStripRows; strip * kStripRows < rows.last; ++strip) {
        const int first = std::max(rows.first, strip * kStripRows);
        const int last = std::min(rows.last, (strip + 1) * kStripRows);
        r.stripCost[strip] += perRow * (last - first);
    }
}

// Bands of about equal cost, `count` of them at most, over the frame's
// `height` rows, cut between strips.
void cutBands(Recorder& r, int count, int height) {
    r.bands.clear();
    const double share = r.cost / count;
    double sum = 0;
    int first = 0;
    const int strips = static_cast<int>(r.stripCost.size());
    for (int strip = 0; strip < strips && static_cast<int>(r.bands.size()) + 1 < count; ++strip) {
        sum += r.stripCost[strip];
        const int last = std::min((strip + 1) * kStripRows, height);
        if (sum >= share * static_cast<double>(r.bands.size() + 1) && last > first) {
            r.bands.push_back({first, last});
            first = last;
        }
    }
    if (first < height) r.bands.push_back({first, height});
}

void paintBand(const Recorder& r, Rows band) {
    const std::size_t count = r.commands.size();
    const Rows* rows = r.rows.data();
    for (std::size_t i = 0; i < count; ++i) {
        const Rows mine = commonRows(rows[i], band);
        if (!mine.empty()) paint(r.commands[i], mine);
    }
}

void paintBandJob(void* context, int band) {
    const Recorder& r = *static_cast<const Recorder*>(context);
    paintBand(r, r.bands[band]);
}

void forget(Recorder& r) {
    r.commands.clear();
    r.rows.clear();
    r.held.clear();
    std::fill(std::begin(r.heldLately), std::end(r.heldLately), nullptr);
    r.cost = 0;
    std::fill(r.stripCost.begin(), r.stripCost.end(), 0.0);
}

}  // namespace

void submit(const DrawCommand& command, Rows rows, const ImageRef* keep) {
    if (rows.empty()) return;
    Recorder& r = recorder();
    if (chosenThreads(r) <= 1) {
        paint(command, rows);
        return;
    }
    const Framebuffer& fb = canvas();
    const auto strips = static_cast<std::size_t>((fb.height + kStripRows - 1) / kStripRows);
    if (r.stripCost.size() != strips) r.stripCost.assign(strips, 0.0);
    if (keep != nullptr) hold(r, *keep);
    r.commands.push_back(command);
    r.rows.push_back(rows);
    addCost(r, costOf(command, rows, fb.width), rows);
}

void finishDrawing() {
    Recorder& r = recorder();
    if (r.commands.empty()) return;
    const int height = canvas().height;
    if (r.shareOutAlways || r.cost >= kShareOutCost) {
        r.pool.start(r.threads);
        cutBands(r, (r.pool.workers() + 1) * kBandsPerThread, height);
        r.pool.run(static_cast<int>(r.bands.size()), paintBandJob, &r);
    } else {
        paintBand(r, Rows{0, height});
    }
    forget(r);
}

void setDrawingThreads(int threads) {
    stopDrawingThreads();
    recorder().threads = threads > 0 ? threads : machineThreads(kMostThreads);
}

void shareOutEveryFrame(bool always) {
    recorder().shareOutAlways = always;
}

void stopDrawingThreads() {
    finishDrawing();
    recorder().pool.stop();
}

}  // namespace platform_internal
