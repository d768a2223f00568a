// Long work cut into pieces and done side by side on the machine's cores
// (side_by_side.h).
//
// Relies on: the standard library's threads.
#include "side_by_side.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

#include "test_hooks.h"

namespace platform_internal {

namespace {

// A piece shorter than this is not worth a thread of its own.
constexpr std::int64_t kMinPieceFrames = 4 * 44100;
constexpr int kMaxPieces = 8;
// Tests fix the number of pieces to reach their seams; 0 follows the cores.
int fixedPieces = 0;

}  // namespace

int piecesFor(std::int64_t frames) {
    int pieces = fixedPieces;
    if (pieces <= 0) {
        pieces = std::clamp(static_cast<int>(std::thread::hardware_concurrency()) - 2, 1, kMaxPieces);
        pieces = static_cast<int>(std::clamp<std::int64_t>(frames / kMinPieceFrames, 1, pieces));
    }
    return static_cast<int>(std::clamp<std::int64_t>(frames, 1, pieces));
}

void sideBySide(int pieces, const std::function<void(int piece)>& work) {
    std::vector<std::thread> helpers;
    try {
        for (int k = 1; k < pieces; ++k) helpers.emplace_back([&work, k] { work(k); });
    } catch (const std::system_error&) {
        // No more threads to be had: this one does the rest.
    }
    work(0);
    for (int k = static_cast<int>(helpers.size()) + 1; k < pieces; ++k) work(k);
    for (std::thread& helper : helpers) helper.join();
}

void decodeInPieces(int pieces) {
    fixedPieces = pieces;
}

}  // namespace platform_internal
