#pragma once

#include <atomic>
#include <cstdint>
#include <span>

// Runs of exact-zero samples at one stage of the sound path, so that the trace can say where a
// silence began. The stage notes the samples it hands on, in order, on its own thread (the
// playback device's, for what the bridge gives it); the main thread asks what to tell: a run
// that has lasted a second, and its end. A piece of sound costs a look at its first and last
// samples; only a silent piece is read whole. Nothing here blocks or allocates.
class ZeroRunWatch
{
public:
    enum class Edge
    {
        Started,   // the run has lasted a second
        Ended,     // sound came again
        Stopped    // the stage stopped during the run
    };

    // Main thread, the stage idle: a fresh watch for a stage that hands on samplesPerSecond
    // samples a second, every channel's counted.
    void Reset(int64_t samplesPerSecond);

    // The stage's thread.
    void Note(std::span<const int16_t> samples);

    // Main thread: tell(edge, milliseconds) for what happened since the last call, the run's
    // length then. A run that began and ended in between is told at both edges at once. It is
    // asked at least once a second, so that two long runs ending between two calls (the main
    // thread held up for seconds) are rare: they are then told as one, the latest's length its.
    template <typename Tell>
    void Report(Tell&& tell);
    // Main thread, the stage stopped: as Report, and a run told of that lasts until now ends with
    // the stage.
    template <typename Tell>
    void ReportAtStop(Tell&& tell);

private:
    int64_t Milliseconds(int64_t samples) const { return samplesPerSecond_ > 0 ? samples * 1000 / samplesPerSecond_ : 0; }

    int64_t samplesPerSecond_ = 0;
    // Written by the stage's thread only: the zeros since the latest sample that was not, and
    // the long runs that ended with the latest of their lengths, published by the count.
    std::atomic<int64_t> run_{0};
    std::atomic<int64_t> endedRun_{0};
    std::atomic<uint32_t> longRunsEnded_{0};
    // The main thread's.
    uint32_t endsSeen_ = 0;
    bool startTold_ = false;
};

template <typename Tell>
void ZeroRunWatch::Report(Tell&& tell)
{
    if (const uint32_t ended = longRunsEnded_.load(std::memory_order_acquire); ended != endsSeen_) {
        endsSeen_ = ended;
        if (!startTold_)
            tell(Edge::Started, Milliseconds(samplesPerSecond_));
        tell(Edge::Ended, Milliseconds(endedRun_.load(std::memory_order_relaxed)));
        startTold_ = false;
    }
    const int64_t run = run_.load(std::memory_order_relaxed);
    if (!startTold_ && samplesPerSecond_ > 0 && run >= samplesPerSecond_) {
        startTold_ = true;
        tell(Edge::Started, Milliseconds(run));
    }
}

template <typename Tell>
void ZeroRunWatch::ReportAtStop(Tell&& tell)
{
    Report(tell);
    if (startTold_)
        tell(Edge::Stopped, Milliseconds(run_.load(std::memory_order_relaxed)));
    startTold_ = false;
}
