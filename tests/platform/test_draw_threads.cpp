// The frame painted in bands on several threads: the very bytes of one
// thread on busy frames, whatever the number of threads; the quad walk that
// a band starts part-way down; the worker pool; the drawing calls that hold
// their pictures, and the reads that wait for them.
#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "internal.h"
#include "platform.h"
#include "raster.h"
#include "test_hooks.h"
#include "worker_pool.h"

namespace {

using platform_internal::framebuffer;

constexpr int kSize = 700;

ImageRef noisyPicture(std::mt19937& random, int w, int h) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = static_cast<std::uint8_t>(random()), rgba[i + 1] = static_cast<std::uint8_t>(random());
        rgba[i + 2] = static_cast<std::uint8_t>(random());
        // Clear margins and holes, solid and translucent texels.
        const int kind = static_cast<int>(random() % 4);
        rgba[i + 3] = kind == 0 ? 0 : (kind == 1 ? 255 : static_cast<std::uint8_t>(random()));
    }
    return CreateImage(w, h, rgba.data(), "noisy");
}

// Mostly clear: wide clear margins (the footprint) and a thin ring with clear
// cells inside and out (the clear map).
ImageRef ringPicture() {
    constexpr int kSide = 120;
    std::vector<std::uint8_t> rgba(kSide * kSide * 4, 0);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const int d = (x - 60) * (x - 60) + (y - 50) * (y - 50);
            if (d < 900 || d > 1000) continue;
            std::uint8_t* t = &rgba[(y * kSide + x) * 4];
            t[0] = static_cast<std::uint8_t>(x * 2), t[1] = 200, t[2] = static_cast<std::uint8_t>(y * 2);
            t[3] = static_cast<std::uint8_t>(d % 2 == 0 ? 255 : 100);
        }
    }
    return CreateImage(kSide, kSide, rgba.data(), "ring");
}

// A busy frame from a seed: a translucent layer, hundreds of turned, scaled,
// tinted and faded pictures (smoothed, nearest, exact, solid and masked; a
// mostly clear one among them), many reaching past the edges, texts, ovals
// (the black disc among them) and lines.
void drawBusyFrame(unsigned seed) {
    std::mt19937 random(seed);
    auto unit = [&] { return static_cast<float>(random() % 10001) / 10000.0f; };
    auto place = [&] { return -60.0f + 820.0f * unit(); };
    const ImageRef pictures[] = {noisyPicture(random, 40, 30), noisyPicture(random, 9, 64),
                                 noisyPicture(random, 3, 3), noisyPicture(random, 120, 90), ringPicture()};
    pictures[1]->filtered = false;
    std::vector<std::uint8_t> layer(kSize * kSize * 4);
    for (std::size_t i = 0; i < layer.size(); i += 4) {
        layer[i] = static_cast<std::uint8_t>(i / 11), layer[i + 1] = 90, layer[i + 2] = 200;
        layer[i + 3] = static_cast<std::uint8_t>(i / 2800 % 256);
    }
    const ImageRef backdrop = CreateImage(kSize, kSize, layer.data(), "layer");
    AutoMidHandle(1);
    SetBlend(ALPHABLEND);
    SetClsColor(static_cast<int>(random() % 256), 30, 40);
    Cls();
    SetScale(1, 1), SetRotation(0), SetAlpha(1), SetColor(255, 255, 255);
    DrawImage(backdrop, 350, 350);
    SetAlpha(0.2f), SetColor(0, 0, 0);
    DrawOval(50, 50, 600, 600);
    for (int i = 0; i < 400; ++i) {
        SetColor(static_cast<int>(random() % 256), static_cast<int>(random() % 256),
                 static_cast<int>(random() % 256));
        SetAlpha(i % 5 == 0 ? 1.0f : unit());
        SetBlend(i % 17 == 0 ? SOLIDBLEND : (i % 13 == 0 ? MASKBLEND : ALPHABLEND));
        if (i % 7 == 0) {
            SetScale(1, 1), SetRotation(0);  // the exact path
        } else {
            SetScale(0.2f + 4.0f * unit(), (i % 3 == 0 ? -1.0f : 1.0f) * (0.3f + 3.0f * unit()));
            SetRotation(i % 11 == 0 ? 90.0f * static_cast<float>(random() % 4) : 720.0f * unit() - 360.0f);
        }
        switch (i % 10) {
            case 0:
                SetScale(1, 1), SetRotation(0);
                DrawOval(place(), place(), 300.0f * unit() - 50.0f, 200.0f * unit());
                break;
            case 1:
                DrawLine(place(), place(), place(), place(), static_cast<int>(random() % 2));
                break;
            case 2:
                DrawText("BANDS 0123 OF ROWS!", place(), place());
                break;
            default:
                DrawImage(pictures[random() % 5], place(), place());
        }
    }
    SetBlend(ALPHABLEND);
    SetScale(1, 1), SetRotation(0), SetAlpha(1), SetColor(255, 255, 255);
}

class DrawThreadsTest : public ::testing::Test {
protected:
    void SetUp() override { platform_internal::resetDrawing(kSize, kSize); }
    void TearDown() override {
        platform_internal::shareOutEveryFrame(false);
        platform_internal::setDrawingThreads(0);
    }
};

// The main guarantee: frames drawn on one thread and shared out in bands on
// 2, 3, 5 and 8 threads (every one of them, however light) are the same,
// byte for byte; and so is a frame that the threads are left out of.
TEST_F(DrawThreadsTest, BandsOnAnyNumberOfThreadsPaintTheSameBytes) {
    constexpr int kFrames = 6;
    std::vector<std::vector<std::uint32_t>> alone;
    platform_internal::setDrawingThreads(1);
    for (int frame = 0; frame < kFrames; ++frame) {
        platform_internal::resetDrawing(kSize, kSize);
        drawBusyFrame(100 + frame);
        alone.push_back(framebuffer().pixels);
    }
    platform_internal::shareOutEveryFrame(true);
    for (const int threads : {2, 3, 5, 8}) {
        platform_internal::setDrawingThreads(threads);
        for (int frame = 0; frame < kFrames; ++frame) {
            platform_internal::resetDrawing(kSize, kSize);
            drawBusyFrame(100 + frame);
            ASSERT_TRUE(framebuffer().pixels == alone[frame]) << threads << " threads, frame " << frame;
        }
    }
    platform_internal::shareOutEveryFrame(false);
    platform_internal::setDrawingThreads(4);
    platform_internal::resetDrawing(kSize, kSize);
    drawBusyFrame(100);
    EXPECT_TRUE(framebuffer().pixels == alone[0]) << "recorded, painted on the calling thread";
}

// A band starts the walk over a quad at its own first row: each row must be
// exactly the row that the walk from the top gives.
TEST_F(DrawThreadsTest, AQuadWalkStartedLowerDownFindsTheSameRows) {
    std::mt19937 random(5);
    auto unit = [&] { return static_cast<double>(random() % 100001) / 100000.0; };
    for (int i = 0; i < 300; ++i) {
        double sine, cosine;
        platform_internal::sinCosDegrees(i % 9 == 0 ? 90.0 * (i % 4) : 720.0 * unit(), sine, cosine);
        // Slivers, steep and flat quads, and big ones.
        const double w = i % 5 == 0 ? 0.3 : 1 + 200 * unit(), h = 1 + 150 * unit();
        const platform_internal::Quad quad =
            platform_internal::placeQuad(w, h, w * unit(), h * unit(), 700 * unit(), 700 * unit(),
                                         0.1 + 4 * unit(), 0.1 + 4 * unit(), sine, cosine);
        platform_internal::QuadScan whole(quad);
        std::vector<platform_internal::QuadRow> rows;
        for (int y = whole.top(); y < whole.bottom(); ++y) rows.push_back(whole.row(y));
        for (int start = whole.top(); start < whole.bottom(); start += 1 + static_cast<int>(random() % 7)) {
            platform_internal::QuadScan part(quad);
            for (int y = start; y < part.bottom(); ++y) {
                const platform_internal::QuadRow a = part.row(y), b = rows[y - whole.top()];
                ASSERT_TRUE(a.x0 == b.x0 && a.x1 == b.x1 && a.xL == b.xL && a.uL == b.uL && a.vL == b.vL &&
                            a.du == b.du && a.dv == b.dv)
                    << "quad " << i << ", walk from row " << start << ", row " << y;
            }
        }
    }
}

// A picture let go of right after it is drawn is held until its call is
// painted; one given new bytes after a draw shows the old ones in that draw
// and the new ones in the next. Reads wait for the recorded calls: the
// headless frame, a pixel, the picture test (which never needs to).
TEST_F(DrawThreadsTest, RecordedCallsHoldTheirPicturesAndReadsWaitForThem) {
    platform_internal::setDrawingThreads(4);
    platform_internal::shareOutEveryFrame(true);
    headless::Use();
    AutoMidHandle(0);
    const std::uint8_t red[] = {255, 0, 0, 255};
    DrawImage(CreateImage(1, 1, red), 10, 10);
    ImageRef changing = CreateImage(1, 1, red);
    DrawImage(changing, 20, 20);
    changing->rgba = {0, 0, 255, 255};
    DrawImage(changing, 21, 20);
    EXPECT_TRUE(ImagesCollide(changing, 0, 0, 0, changing, 0, 0, 0));
    EXPECT_EQ(headless::Pixel(10, 10), 0xFF0000u);
    EXPECT_EQ(headless::Pixel(20, 20), 0xFF0000u);
    EXPECT_EQ(headless::Framebuffer()[20 * kSize + 21], 0x0000FFu);
    headless::Use();
}

// Every part of every job runs once, on the pool's threads and the caller,
// and what the parts wrote is there when run returns; a pool stopped and
// started again works as before, and one with no threads runs the parts on
// the caller.
TEST(WorkerPool, RunsEveryPartOnceAndJoinsItsThreads) {
    struct Job {
        std::vector<int> written;
        std::vector<std::atomic<int>> runs = std::vector<std::atomic<int>>(64);
    };
    const auto work = [](void* context, int part) {
        Job& job = *static_cast<Job*>(context);
        job.written[part] = part * 3;
        job.runs[part].fetch_add(1);
    };
    platform_internal::WorkerPool pool;
    for (const int threads : {1, 4, 8}) {
        pool.start(threads);
        EXPECT_EQ(pool.workers(), threads - 1);
        for (int round = 0; round < 200; ++round) {
            Job job;
            const int parts = 1 + round % 64;
            job.written.assign(parts, -1);
            pool.run(parts, work, &job);
            for (int part = 0; part < parts; ++part) {
                ASSERT_EQ(job.written[part], part * 3) << threads << " threads, round " << round;
                ASSERT_EQ(job.runs[part].load(), 1);
            }
        }
        pool.stop();
        EXPECT_EQ(pool.workers(), 0);
    }
}

// The threads are counted from the cores the process may run on: held to
// one core (as `taskset -c 0` does), the drawing stays on one thread.
TEST(WorkerPool, CountsTheCoresTheAffinityMaskAllows) {
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    int first = 0;
    while (!CPU_ISSET(first, &before)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(platform_internal::machineThreads(8), 1);
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(platform_internal::machineThreads(8), std::min(CPU_COUNT(&before), 8));
    EXPECT_LE(platform_internal::machineThreads(2), 2);
}

}  // namespace
