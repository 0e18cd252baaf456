#include "audio/PlaybackBridge.h"

#include <algorithm>
#include <cmath>

// The device's side: its calls, each answered from the FIFO, with silence, or from the device's
// own reserve, and the stamp each leaves of how far the device has read, which the main thread
// follows.

int64_t PlaybackBridge::Queued() const
{
    return written_.load(std::memory_order_acquire) - read_.load(std::memory_order_relaxed);
}

void PlaybackBridge::Fill(std::span<int16_t> samples)
{
    Give(samples, UntoldReserve, -1);
    givenZeros_.Note(samples);
}

size_t PlaybackBridge::FillWithReserve(std::span<int16_t> samples, int64_t reserveFrames, int64_t playedFrames)
{
    const auto given = static_cast<size_t>(Give(samples, reserveFrames, playedFrames) * channels_);
    givenZeros_.Note(samples.first(given));
    return given;
}

// The frames given: all of them, sound or silence, unless the device's reserve outlasts a push
// that is late, as a capture handed on 20 ms at a time makes them: the FIFO's fill, where the
// device takes a block at a call, cannot cover that lateness as well. A device that tells what
// it holds is then given what the FIFO has, and plays on from its reserve until its next call,
// when the push has come. A device that holds nothing, or was told to have run dry, plays
// nothing until it holds its pre-buffer: its call is answered in full, the FIFO's sound first.
int64_t PlaybackBridge::Give(std::span<int16_t> samples, int64_t reserveFrames, int64_t playedFrames)
{
    const int64_t frames = static_cast<int64_t>(samples.size()) / channels_;
    const int64_t now = Now();
    tellsReserve_ = reserveFrames != UntoldReserve;
    const int64_t owed = StaleReserve(now, reserveFrames);
    if (soundStarted_ && !priming_.load(std::memory_order_relaxed) && RanDryBetweenCalls(now, reserveFrames))
        LoseTime(now);
    const bool priming = priming_.load(std::memory_order_relaxed);
    int64_t answered = frames;
    const bool waiting = priming && !Primed(samples, now, owed, answered);
    awaitsSound_ = waiting && answered == 0;
    if (waiting) {
        answerInFull_ = false;
        heldAfterCall_ = std::max<int64_t>(reserveFrames, 0) + answered;
        return answered;
    }
    if (!priming)
        WatchForBacklog(frames, owed);
    const int64_t given = std::min(Queued(), frames);
    Copy(samples, given);
    const bool playsOn = given < frames && !priming && PlaysOnFromItsReserve(reserveFrames);
    // A device that plays on counts as having read all it asked for: it plays at its own pace
    // meanwhile and asks for the rest at its next call. Counted as it was given, its read count
    // would lag by what was left out until then, and the fill would seem that much higher; how
    // often calls are given less changes over seconds, as a server's requests and the pushes
    // drift past each other, which would lean the clock estimate.
    StampRead(now, playsOn ? frames - given : 0, playedFrames);
    soundStarted_ = soundStarted_ || given > 0;
    if (given < frames) {
        if (playsOn) {
            heldAfterCall_ = reserveFrames + given;
            return given;
        }
        PlaySilence(samples.subspan(static_cast<size_t>(given * channels_)), true);
        // A device that tells what it holds now holds all the sound there was and its
        // pre-buffer: it plays on, and only one given nothing waits for the FIFO's target.
        if (!tellsReserve_ || given == 0)
            StartPriming();
        else
            priming_.store(false, std::memory_order_release);
    } else if (priming) {
        // Only now, so that the main thread follows the device from this call's stamp on.
        priming_.store(false, std::memory_order_release);
    }
    answerInFull_ = false;
    heldAfterCall_ = std::max<int64_t>(reserveFrames, 0) + frames;
    return frames;
}

// Calls further apart than the device's reserve lasts tell of a device held up, where it does
// not tell what it holds. One that does ran dry only where it says it holds nothing, or where the
// time since its latest call outlasts what it held after it, and a block its sink may hold beside:
// its read position overtook what was written. A server's stream that still holds sound after a
// long gap between its requests played on meanwhile, and is given all it asks for. The latter
// holds where the server's requests are stale: the client library hands the requests a stopped
// program missed on one by one, each telling of the reserve as it was before the rest.
bool PlaybackBridge::RanDryBetweenCalls(int64_t now, int64_t reserveFrames) const
{
    const int64_t gap = now - stampNanoseconds_.load(std::memory_order_relaxed);
    if (gap <= heldGapNanoseconds_)
        return false;
    return !tellsReserve_ || reserveFrames <= 0 || FramesIn(gap) > heldAfterCall_ + blockFrames_;
}

// What a device that tells its reserve claims to hold beyond what it can still hold, after a gap
// between its calls longer than a hold-up's: what it held after its latest call, less what it has
// played since. A sound server that stood still with the whole machine catches up on the requests
// it missed one after another, at once, each telling of the reserve as it stood before the rest
// (so do the requests a client library hands on after a stopped program): its calls still to
// come ask for that much, which a trim of the FIFO must keep, or the stream runs dry a moment
// later and the delay lands that much short for good.
int64_t PlaybackBridge::StaleReserve(int64_t now, int64_t reserveFrames) const
{
    const int64_t gap = now - stampNanoseconds_.load(std::memory_order_relaxed);
    if (!tellsReserve_ || reserveFrames <= 0 || gap <= heldGapNanoseconds_)
        return 0;
    return std::max<int64_t>(reserveFrames - std::max<int64_t>(heldAfterCall_ - FramesIn(gap), 0), 0);
}

// A device that still holds sound of its own plays on from it when the FIFO is short, unless it
// ran dry since it was last answered in full: it then waits for its pre-buffer, and would ask for
// nothing more.
bool PlaybackBridge::PlaysOnFromItsReserve(int64_t reserveFrames) const
{
    return tellsReserve_ && reserveFrames > 0 && !answerInFull_;
}

size_t PlaybackBridge::Take(std::span<int16_t> samples)
{
    const int64_t given = std::min(Queued(), static_cast<int64_t>(samples.size()) / channels_);
    Copy(samples, given);
    StampRead(Now(), 0, -1);
    givenZeros_.Note(samples.first(static_cast<size_t>(given * channels_)));
    return static_cast<size_t>(given * channels_);
}

void PlaybackBridge::Copy(std::span<int16_t> samples, int64_t frames)
{
    const int64_t read = read_.load(std::memory_order_relaxed);
    const size_t count = static_cast<size_t>(frames * channels_);
    const size_t start = static_cast<size_t>((read % capacityFrames_) * channels_);
    const size_t first = std::min(count, fifo_.size() - start);
    std::copy_n(fifo_.begin() + static_cast<ptrdiff_t>(start), first, samples.begin());
    std::copy_n(fifo_.begin(), count - first, samples.begin() + static_cast<ptrdiff_t>(first));
    read_.store(read + frames, std::memory_order_release);
}

void PlaybackBridge::PlaySilence(std::span<int16_t> samples, bool counted)
{
    std::fill(samples.begin(), samples.end(), int16_t{0});
    if (counted)
        silentFrames_.fetch_add(static_cast<int64_t>(samples.size()) / channels_, std::memory_order_relaxed);
}

// The read count as the device's clock carries it on, anchored to the read count itself.
int64_t PlaybackBridge::ByTheDevicesClock(int64_t readFrames, int64_t playedFrames)
{
    if (playedFrames < 0) {
        playedToReadSet_ = false;
        return readFrames;
    }
    const uint32_t interruptions = interruptions_.load(std::memory_order_relaxed);
    const bool strays = std::abs(playedFrames + playedToRead_ - readFrames) > blockFrames_;
    if (!playedToReadSet_ || interruptions != playedToReadInterruptions_ || strays)
        playedToRead_ = readFrames - playedFrames;
    playedToReadSet_ = true;
    playedToReadInterruptions_ = interruptions;
    return playedFrames + playedToRead_;
}

// The read count and the time of the call that made it, one stamp: the main thread reads the
// device's count at a push from it. Frames the call asked for and was not given count as read.
// A device that tells how far it has played is stamped by its clock instead, as a server's
// requests need not follow it: converting to a 44.1 kHz sink, PulseAudio holds back a little
// more at each request for seconds and then catches up by 20 ms at once, which an estimate from
// the requests would take for a drift. After an interruption the read count has jumped against
// the clock: the stamps go on from where it stands. So they do where the clock strays from the
// read count by more than a block: after the whole program was held up, the server's clock as
// the client library follows it can stand still for a while as the calls go on, which would
// read as a fill blocks too high.
void PlaybackBridge::StampRead(int64_t nanoseconds, int64_t unansweredFrames, int64_t playedFrames)
{
    const int64_t frames = ByTheDevicesClock(read_.load(std::memory_order_relaxed) + unansweredFrames, playedFrames);
    const uint32_t sequence = stampSequence_.load(std::memory_order_relaxed);
    stampSequence_.store(sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    stampFrames_.store(frames, std::memory_order_relaxed);
    stampNanoseconds_.store(nanoseconds, std::memory_order_relaxed);
    stampSequence_.store(sequence + 2, std::memory_order_release);
}

// The device's stamp as one piece: read again if its thread was writing it meanwhile.
PlaybackBridge::ReadStamp PlaybackBridge::LatestRead() const
{
    for (;;) {
        const uint32_t sequence = stampSequence_.load(std::memory_order_acquire);
        const ReadStamp stamp{stampFrames_.load(std::memory_order_relaxed), stampNanoseconds_.load(std::memory_order_relaxed)};
        std::atomic_thread_fence(std::memory_order_acquire);
        if (sequence % 2 == 0 && stampSequence_.load(std::memory_order_relaxed) == sequence)
            return stamp;
    }
}
