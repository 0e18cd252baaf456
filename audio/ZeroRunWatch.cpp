#include "audio/ZeroRunWatch.h"

#include <algorithm>

void ZeroRunWatch::Reset(int64_t samplesPerSecond)
{
    samplesPerSecond_ = samplesPerSecond;
    run_.store(0, std::memory_order_relaxed);
    endedRun_.store(0, std::memory_order_relaxed);
    longRunsEnded_.store(0, std::memory_order_relaxed);
    endsSeen_ = 0;
    startTold_ = false;
}

// The zeros a piece begins with end the run before it, those it ends with begin the next: a run
// is counted to the sample, wherever the pieces' edges fall.
void ZeroRunWatch::Note(std::span<const int16_t> samples)
{
    const auto isSound = [](int16_t sample) { return sample != 0; };
    const int64_t run = run_.load(std::memory_order_relaxed);
    const auto firstSound = std::find_if(samples.begin(), samples.end(), isSound);
    if (firstSound == samples.end()) {
        run_.store(run + static_cast<int64_t>(samples.size()), std::memory_order_relaxed);
        return;
    }
    const int64_t ended = run + (firstSound - samples.begin());
    const auto lastSound = std::find_if(samples.rbegin(), samples.rend(), isSound);
    run_.store(lastSound - samples.rbegin(), std::memory_order_relaxed);
    if (samplesPerSecond_ > 0 && ended >= samplesPerSecond_) {
        endedRun_.store(ended, std::memory_order_relaxed);
        longRunsEnded_.fetch_add(1, std::memory_order_release);
    }
}
