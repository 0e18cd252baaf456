#include "support/SoundSessionJudging.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

using namespace SoundSessionJudging;

namespace {

// The block that starts at or just after the time.
size_t BlockAt(double seconds)
{
    return static_cast<size_t>(std::ceil(seconds / BlockSeconds));
}

Hole HoleAt(double seconds, int blocks = 2)
{
    return {static_cast<double>(BlockAt(seconds)) * BlockSeconds, blocks};
}

// Sound from 1 s to 30 s of the recording, with those holes.
Heard Span(std::vector<Hole> holes = {})
{
    Heard heard;
    heard.Action = "On";
    heard.ActionSeconds = 0.9;
    heard.EndSeconds = 30;
    heard.Sound = true;
    heard.FirstBlock = BlockAt(1.0);
    heard.EndBlock = BlockAt(30.0);
    heard.Holes = std::move(holes);
    heard.SoundAtTheEnd = true;
    return heard;
}

OthersBreaks InputBroke(std::vector<double> at)
{
    return {std::move(at), {}, {}};
}

OthersBreaks ReferenceBroke(std::vector<double> at)
{
    return {{}, std::move(at), {}};
}

OthersBreaks ExplainedBroke(std::vector<double> at)
{
    return {{}, {}, std::move(at)};
}

// A break of the rig's signal comes through the program up to 0.4 s later, and the rig's
// recording may show it up to a block after the program's: the holes that follow it so closely
// are not the program's. One with the reference stream's break at its moment is the server's.
TEST(SoundSessionJudging, LeavesOutOnlyTheHolesAtTheRigsOwnBreaks)
{
    const std::vector<Hole> holes{HoleAt(5.0), HoleAt(10.0), HoleAt(15.0), HoleAt(20.0)};
    const auto kept = [&](const OthersBreaks& breaks) { return HolesNotOfTheRig(holes, breaks).size(); };
    EXPECT_EQ(kept({}), 4U);
    // 0.37 s and 0.05 s after the input broke, and 0.01 s before it.
    EXPECT_EQ(kept(InputBroke({4.67, 9.98, 15.03})), 1U);
    // 0.46 s after it, or more than a block before it.
    EXPECT_EQ(kept(InputBroke({4.57, 10.1})), 4U);
    // The reference stream broke at the same moment, give or take the recordings' alignment.
    EXPECT_EQ(kept(ReferenceBroke({4.9, 10.1})), 2U);
    EXPECT_EQ(kept(ReferenceBroke({4.7, 10.3})), 4U);
    // A break something else explains is no break of the rig's.
    EXPECT_EQ(kept(ExplainedBroke({5.0, 10.0})), 4U);
    // The witness named is the rig's last break before the hole.
    const auto witness = RigBreakBefore(HoleAt(10.0), InputBroke({9.2, 9.98, 10.5}));
    ASSERT_TRUE(witness);
    EXPECT_STREQ(witness->Stream, "the rig's signal");
    EXPECT_DOUBLE_EQ(witness->AtSeconds, 9.98);
}

// The kernel held the program before a hole: the hole is excused for as long as the stalls
// explain, over whole blocks with an edge of the hole in a block of its own, and no longer. A
// stall after the hole, or one too short to hold sound back, explains none of it.
TEST(SoundSessionJudging, ExcusesAHoleOnlyAsLongAsTheKernelHeldTheProgramBeforeIt)
{
    const Hole hole = HoleAt(5.0, 3);
    const auto stalled = [](std::vector<ToneBreakJudge::MachineStall> stalls) {
        OthersBreaks breaks;
        breaks.Machine = std::move(stalls);
        return breaks;
    };
    EXPECT_EQ(BlocksTheKernelExplains(hole, {}), 0);
    // 60 ms ending 0.2 s before it: two blocks and an edge.
    EXPECT_EQ(BlocksTheKernelExplains(hole, stalled({{hole.AtSeconds - 0.2, 0.06}})), 3);
    EXPECT_TRUE(HolesOfTheProgram({hole}, stalled({{hole.AtSeconds - 0.2, 0.06}})).empty());
    // 30 ms: a block and an edge, so the hole of three blocks is the program's.
    EXPECT_EQ(HolesOfTheProgram({hole}, stalled({{hole.AtSeconds - 0.2, 0.03}})).size(), 1U);
    // Two stalls before it add up.
    EXPECT_TRUE(HolesOfTheProgram({hole}, stalled({{hole.AtSeconds - 0.25, 0.03}, {hole.AtSeconds - 0.1, 0.03}})).empty());
    // Ended too early, began too late (0.2 s after the hole), too short.
    EXPECT_EQ(BlocksTheKernelExplains(hole, stalled({{hole.AtSeconds - 0.35, 0.2}})), 0);
    EXPECT_EQ(BlocksTheKernelExplains(hole, stalled({{hole.AtSeconds + 0.4, 0.2}})), 0);
    EXPECT_EQ(BlocksTheKernelExplains(hole, stalled({{hole.AtSeconds - 0.1, 0.005}})), 0);
    // A break of the rig's input excuses the hole after it, whatever the kernel saw.
    OthersBreaks inputBroke = InputBroke({hole.AtSeconds - 0.1});
    EXPECT_TRUE(HolesOfTheProgram({hole}, inputBroke).empty());
}

// A purity window of 40 blocks (1.7 s) between holes is judged unless it touches a hole or the
// blocks at a hole's edges, may carry a break of the rig's signal or of the reference stream,
// or holds a break of the played tone that something else explains.
TEST(SoundSessionJudging, JudgesTheWindowsBetweenHolesAwayFromOthersBreaks)
{
    const size_t first = BlockAt(10.0);
    const double from = static_cast<double>(first) * BlockSeconds;
    const double to = from + PurityWindowBlocks * BlockSeconds;
    const auto judged = [&](std::vector<Hole> holes, OthersBreaks breaks) {
        return JudgedBetweenHoles(Span(std::move(holes)), first, breaks);
    };
    EXPECT_TRUE(judged({}, {}));
    EXPECT_FALSE(judged({HoleAt(from + 0.5)}, {}));
    // A hole in the block just after the window, or one that ends where it starts.
    EXPECT_FALSE(judged({{to, 2}}, {}));
    EXPECT_FALSE(judged({{from - 3 * BlockSeconds, 3}}, {}));
    EXPECT_TRUE(judged({{from - 4 * BlockSeconds, 3}, {to + BlockSeconds, 2}}, {}));
    // A hole that something else explains keeps the window off it all the same.
    Heard excused = Span();
    excused.ExcusedHoles = {{from - 2 * BlockSeconds, 3}};
    EXPECT_FALSE(JudgedBetweenHoles(excused, first, {}));

    // The input broke less than 0.4 s before the window, or in it.
    EXPECT_FALSE(judged({}, InputBroke({from - 0.35})));
    EXPECT_FALSE(judged({}, InputBroke({to - 0.1})));
    EXPECT_TRUE(judged({}, InputBroke({from - 0.45})));
    EXPECT_TRUE(judged({}, InputBroke({to + 0.1})));
    // The reference stream broke in the window, or at its edges.
    EXPECT_FALSE(judged({}, ReferenceBroke({from - 0.1})));
    EXPECT_FALSE(judged({}, ReferenceBroke({to + 0.1})));
    EXPECT_TRUE(judged({}, ReferenceBroke({from - 0.2, to + 0.2})));
    // The played tone broke in it where something else explains, or at its edges.
    EXPECT_FALSE(judged({}, ExplainedBroke({from + 1.0})));
    EXPECT_FALSE(judged({}, ExplainedBroke({to + 0.03})));
    EXPECT_TRUE(judged({}, ExplainedBroke({from - 0.1, to + 0.1})));
}

// The tone's breaks of a span are judged from after its onset (two blocks) to its end; those of
// the first-sound sessions from the new start's sound, after the sound before the Off and the
// hole that ends it.
TEST(SoundSessionJudging, TakesTheBreaksOfASpanFromAfterItsOnset)
{
    const Heard span = Span();
    const double onset = static_cast<double>(span.FirstBlock) * BlockSeconds;
    const std::vector<double> breaks{0.5, onset + 0.05, onset + 0.1, 12.0, 29.9, 30.5};
    EXPECT_EQ(BreaksAfterTheOnset(breaks, span), (std::vector<double>{onset + 0.1, 12.0, 29.9}));

    const Heard afterTheOldSound = FromTheNewSound(Span({HoleAt(1.1), HoleAt(1.3, 3)}), 1.5);
    EXPECT_TRUE(afterTheOldSound.Holes.empty());
    EXPECT_EQ(afterTheOldSound.FirstBlock, BlockAt(1.3) + 3);
    EXPECT_EQ(afterTheOldSound.EndBlock, span.EndBlock);
    EXPECT_EQ(BreaksAfterTheOnset({1.35, 1.5, 2.0}, afterTheOldSound), (std::vector<double>{2.0}));
    EXPECT_EQ(FromTheNewSound(span, 1.5).FirstBlock, span.FirstBlock);
    // A hole once the new sound has begun leaves the breaks after the new sound's start judged.
    const Heard withALaterHole = FromTheNewSound(Span({HoleAt(1.1), HoleAt(12.0)}), 1.5);
    EXPECT_EQ(withALaterHole.FirstBlock, BlockAt(1.1) + 2);
    ASSERT_EQ(withALaterHole.Holes.size(), 1U);
    EXPECT_EQ(BreaksAfterTheOnset({1.5, 12.0, 14.0}, withALaterHole), (std::vector<double>{1.5, 12.0, 14.0}));
}

// The side-by-side comparison counts a hole as every run of quiet blocks, from the first block
// judged, and gives each processor hold the hole that began during it or soon after, before the
// next hold: a hole is not counted for two holds, nor one long after a hold for it.
TEST(SoundSessionJudging, CountsTheHolesAndTheHoldsAHoleFollowed)
{
    const double loud = 5000, quiet = SilentRms - 0.5;
    const std::vector<double> levels{quiet, loud, quiet, quiet, loud, SilentRms, quiet, loud, loud, quiet};
    const std::vector<Hole> holes = SilentRuns(levels, 0, levels.size());
    ASSERT_EQ(holes.size(), 4U);
    EXPECT_EQ(holes[1].AtSeconds, 2 * BlockSeconds);
    EXPECT_EQ(holes[1].Blocks, 2);
    EXPECT_EQ(holes[2].AtSeconds, 6 * BlockSeconds);
    EXPECT_EQ(holes[3].Blocks, 1);
    // Judged from a quiet block, the hole starts there; the end is left out.
    const std::vector<Hole> fromThree = SilentRuns(levels, 3, 9);
    ASSERT_EQ(fromThree.size(), 2U);
    EXPECT_EQ(fromThree[0].AtSeconds, 3 * BlockSeconds);
    EXPECT_EQ(fromThree[0].Blocks, 1);
    EXPECT_EQ(SilentRuns(levels, 0, 100).size(), 4U);   // an end past the recording is its end

    const std::vector<Hole> heard{HoleAt(1.05), HoleAt(2.5), HoleAt(2.7), HoleAt(6.0)};
    const std::vector<Hold> holds{{1.0, 1.1}, {2.0, 2.08}, {3.0, 3.07}, {3.5, 3.6}, {5.0, 5.1}};
    EXPECT_EQ(HoldsFollowedByAHole(holds, heard, 0.5), (std::vector<bool>{true, true, false, false, false}));
    EXPECT_EQ(HoldsFollowedByAHole(holds, heard, 0.3), (std::vector<bool>{true, false, false, false, false}));
    EXPECT_EQ(HoldsFollowedByAHole({{5.0, 5.1}}, heard, 1.0), (std::vector<bool>{true}));
}

// Under processor holds the program may leave twice the plain client's holes and three more, and
// as many silent blocks: one silence that lasts for more than a minute of a two-minute run (seen)
// is no ride through, though it is one hole.
TEST(SoundSessionJudging, ARunLeftSilentIsNoRideThroughHolds)
{
    EXPECT_TRUE(RodeThroughHolds({5, 3.0}, {1, 0.5}));
    EXPECT_FALSE(RodeThroughHolds({6, 3.0}, {1, 0.5}));
    EXPECT_TRUE(RodeThroughHolds({11, 25.97}, {12, 19.98}));
    EXPECT_FALSE(RodeThroughHolds({1, 841.05}, {1, 0.50}));
    EXPECT_FALSE(RodeThroughHolds({2, 4.01}, {0, 0.0}));
}

// A tone at that frequency, with the second one the program plays beside it where asked for,
// for that long; then each hole (from, seconds) put in as exact zeros, and a slip: samples
// dropped there, as a sound path that loses some does.
struct Gap
{
    double AtSeconds = 0;
    double Seconds = 0;
};
std::vector<int16_t> Tone(double hz, double seconds, bool withTheSecond = false, std::vector<Gap> holes = {},
                          Gap slip = {})
{
    std::vector<int16_t> samples;
    const auto count = static_cast<size_t>(seconds * SampleRate);
    const double ratio = hz / PlayedToneHz;
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / SampleRate;
        double value = 8000 * std::cos(2 * std::numbers::pi * hz * t);
        if (withTheSecond)
            value += 8000 * std::cos(2 * std::numbers::pi * PlayedSecondToneHz * ratio * t);
        samples.push_back(static_cast<int16_t>(std::lround(value)));
    }
    for (const Gap& hole : holes)
        std::fill_n(samples.begin() + static_cast<long>(hole.AtSeconds * SampleRate),
                    static_cast<long>(hole.Seconds * SampleRate), int16_t{0});
    const auto slipStart = samples.begin() + static_cast<long>(slip.AtSeconds * SampleRate);
    samples.erase(slipStart, slipStart + static_cast<long>(slip.Seconds * SampleRate));
    return samples;
}

double PitchOf(const std::vector<int16_t>& samples)
{
    return TonePitchHz(samples, 0, samples.size() / BlockSamples, PlayedToneHz);
}

// The pitch of a calm minute is read from the turn of the tone's phase, window by window, to a
// few parts in a hundred thousand whatever holes or slips the sound had, and with the program's
// second tone beside it: so a tone 0.13 % low (as the program played after the holds) is off the
// plain client's pitch, one 0.04 % off is on it, and a silent minute has none.
TEST(SoundSessionJudging, ReadsAPitchThroughHolesAndSlipsAndJudgesItBesideThePlainClients)
{
    constexpr double Precision = 3e-5;   // of the pitch
    const double plain = PitchOf(Tone(PlayedToneHz, 20));
    EXPECT_NEAR(plain, PlayedToneHz, 1e-6 * PlayedToneHz);
    const double low = PlayedToneHz * (1 - 0.0013);
    const double program = PitchOf(Tone(low, 20, true, {{5.0, 1.0}, {12.02, 0.002}}, {15.3, 0.0061}));
    EXPECT_NEAR(program, low, Precision * low);
    EXPECT_FALSE(OnPitch(program, plain));
    // A tone 1 % high, within the reach of the windows.
    const double high = PlayedToneHz * 1.01;
    EXPECT_NEAR(PitchOf(Tone(high, 5, true)), high, Precision * high);
    EXPECT_TRUE(OnPitch(PlayedToneHz * (1 + 0.0004), plain));
    EXPECT_TRUE(OnPitch(PlayedToneHz * (1 - 0.0004), plain));
    EXPECT_FALSE(OnPitch(PlayedToneHz * (1 - 0.0006), plain));
    // Silence has no pitch, and is on no pitch.
    EXPECT_EQ(PitchOf(std::vector<int16_t>(5 * SampleRate, 0)), 0);
    EXPECT_FALSE(OnPitch(0, plain));
    EXPECT_FALSE(OnPitch(plain, 0));
}

// A program that ended during a load measured nothing there: the silence it left is not its
// sound (killed 32 s into a 45 s run, it showed as 571.29 silent blocks a minute). Under holds
// the program that lived through them passes where it rode through them as the plain client did
// and, in the calm minute after, left at most one hole more than the plain client and played at
// its pitch; under a build where it left at most twice its silent blocks a minute.
TEST(SoundSessionJudging, JudgesALoadOnlyWhereTheProgramLivedThroughItAndWantsItsPitchAfterTheHolds)
{
    const Calm plainCalm{1, 1000.0};
    const Compared rodeThrough{true, {2, 1.0}, {3, 1.5}, {2, 1000.3}, plainCalm};
    EXPECT_EQ(Judge(Load::Holds, rodeThrough), Verdict::Pass);
    EXPECT_EQ(Judge(Load::Build, rodeThrough), Verdict::Pass);
    EXPECT_EQ(Judge(Load::None, rodeThrough), Verdict::NotJudged);

    Compared killed{false, {1, 571.29}, {2, 1.0}, {1, 0.0}, plainCalm};
    for (const Load load : {Load::Holds, Load::Build, Load::None})
        EXPECT_EQ(Judge(load, killed), Verdict::NotMeasured);
    killed.ProgramRanToTheEnd = true;   // the same figures from a program that lived are a fault
    EXPECT_EQ(Judge(Load::Holds, killed), Verdict::Fail);
    EXPECT_EQ(Judge(Load::Build, killed), Verdict::Fail);

    Compared after = rodeThrough;
    after.ProgramCalm = {3, 1000.0};   // two holes more than the plain client
    EXPECT_EQ(Judge(Load::Holds, after), Verdict::Fail);
    after.ProgramCalm = {2, 1000.0 * (1 - 0.0013)};
    EXPECT_EQ(Judge(Load::Holds, after), Verdict::Fail);
    after.Program = {10, 1.0};   // more holes under the holds than twice the plain client's and three
    after.ProgramCalm = plainCalm;
    EXPECT_EQ(Judge(Load::Holds, after), Verdict::Fail);

    EXPECT_EQ(Describe(ProcessEnding{ProcessEnding::Way::Signalled, SIGKILL}), "signal 9 (Killed)");
    EXPECT_EQ(Describe(ProcessEnding{ProcessEnding::Way::Exited, 1}), "exit status 1");
}

} // namespace
