// The voice mixer: every voice playing summed, with headroom and a limiter
// (mixer.h says how loud and why).
//
// Features: voices summed in 32 bits a block at a time, looping voices
// wrapped within the buffer and finished ones dropped; the gain and the
// limiter's curve; nothing allocated, so the audio callback may call it.
//
// Relies on: nothing but the standard library.
#include "mixer.h"

#include <algorithm>
#include <cmath>

namespace platform_internal {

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

}  // namespace platform_internal
