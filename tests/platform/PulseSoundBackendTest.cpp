#include "core/DoEvents.h"
#include "platform/PulseSoundBackend.h"
#include "support/PacedSoundRig.h"
#include "support/SoundEventRecorder.h"
#include "support/ToneBreakJudge.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <thread>

// These tests run against the rig's private sound server: its default source is the
// monitor of a sink the rig's two tones play into, its default sink is recorded.
namespace {

constexpr auto Capture = SoundDirection::Capture;
constexpr auto Playback = SoundDirection::Playback;
constexpr int32_t BlockFrames = 2048;
constexpr int32_t Rate = PacedSoundRig::SampleRate;
constexpr double BlockSeconds = static_cast<double>(BlockFrames) / Rate;

SoundBufferDesc Blocks(int32_t channels, int32_t blocks)
{
    const int32_t blockBytes = BlockFrames * channels * 2;
    return {{channels, Rate, 16}, blocks * blockBytes, blockBytes};
}

// Lets the main loop run until done() or the time is up.
bool RunUntil(const std::function<bool()>& done, int milliseconds = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < milliseconds)
        DoEvents();
    return done();
}

void RunFor(int milliseconds)
{
    RunUntil([] { return false; }, milliseconds);
}

// The share of the power of one channel of interleaved samples that is a tone of hz.
double ToneShare(const std::vector<int16_t>& samples, int channels, int channel, double hz)
{
    double re = 0, im = 0, power = 0;
    size_t n = 0;
    for (size_t i = static_cast<size_t>(channel); i < samples.size(); i += static_cast<size_t>(channels), ++n) {
        const double phase = 2 * M_PI * hz * static_cast<double>(n) / Rate;
        re += samples[i] * std::cos(phase);
        im += samples[i] * std::sin(phase);
        power += static_cast<double>(samples[i]) * samples[i];
    }
    return power > 0 ? 2 * (re * re + im * im) / (static_cast<double>(n) * power) : 0;
}

// The rig's two tones as captured, from the first block that holds them, with where the rig's
// recording stood as that block was signalled: the capture runs on without a gap from there
// (a held-up server captures silence in time), so each sample's moment follows from it.
struct CapturedTones
{
    std::vector<int16_t> left;
    double firstBlockEndSeconds = 0;
    std::vector<size_t> tonelessBlocks;   // kept blocks without the tones, by their first sample

    double SecondsAt(size_t sample) const
    {
        return firstBlockEndSeconds - BlockSeconds + static_cast<double>(sample) / Rate;
    }
};

double TonesShare(const std::vector<int16_t>& samples)
{
    return ToneShare(samples, 2, 0, PacedSoundRig::ToneHz) + ToneShare(samples, 2, 0, PacedSoundRig::SecondToneHz);
}

// Reads a captured block as it is signalled and keeps its left channel, from the first block
// that holds the tones on (the server's tones may start a little after the stream); false for
// the blocks before. Both channels carry the same sound.
bool KeepToneBlock(SoundBackend& backend, const SoundBufferDesc& desc, int32_t block, PacedSoundRig& rig,
                   CapturedTones& captured)
{
    std::vector<int16_t> samples(static_cast<size_t>(desc.BlockBytes / 2));
    EXPECT_EQ(backend.ReadBuffer(block * desc.BlockBytes, desc.BlockBytes, samples), 0) << backend.ErrorText();
    for (size_t i = 0; i < samples.size(); i += 2)
        EXPECT_EQ(samples[i], samples[i + 1]);
    const bool holdsTones = TonesShare(samples) > 0.9;
    if (captured.left.empty()) {
        if (!holdsTones)
            return false;
        captured.firstBlockEndSeconds = rig.RecordingSeconds();
    }
    if (!holdsTones)
        captured.tonelessBlocks.push_back(captured.left.size());
    for (size_t i = 0; i < samples.size(); i += 2)
        captured.left.push_back(samples[i]);
    return true;
}

// Every break of the captured tones, and every block without them, unless the rig's own signal
// broke at that moment on its way into the server: the recording ends. Empty when none.
std::string UnwitnessedBreaks(const CapturedTones& captured, PacedSoundRig& rig)
{
    rig.Played();
    const double tones[] = {PacedSoundRig::ToneHz, PacedSoundRig::SecondToneHz};
    std::vector<double> breaks;
    for (const double at : ToneBreakJudge::TonesBreaks(captured.left, Rate, tones, ToneBreakJudge::PlayedTonesThresholdSteps))
        breaks.push_back(captured.SecondsAt(static_cast<size_t>(std::lround(at * Rate))));
    for (const size_t first : captured.tonelessBlocks)
        breaks.push_back(captured.SecondsAt(first));
    ToneBreakJudge::Witnesses witnesses;
    witnesses.Input = rig.InputBreaks();
    std::vector<ToneBreakJudge::JudgedBreak> judged = ToneBreakJudge::Judge(breaks, witnesses);
    std::erase_if(judged, [](const ToneBreakJudge::JudgedBreak& verdict) { return verdict.By == ToneBreakJudge::Cause::Input; });
    return ToneBreakJudge::Describe(judged);
}

double MedianLevel(const std::vector<int16_t>& samples)
{
    std::vector<double> levels = BlockLevels(samples, Rate / 100);
    if (levels.empty())
        return 0;
    std::nth_element(levels.begin(), levels.begin() + static_cast<ptrdiff_t>(levels.size() / 2), levels.end());
    return levels[levels.size() / 2];
}

std::vector<std::string> traces;

void KeepTrace(const std::string& line)
{
    traces.push_back(line);
}

size_t CountTraces(const std::string& start)
{
    return static_cast<size_t>(std::count_if(traces.begin(), traces.end(), [&](const std::string& line) { return line.starts_with(start); }));
}

// A 1 kHz tone at the given amplitude, counting what it was asked for on the client thread.
class ToneSource : public PlaybackSource
{
public:
    void Fill(std::span<int16_t> samples) override
    {
        for (int16_t& sample : samples)
            sample = static_cast<int16_t>(std::lround(8000 * std::sin(2 * M_PI * 1000.0 * static_cast<double>(given++) / Rate)));
    }
    size_t FillWithReserve(std::span<int16_t> samples, int64_t, int64_t) override
    {
        Fill(samples);
        return samples.size();
    }
    size_t Take(std::span<int16_t>) override { return 0; }
    void DeviceRanDry() override { ++ranDry; }

    std::atomic<uint64_t> given{0};
    std::atomic<int> ranDry{0};
};

class PulseSoundBackendOnServer : public ::testing::TestWithParam<SoundServer>
{
protected:
    void SetUp() override
    {
        rig = std::make_unique<PacedSoundRig>(GetParam());
        if (!rig->SkipReason().empty())
            GTEST_SKIP() << rig->SkipReason();
        traces.clear();
        backend.SetTrace(KeepTrace);
    }

    void TearDown() override
    {
        backend.CloseDevice(Capture);
        backend.CloseDevice(Playback);
    }

    // Opens the default device with the buffer, a notification at the end of every block.
    std::vector<int32_t> OpenDefault(SoundDirection direction, const SoundBufferDesc& desc)
    {
        EXPECT_EQ(backend.OpenDevice(direction, "default"), 0) << backend.ErrorText();
        EXPECT_EQ(backend.CreateBuffer(direction, desc), 0) << backend.ErrorText();
        return NotifyEveryBlock(backend, direction, desc, sink);
    }

    std::unique_ptr<PacedSoundRig> rig;   // first made, last gone: the server outlives the backend
    PulseSoundBackend backend;
    RecordingSink sink;
};

TEST_P(PulseSoundBackendOnServer, ListsTheServersDevicesByDescriptionAfterItsDefault)
{
    EXPECT_TRUE(backend.ServerReachable());
    for (const auto& [direction, defaultName, otherName] :
         {std::tuple{Playback, "pulse:zoz_played", "pulse:zoz_signal"},
          std::tuple{Capture, "pulse:zoz_signal.monitor", "pulse:zoz_played.monitor"}}) {
        const std::vector<SoundDeviceInfo> devices = backend.Devices(direction);
        ASSERT_GE(devices.size(), 3u);
        EXPECT_EQ(devices.front().Name, "default");
        const auto named = [&](const std::string& name) {
            return std::find_if(devices.begin(), devices.end(), [&](const SoundDeviceInfo& d) { return d.Name == name; });
        };
        ASSERT_NE(named(defaultName), devices.end());
        ASSERT_NE(named(otherName), devices.end());
        EXPECT_FALSE(named(otherName)->Description.empty());
        EXPECT_EQ(devices.front().Description, "Default device of the sound server (" + named(defaultName)->Description + ")");
        EXPECT_EQ(named(otherName)->Description, direction == Capture ? "Monitor of zoz_played_sink" : "zoz_signal_sink");
    }
}

// Each block holds the tones on both channels, and the blocks follow one another without
// a gap; a notification may close the device.
TEST_P(PulseSoundBackendOnServer, CaptureSignalsEachBlockInTurnWithTheServersSound)
{
    const SoundBufferDesc desc = Blocks(2, 4);
    const std::vector<int32_t> ids = OpenDefault(Capture, desc);
    CapturedTones captured;
    size_t toneBlocks = 0;
    sink.onEvent = [&](int32_t id) {
        const auto block = static_cast<int32_t>(std::find(ids.begin(), ids.end(), id) - ids.begin());
        if (KeepToneBlock(backend, desc, block, *rig, captured) && ++toneBlocks == 8)
            backend.CloseDevice(Capture);
        DoEvents();   // a nested event loop never sees a block twice
    };

    std::string failure;
    ASSERT_TRUE(rig->StartRecording(failure)) << failure;
    ASSERT_EQ(backend.Start(Capture), 0) << backend.ErrorText();
    EXPECT_TRUE(RunUntil([&] { return toneBlocks >= 8; }));
    const size_t events = sink.events.size();
    RunFor(100);
    EXPECT_EQ(sink.events.size(), events);
    for (size_t i = 0; i < sink.events.size(); ++i)
        EXPECT_EQ(sink.events[i], ids[i % ids.size()]);
    EXPECT_EQ(UnwitnessedBreaks(captured, *rig), "");
    EXPECT_FALSE(backend.IsRunning(Capture));
    EXPECT_EQ(backend.OpenDevice(Capture, "default"), 0);   // the closed device is free again
    EXPECT_EQ(traces, std::vector<std::string>{});
}

// Stopped and started again from inside one of its notifications, capture starts afresh at
// the start of its buffer.
TEST_P(PulseSoundBackendOnServer, CaptureRestartedFromItsOwnNotificationStartsAfresh)
{
    const std::vector<int32_t> ids = OpenDefault(Capture, Blocks(2, 4));
    sink.onEvent = [&](int32_t) {
        if (sink.events.size() == 3) {
            backend.Stop(Capture);
            EXPECT_EQ(backend.Start(Capture), 0) << backend.ErrorText();
        }
    };
    ASSERT_EQ(backend.Start(Capture), 0) << backend.ErrorText();
    EXPECT_TRUE(RunUntil([&] { return sink.events.size() >= 8; }));
    EXPECT_EQ(sink.events, (std::vector<int32_t>{ids[0], ids[1], ids[2], ids[0], ids[1], ids[2], ids[3], ids[0]}));
    EXPECT_TRUE(backend.IsRunning(Capture));
    EXPECT_EQ(traces, std::vector<std::string>{});
}

// A notification that throws is traced, and the blocks go on: the exception neither leaves the
// stream taken for busy, which would stop its blocks for good, nor reaches the event loop.
TEST_P(PulseSoundBackendOnServer, ANotificationThatThrowsIsTracedAndTheBlocksGoOn)
{
    OpenDefault(Capture, Blocks(2, 4));
    sink.onEvent = [&](int32_t) {
        if (sink.events.size() == 2)
            throw std::runtime_error("the chain failed");
    };
    ASSERT_EQ(backend.Start(Capture), 0) << backend.ErrorText();
    EXPECT_TRUE(RunUntil([&] { return sink.events.size() >= 8; }));
    EXPECT_EQ(CountTraces("SoundBackend.Notify:"), 1u);
    EXPECT_EQ(CountTraces("SoundBackend.Notify:Capture notification failed (the chain failed), the notifications go on "
                          "(1 failed so far)"),
              1u);
}

// The playback source's tone is what the default sink plays, at the gain set, from a stream
// that the server's mixers name after the program.
TEST_P(PulseSoundBackendOnServer, PlaybackPlaysTheSourcesSoundAtItsGainAndIsNamedAfterTheProgram)
{
    std::string failure;
    ASSERT_TRUE(rig->StartRecording(failure)) << failure;
    const SoundBufferDesc desc = Blocks(1, 4);
    ToneSource tone;
    const std::vector<int32_t> ids = OpenDefault(Playback, desc);
    backend.SetPlaybackSource(&tone);
    double firstEvent = 0;
    sink.onEvent = [&](int32_t) {
        if (sink.events.size() == 1)
            firstEvent = rig->RecordingSeconds();
    };
    ASSERT_EQ(backend.Start(Playback), 0) << backend.ErrorText();
    // What the server keeps: about two blocks, the sink's own latency taken out, so that the
    // server is not driven at a few milliseconds.
    EXPECT_GT(backend.PlaybackDeviceFrames(), 3 * BlockFrames / 2);
    EXPECT_LE(backend.PlaybackDeviceFrames(), 3 * BlockFrames);
    RunFor(600);
    const std::string streams = rig->PlayingStreams();
    const double softened = rig->RecordingSeconds();
    const size_t eventsSoftened = sink.events.size();
    backend.SetVolume(-600);
    RunFor(600);
    const double stopped = rig->RecordingSeconds();
    const size_t eventsStopped = sink.events.size();
    backend.Stop(Playback);
    const std::vector<int16_t> played = rig->Played();

    EXPECT_NE(streams.find("application.name = \"ZOZEVERE\""), std::string::npos) << streams;
    EXPECT_NE(streams.find("media.name = \"Receiver output\""), std::string::npos) << streams;
    // One notification per block the server took, in turn, at the server's pace once it
    // plays: counted once the server's buffer is full, as a server may take a burst as the
    // stream starts (30 notifications were seen where the time since the first gave 26.5).
    // Without a capture the notifications come at a timer's ticks, two blocks apart: each end
    // of the count may be two blocks behind.
    const double blocksTaken = static_cast<double>(tone.given) / BlockFrames;
    EXPECT_NEAR(static_cast<double>(sink.events.size()), blocksTaken, 2.5);
    ASSERT_GT(sink.events.size(), 1u);
    EXPECT_NEAR(static_cast<double>(eventsStopped - eventsSoftened), (stopped - softened) / BlockSeconds, 4.0);
    for (size_t i = 0; i < sink.events.size(); ++i)
        EXPECT_EQ(sink.events[i], ids[i % ids.size()]);
    const auto stretch = [&](double from, double to) {
        const auto first = played.begin() + std::min(static_cast<ptrdiff_t>(from * Rate), static_cast<ptrdiff_t>(played.size()));
        const auto last = played.begin() + std::min(static_cast<ptrdiff_t>(to * Rate), static_cast<ptrdiff_t>(played.size()));
        return std::vector<int16_t>(first, std::max(first, last));
    };
    const std::vector<int16_t> loud = stretch(firstEvent + 0.2, softened);
    const std::vector<int16_t> soft = stretch(softened + 0.2, stopped);
    ASSERT_FALSE(loud.empty());
    ASSERT_FALSE(soft.empty());
    EXPECT_GT(ToneShare(loud, 1, 0, 1000), 0.95);
    // Median levels of 10 ms pieces: a machine under load may let the stream run dry for a
    // moment, which is traced and leaves a gap.
    EXPECT_NEAR(MedianLevel(loud), 8000 / std::sqrt(2.0), 300);
    EXPECT_NEAR(MedianLevel(soft) / MedianLevel(loud), std::pow(10.0, -0.3), 0.03);
    EXPECT_EQ(traces.size(), CountTraces("PulseSoundBackend.Playback:Playback underrun on Playback device \"default\""));
}

// A source that gives less than the server asks for, where the server still holds a block:
// only what was given is written, the server asks for the rest at its next request and plays
// on from what it holds meanwhile: the tone goes on unbroken and the stream never runs dry.
TEST_P(PulseSoundBackendOnServer, PlaybackGivenLessThanAskedPlaysOnFromWhatTheServerHolds)
{
    class ShortEveryOtherCall : public ToneSource
    {
    public:
        size_t FillWithReserve(std::span<int16_t> samples, int64_t reserveFrames, int64_t) override
        {
            if (reserveFrames >= BlockFrames && samples.size() > 4 && calls++ % 2 == 1) {
                ++shortCalls;
                samples = samples.first(samples.size() * 3 / 4);
            }
            Fill(samples);
            return samples.size();
        }
        int64_t calls = 0;
        std::atomic<int> shortCalls{0};
    } tone;
    std::string failure;
    ASSERT_TRUE(rig->StartRecording(failure)) << failure;
    OpenDefault(Playback, Blocks(1, 4));
    backend.SetPlaybackSource(&tone);
    ASSERT_EQ(backend.Start(Playback), 0) << backend.ErrorText();
    RunFor(300);
    const double from = rig->RecordingSeconds();
    RunFor(1200);
    const double to = rig->RecordingSeconds();
    // Recorded before the stream stops: a recording that lags the clock a little (as on a
    // machine running another session beside) would end in the stop's silence.
    const std::vector<int16_t> played = rig->Played();
    backend.Stop(Playback);

    EXPECT_GT(tone.shortCalls, 5);
    EXPECT_EQ(tone.ranDry, 0);
    const auto end = static_cast<ptrdiff_t>(std::min(played.size(), static_cast<size_t>(to * Rate)));
    ASSERT_GT(end, static_cast<ptrdiff_t>((from + 1.0) * Rate));
    const std::vector<int16_t> heard(played.begin() + static_cast<ptrdiff_t>(from * Rate), played.begin() + end);
    // A break the server itself made, as two streams played side by side on a busy machine may
    // meet, shows in the reference stream it plays beside ours at the same moment: only such a
    // break is excused, and then the tone is not measured whole.
    std::vector<double> breaks = ToneBreakJudge::ToneBreaks(heard, Rate, 1000, ToneBreakJudge::PlayedToneThresholdSteps);
    for (double& at : breaks)
        at += from;
    ToneBreakJudge::Witnesses witnesses;
    witnesses.Reference = rig->ReferenceBreaks();
    const std::vector<ToneBreakJudge::JudgedBreak> judged = ToneBreakJudge::Judge(breaks, witnesses);
    EXPECT_TRUE(std::all_of(judged.begin(), judged.end(),
                            [](const ToneBreakJudge::JudgedBreak& judgedBreak) { return judgedBreak.By == ToneBreakJudge::Cause::Reference; }))
        << ToneBreakJudge::Describe(judged);
    if (judged.empty()) {
        EXPECT_GT(ToneShare(heard, 1, 0, 1000), 0.99);
    }
    EXPECT_NEAR(MedianLevel(heard), 8000 / std::sqrt(2.0), 300);
}

// The stream tells the source how far PulseAudio has played, by the server's clock: from its
// first timing report on at every call, never back, and at the sample rate, call by call,
// whatever the server asked for at each. PipeWire's reports are not followed: nothing is told.
TEST_P(PulseSoundBackendOnServer, PlaybackTellsHowFarTheServerHasPlayedByItsClock)
{
    class PlayedClock : public ToneSource
    {
    public:
        size_t FillWithReserve(std::span<int16_t> samples, int64_t, int64_t playedFrames) override
        {
            const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
            if (playedFrames >= 0)
                calls.push_back({now, playedFrames});
            else if (!calls.empty())
                ++untoldAfterTold;
            Fill(samples);
            return samples.size();
        }
        struct Call
        {
            double Seconds;
            int64_t Played;
        };
        std::vector<Call> calls;   // the client thread's, looked at once the stream stopped
        int untoldAfterTold = 0;
    } clock;
    OpenDefault(Playback, Blocks(1, 4));
    backend.SetPlaybackSource(&clock);
    ASSERT_EQ(backend.Start(Playback), 0) << backend.ErrorText();
    RunFor(3000);
    backend.Stop(Playback);

    if (GetParam() == SoundServer::PipeWire) {
        EXPECT_TRUE(clock.calls.empty());
        return;
    }
    ASSERT_GT(clock.calls.size(), 40u);
    EXPECT_EQ(clock.untoldAfterTold, 0);
    for (size_t k = 1; k < clock.calls.size(); ++k)
        EXPECT_GE(clock.calls[k].Played, clock.calls[k - 1].Played) << "call " << k;
    // From the second second on, past the first reports: each call on the line from the first
    // of them at the sample rate, within 10 ms. The client library follows the server's clock
    // between its reports and corrects itself at each: beside another session it once ran
    // 0.3 % fast for 0.7 s, 6.5 ms ahead before its correction.
    const auto first = std::find_if(clock.calls.begin(), clock.calls.end(),
                                    [&](const PlayedClock::Call& call) { return call.Seconds >= clock.calls.front().Seconds + 1; });
    ASSERT_NE(first, clock.calls.end());
    for (auto call = first; call != clock.calls.end(); ++call) {
        const double expected = static_cast<double>(first->Played) + (call->Seconds - first->Seconds) * Rate;
        EXPECT_NEAR(static_cast<double>(call->Played), expected, 0.010 * Rate) << "at " << call->Seconds - first->Seconds << " s";
    }
}

// A main loop held up for half a second loses nothing; one held up for longer loses the
// oldest of what came meanwhile, says so, and goes on.
TEST_P(PulseSoundBackendOnServer, CaptureHeldUpLosesNothingForHalfASecondAndTheOldestBeyond)
{
    constexpr double LongHoldSeconds = 1.2;
    const SoundBufferDesc desc = Blocks(2, 4);
    const std::vector<int32_t> ids = OpenDefault(Capture, desc);
    CapturedTones captured;
    size_t toneBlocks = 0;
    size_t tracesBeforeLongHold = 0;
    sink.onEvent = [&](int32_t id) {
        const auto block = static_cast<int32_t>(std::find(ids.begin(), ids.end(), id) - ids.begin());
        if (toneBlocks >= 20 || !KeepToneBlock(backend, desc, block, *rig, captured))
            return;
        if (++toneBlocks == 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (toneBlocks == 20) {
            tracesBeforeLongHold = traces.size();
            std::this_thread::sleep_for(std::chrono::duration<double>(LongHoldSeconds));
        }
    };

    std::string failure;
    ASSERT_TRUE(rig->StartRecording(failure)) << failure;
    ASSERT_EQ(backend.Start(Capture), 0) << backend.ErrorText();
    ASSERT_TRUE(RunUntil([&] { return toneBlocks >= 20; }));
    const size_t events = sink.events.size();
    EXPECT_TRUE(RunUntil([&] { return sink.events.size() >= events + 20; }));
    EXPECT_EQ(tracesBeforeLongHold, 0u);
    EXPECT_EQ(UnwitnessedBreaks(captured, *rig), "");
    ASSERT_EQ(traces.size(), 1u);
    const std::string overrun = "PulseSoundBackend.Capture:Capture overrun on Capture device \"default\", ";
    EXPECT_TRUE(traces[0].starts_with(overrun) && traces[0].ends_with(" frames dropped")) << traces[0];
    // What was dropped: what of the hold-up lies beyond the 16 blocks the ring holds.
    const double frames = std::stod(traces[0].substr(overrun.size()));
    EXPECT_NEAR(frames / Rate, LongHoldSeconds - 16 * BlockSeconds, 0.2);
    EXPECT_TRUE(backend.IsRunning(Capture));
}

// The source that holds the client thread up makes the server's stream run dry: the source
// is told, the trace says so, and the stream plays on as soon as it is fed, having lost
// only the time it was held up; its notifications go on, and one may close it.
TEST_P(PulseSoundBackendOnServer, PlaybackThatRanDryTracesItAndPlaysOn)
{
    static constexpr int HeldMs = 150;
    class SlowOnce : public ToneSource
    {
    public:
        void Fill(std::span<int16_t> samples) override
        {
            if (given > 10 * BlockFrames && !held.exchange(true))
                std::this_thread::sleep_for(std::chrono::milliseconds(HeldMs));
            ToneSource::Fill(samples);
        }
        std::atomic<bool> held{false};
    } tone;
    std::string failure;
    ASSERT_TRUE(rig->StartRecording(failure)) << failure;
    const SoundBufferDesc desc = Blocks(1, 4);
    backend.SetPlaybackSource(&tone);   // before the device is opened, as well as after
    OpenDefault(Playback, desc);
    QElapsedTimer clock;
    size_t eventsAtDry = 0;
    sink.onEvent = [&](int32_t) {
        if (tone.ranDry > 0 && eventsAtDry == 0) {
            eventsAtDry = sink.events.size();
            clock.start();
        }
        if (eventsAtDry > 0 && clock.elapsed() > 500)
            backend.CloseDevice(Playback);
    };
    ASSERT_EQ(backend.Start(Playback), 0) << backend.ErrorText();
    EXPECT_TRUE(RunUntil([&] { return !backend.IsRunning(Playback); }, 4000));
    const std::vector<int16_t> played = rig->Played();

    EXPECT_GE(tone.ranDry, 1);
    ASSERT_GT(eventsAtDry, 0u);
    EXPECT_NEAR(static_cast<double>(sink.events.size() - eventsAtDry), 0.5 / BlockSeconds, 4.0);
    ASSERT_GE(CountTraces("PulseSoundBackend.Playback:Playback underrun on Playback device \"default\" ("), 1u);
    EXPECT_TRUE(traces.front().ends_with("plays on")) << traces.front();
    // Silence only for the hold-up, less what the server had in hand.
    const std::vector<double> levels = BlockLevels(played, Rate / 1000);
    const auto first = std::find_if(levels.begin(), levels.end(), [](double level) { return level > 1000; });
    const auto last = std::find_if(levels.rbegin(), levels.rend(), [](double level) { return level > 1000; }).base();
    const auto silentMs = std::count_if(first, last, [](double level) { return level < 1000; });
    EXPECT_GT(silentMs, HeldMs / 3);
    EXPECT_LT(silentMs, HeldMs + 50);
    EXPECT_EQ(backend.OpenDevice(Playback, "default"), 0);   // the closed device is free again
}

// A source that gives the stream nothing until it has played out all it held, and then sound:
// the server, which asked for all of it and was given none, asks for nothing more. The stream is
// asked again soon after the server tells it ran dry, where the source plays on from what the
// stream holds, and every few milliseconds where the source says it awaits sound.
TEST_P(PulseSoundBackendOnServer, PlaybackLeftDryIsAskedAgainOnceThereIsSound)
{
    using Clock = std::chrono::steady_clock;
    static constexpr auto Withheld = std::chrono::milliseconds(300);
    class WithholdsOnce : public ToneSource
    {
    public:
        size_t FillWithReserve(std::span<int16_t> samples, int64_t, int64_t) override
        {
            const auto now = Clock::now();
            if (given > 10 * BlockFrames && withheldFrom == Clock::time_point{})
                withheldFrom = now;
            const bool withholding = withheldFrom != Clock::time_point{} && (awaits ? now < withheldFrom + Withheld : ranDry == 0);
            if (withholding)
                return 0;
            if (withheldFrom != Clock::time_point{} && givenAgain == Clock::time_point{})
                givenAgain = now;
            Fill(samples);
            return samples.size();
        }
        bool AwaitsSound() const override { return awaits; }
        void DeviceRanDry() override
        {
            if (ranDry++ == 0)
                ranDryAt = Clock::now();
        }
        bool awaits = false;
        Clock::time_point withheldFrom;
        Clock::time_point ranDryAt;
        Clock::time_point givenAgain;
    };
    for (const bool awaits : {false, true}) {
        SCOPED_TRACE(awaits ? "the source awaits sound" : "the source plays on from the stream");
        WithholdsOnce tone;
        tone.awaits = awaits;
        OpenDefault(Playback, Blocks(1, 4));
        backend.SetPlaybackSource(&tone);
        ASSERT_EQ(backend.Start(Playback), 0) << backend.ErrorText();
        RunFor(1500);
        backend.CloseDevice(Playback);
        ASSERT_NE(tone.withheldFrom, Clock::time_point{});
        ASSERT_NE(tone.givenAgain, Clock::time_point{}) << "the stream was never asked again";
        const Clock::time_point soundAgain = awaits ? tone.withheldFrom + Withheld : tone.ranDryAt;
        EXPECT_LT(tone.givenAgain - soundAgain, std::chrono::milliseconds(50));
    }
}

// When the server ends, both streams stop, and a new start says that it cannot be reached.
// The owner is told once that the server is lost (not of each stream), and once that it
// answers again.
TEST_P(PulseSoundBackendOnServer, ServerLostWhileRunningStopsTheStreams)
{
    StateEvents told;
    backend.SetStateSink(&told);
    ToneSource tone;
    OpenDefault(Capture, Blocks(2, 4));
    OpenDefault(Playback, Blocks(1, 4));
    backend.SetPlaybackSource(&tone);
    ASSERT_EQ(backend.Start(Capture), 0) << backend.ErrorText();
    ASSERT_EQ(backend.Start(Playback), 0) << backend.ErrorText();
    ASSERT_TRUE(RunUntil([&] { return sink.events.size() >= 4; }));

    rig->KillServer();
    EXPECT_TRUE(RunUntil([&] { return !backend.IsRunning(Capture) && !backend.IsRunning(Playback); }));
    EXPECT_EQ(CountTraces("PulseSoundBackend.ServerLost:the connection to the sound server was lost ("), 1u);
    EXPECT_LT(backend.Start(Capture), 0);
    EXPECT_EQ(backend.ErrorText().rfind("Capture device \"default\": the sound server cannot be reached (", 0), 0u)
        << backend.ErrorText();
    ASSERT_EQ(told.events.size(), 1u);
    EXPECT_EQ(told.events[0].What, SoundStateEvent::Kind::ServerLost);
    EXPECT_NE(told.events[0].Device.find("native"), std::string::npos) << "names the server: " << told.events[0].Device;

    std::string failure;
    ASSERT_TRUE(rig->RestartServer(failure)) << failure;
    EXPECT_EQ(backend.Start(Capture), 0) << backend.ErrorText();
    EXPECT_EQ(told.Count(SoundStateEvent::Kind::ServerBack), 1u);
    backend.SetStateSink(nullptr);
}

// A capture device taken away while it runs: the server moves the stream to its default
// source, which is left to it and traced; but PipeWire moves a stream that listened to a
// sink's monitor onto the default sink's monitor, which the backend's own playback plays into:
// the device is then told as gone, and its capture stops.
TEST_P(PulseSoundBackendOnServer, CaptureMovedOntoItsOwnPlaybackIsToldAsItsDeviceGone)
{
    StateEvents told;
    backend.SetStateSink(&told);
    ToneSource tone;
    OpenDefault(Playback, Blocks(1, 4));
    backend.SetPlaybackSource(&tone);
    ASSERT_EQ(backend.Start(Playback), 0) << backend.ErrorText();
    const bool pipeWire = GetParam() == SoundServer::PipeWire;
    for (const bool monitor : {false, true}) {
        SCOPED_TRACE(monitor ? "a sink's monitor" : "a source");
        const int module = monitor ? rig->LoadModule({"module-null-sink", "sink_name=zoz_chosen", "channels=2"})
                                   : rig->LoadSource("zoz_chosen");
        ASSERT_GE(module, 0);
        const std::string name = monitor ? "pulse:zoz_chosen.monitor" : "pulse:zoz_chosen";
        ASSERT_EQ(backend.OpenDevice(Capture, name), 0) << backend.ErrorText();
        ASSERT_EQ(backend.CreateBuffer(Capture, Blocks(2, 4)), 0) << backend.ErrorText();
        NotifyEveryBlock(backend, Capture, Blocks(2, 4), sink);
        ASSERT_EQ(backend.Start(Capture), 0) << backend.ErrorText();
        sink.events.clear();
        ASSERT_TRUE(RunUntil([&] { return sink.events.size() >= 2; }));
        traces.clear();
        told.events.clear();

        ASSERT_TRUE(rig->UnloadModule(module));
        ASSERT_TRUE(RunUntil([&] { return !traces.empty(); }));
        RunFor(300);
        const bool hearsItself = monitor && pipeWire;
        const std::string to = hearsItself ? "zoz_played.monitor" : "zoz_signal.monitor";
        EXPECT_EQ(traces, std::vector<std::string>{"PulseSoundBackend.Moved:the sound server moved the stream of "
                                                   "Capture device \"" + name + "\" to " + to});
        EXPECT_EQ(backend.IsRunning(Capture), !hearsItself);
        ASSERT_EQ(told.events.size(), hearsItself ? 1u : 0u);
        if (hearsItself) {
            EXPECT_EQ(told.events[0].What, SoundStateEvent::Kind::DeviceRemoved);
            EXPECT_EQ(told.events[0].Direction, Capture);
            EXPECT_EQ(told.events[0].Device, name);
        }
        EXPECT_TRUE(backend.IsRunning(Playback));
    }
    backend.SetStateSink(nullptr);
}

TEST_P(PulseSoundBackendOnServer, RefusesMissingDevicesAndUnusableBuffersNamingTheDevice)
{
    EXPECT_LT(backend.OpenDevice(Capture, "pulse:nosuch"), 0);
    EXPECT_EQ(backend.ErrorText(), "Capture device \"pulse:nosuch\": the sound server has no such source");
    EXPECT_LT(backend.OpenDevice(Playback, "hw:0,0"), 0);
    EXPECT_EQ(backend.ErrorText(), "Playback device \"hw:0,0\": is not a device of the sound server");
    EXPECT_LT(backend.Start(Playback), 0);
    int16_t block[BlockFrames * 2] = {};
    EXPECT_LT(backend.ReadBuffer(0, sizeof block, block), 0);

    ASSERT_EQ(backend.OpenDevice(Capture, "pulse:zoz_signal.monitor"), 0) << backend.ErrorText();
    EXPECT_LT(backend.Start(Capture), 0) << "no buffer yet";
    EXPECT_LT(backend.CreateBuffer(Capture, {{2, Rate, 8}, 16384, 8192}), 0);
    EXPECT_EQ(backend.ErrorText(),
              "Capture device \"pulse:zoz_signal.monitor\": only 16-bit samples are supported, not 8 (Invalid argument)");
    EXPECT_LT(backend.CreateBuffer(Capture, {{2, Rate, 16}, 8192, 8192}), 0);    // one block is no loop
    EXPECT_LT(backend.CreateBuffer(Capture, {{2, Rate, 16}, 16384, 8190}), 0);   // not whole frames
    EXPECT_LT(backend.CreateBuffer(Capture, {{2, Rate, 16}, 20480, 8192}), 0);   // not whole blocks

    ASSERT_EQ(backend.CreateBuffer(Capture, Blocks(2, 2)), 0);
    EXPECT_LT(backend.ReadBuffer(8192, 8194, block), 0);
    EXPECT_LT(backend.ReadBuffer(-2, 4, block), 0);
    EXPECT_LT(backend.ReadBuffer(0, 8192, std::span<int16_t>(block, 100)), 0);
    EXPECT_NE(backend.ErrorText().find("Capture device \"pulse:zoz_signal.monitor\""), std::string::npos);
    EXPECT_EQ(backend.ReadBuffer(8192, 8192, block), 0);
}

// HOME holds a client configuration naming a server socket that does not exist.
class NoServerHome
{
public:
    NoServerHome() : oldHome_(qgetenv("HOME"))
    {
        QDir(dir_.path()).mkpath(".config/pulse");
        QFile config(dir_.filePath(".config/pulse/client.conf"));
        written_ = config.open(QIODevice::WriteOnly) &&
                   config.write("autospawn = no\ndefault-server = unix:" + dir_.filePath("none/native").toUtf8() + "\n") > 0;
        qputenv("HOME", dir_.path().toLocal8Bit());
    }
    ~NoServerHome() { qputenv("HOME", oldHome_); }
    NoServerHome(const NoServerHome&) = delete;
    NoServerHome& operator=(const NoServerHome&) = delete;

    bool Written() const { return written_; }

private:
    QTemporaryDir dir_;
    QByteArray oldHome_;
    bool written_ = false;
};

TEST(PulseSoundBackend, WithoutAServerSaysSoAtOnce)
{
    const NoServerHome home;
    ASSERT_TRUE(home.Written());
    PulseSoundBackend backend;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(backend.ServerReachable());
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_LT(backend.OpenDevice(Playback, "default"), 0);
    EXPECT_EQ(backend.ErrorText().rfind("Playback device \"default\": the sound server cannot be reached (", 0), 0u)
        << backend.ErrorText();
    const std::vector<SoundDeviceInfo> devices = backend.Devices(Capture);
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices.front().Name, "default");
}

INSTANTIATE_TEST_SUITE_P(Servers, PulseSoundBackendOnServer, ::testing::Values(SoundServer::PulseAudio, SoundServer::PipeWire),
                         [](const auto& info) { return ::testing::PrintToString(info.param); });

} // namespace
