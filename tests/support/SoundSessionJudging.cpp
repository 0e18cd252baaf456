/*
 * Judges a recording of the program's sound against the breaks of the rig's own streams, a plain
 * player's run and the kernel's holds. Holes, silent runs of blocks, are dropped when the kernel's
 * holds, the rig's signal or the reference stream account for them, and what is left is counted
 * against a plain run. Pitch is taken from how a tone's phase turns between windows. Judge turns
 * the compared counts into a verdict for each load, and the Describe overloads word verdicts and
 * process endings.
 */
#include "support/SoundSessionJudging.h"

#include <algorithm>
#include <complex>
#include <cstring>
#include <iterator>
#include <numbers>
#include <optional>

namespace SoundSessionJudging {

namespace {

// Both ends are open: a break exactly at fromSeconds or toSeconds is not within.
bool AnyWithin(const std::vector<double>& breaks, double fromSeconds, double toSeconds)
{
    return std::any_of(breaks.begin(), breaks.end(), [&](double at) { return fromSeconds < at && at < toSeconds; });
}

// The last break within (fromSeconds, toSeconds), if any.
std::optional<double> LastWithin(const std::vector<double>& breaks, double fromSeconds, double toSeconds)
{
    // The last in the vector's order, not the latest by value.
    std::optional<double> last;
    for (const double at : breaks)
        if (fromSeconds < at && at < toSeconds)
            last = at;
    return last;
}

} // namespace

// The rig's signal broke where its sink's monitor was recorded, up to a block before the
// program's recording shows it.
bool NearAnInputBreak(const OthersBreaks& breaks, double fromSeconds, double toSeconds)
{
    // The window is widened by InputBreakReachSeconds before and a block after.
    return AnyWithin(breaks.Input, fromSeconds - InputBreakReachSeconds, toSeconds + BlockSeconds);
}

bool NearAReferenceBreak(const OthersBreaks& breaks, double fromSeconds, double toSeconds)
{
    return AnyWithin(breaks.Reference, fromSeconds - ToneBreakJudge::SameMomentSeconds,
                     toSeconds + ToneBreakJudge::SameMomentSeconds);
}

bool HoldsAnExplainedBreak(const OthersBreaks& breaks, double fromSeconds, double toSeconds)
{
    return AnyWithin(breaks.Explained, fromSeconds - BlockSeconds, toSeconds + BlockSeconds);
}

// The rig's signal is tried first, so where both streams broke near the hole, it is named.
std::optional<RigBreak> RigBreakBefore(const Hole& hole, const OthersBreaks& breaks)
{
    if (const auto input = LastWithin(breaks.Input, hole.AtSeconds - InputBreakReachSeconds, hole.AtSeconds + BlockSeconds))
        return RigBreak{"the rig's signal", *input};
    if (const auto reference = LastWithin(breaks.Reference, hole.AtSeconds - ToneBreakJudge::SameMomentSeconds,
                                          hole.AtSeconds + ToneBreakJudge::SameMomentSeconds))
        return RigBreak{"the reference stream", *reference};
    return std::nullopt;
}

std::vector<Hole> HolesNotOfTheRig(const std::vector<Hole>& holes, const OthersBreaks& breaks)
{
    std::vector<Hole> kept;
    std::copy_if(holes.begin(), holes.end(), std::back_inserter(kept),
                 [&](const Hole& hole) { return !RigBreakBefore(hole, breaks); });
    return kept;
}

int BlocksTheKernelExplains(const Hole& hole, const OthersBreaks& breaks)
{
    // Any hold gets one block more than it covers: a hold of 1.5 blocks' length gives ceil(1.5) +
    // 1 = 3 blocks, so a hole must be longer than that to stay the program's. No hold explains
    // nothing.
    const double held = ToneBreakJudge::HeldBefore(breaks.Machine, hole.AtSeconds, hole.AtSeconds);
    return held > 0 ? static_cast<int>(std::ceil(held / BlockSeconds)) + 1 : 0;
}

std::vector<Hole> HolesOfTheProgram(const std::vector<Hole>& holes, const OthersBreaks& breaks)
{
    std::vector<Hole> kept;
    std::copy_if(holes.begin(), holes.end(), std::back_inserter(kept),
                 [&](const Hole& hole) { return hole.Blocks > BlocksTheKernelExplains(hole, breaks); });
    // The kernel's share is tried first, then the rig's streams.
    return HolesNotOfTheRig(kept, breaks);
}

bool JudgedBetweenHoles(const Heard& heard, size_t first, const OthersBreaks& breaks)
{
    const auto touches = [&](const Hole& hole) {
        // A hole's start is rounded to the nearest block; the test is inclusive at both ends, so a
        // hole of 5 blocks from block 5 still touches a window starting at block 10. Both sides
        // are written as sums so that no size_t goes below zero.
        const auto start = static_cast<size_t>(std::lround(hole.AtSeconds / BlockSeconds));
        return first <= start + static_cast<size_t>(hole.Blocks) && start <= first + PurityWindowBlocks;
    };
    const bool touchesAHole = std::any_of(heard.Holes.begin(), heard.Holes.end(), touches) ||
                              std::any_of(heard.ExcusedHoles.begin(), heard.ExcusedHoles.end(), touches);
    // A window without holes is still unjudged where a rig or explained break falls near it.
    const double from = static_cast<double>(first) * BlockSeconds;
    const double to = from + PurityWindowBlocks * BlockSeconds;
    return !touchesAHole && !NearAnInputBreak(breaks, from, to) && !NearAReferenceBreak(breaks, from, to) &&
           !HoldsAnExplainedBreak(breaks, from, to);
}

std::vector<double> BreaksAfterTheOnset(const std::vector<double>& toneBreaks, const Heard& heard)
{
    // The first OnsetBlocks after sound is first heard are not looked at; the range is half-open.
    const double from = static_cast<double>(heard.FirstBlock + OnsetBlocks) * BlockSeconds;
    const double to = static_cast<double>(heard.EndBlock) * BlockSeconds;
    std::vector<double> breaks;
    std::copy_if(toneBreaks.begin(), toneBreaks.end(), std::back_inserter(breaks),
                 [&](double at) { return from <= at && at < to; });
    return breaks;
}

Heard FromTheNewSound(const Heard& heard, double settledSeconds)
{
    // Excused holes are carried over unchanged; only Holes is rebuilt.
    Heard after = heard;
    after.Holes.clear();
    for (const Hole& hole : heard.Holes) {
        // A hole that has ended by settledSeconds moves the start past itself and drops the holes
        // gathered before it, so the last such hole in order sets FirstBlock. With a settled time
        // of 3 s, a hole at 1 s of 2 blocks moves FirstBlock to 2 blocks after 1 s, and a hole at
        // 5 s is kept.
        if (hole.AtSeconds + hole.Blocks * BlockSeconds <= settledSeconds) {
            after.FirstBlock = static_cast<size_t>(std::lround(hole.AtSeconds / BlockSeconds)) + static_cast<size_t>(hole.Blocks);
            after.Holes.clear();
        } else {
            after.Holes.push_back(hole);
        }
    }
    return after;
}

std::vector<Hole> SilentRuns(const std::vector<double>& levels, size_t first, size_t end)
{
    std::vector<Hole> holes;
    // An end beyond the levels is clipped, so no block past them is read.
    end = std::min(end, levels.size());
    for (size_t k = first; k < end; ++k) {
        if (levels[k] >= SilentRms)
            continue;
        // A run always opens at first, even where the block before it was silent too.
        if (k == first || levels[k - 1] >= SilentRms)
            holes.push_back({static_cast<double>(k) * BlockSeconds, 0});
        ++holes.back().Blocks;
    }
    return holes;
}

std::vector<bool> HoldsFollowedByAHole(const std::vector<Hold>& holds, const std::vector<Hole>& holes,
                                       double reachSeconds)
{
    std::vector<bool> followed;
    for (size_t i = 0; i < holds.size(); ++i) {
        const double from = holds[i].StartSeconds;
        double to = holds[i].EndSeconds + reachSeconds;
        if (i + 1 < holds.size())
            to = std::min(to, holds[i + 1].StartSeconds);
        followed.push_back(std::any_of(holes.begin(), holes.end(), [&](const Hole& hole) {
            return from <= hole.AtSeconds && hole.AtSeconds < to;
        }));
    }
    return followed;
}

bool RodeThroughHolds(const Played& program, const Played& plain)
{
    constexpr size_t SpareHoles = 3;
    constexpr double SpareSilentBlocksAMinute = 3;
    // The program may have twice the plain run's holes and three more: with 4 plain holes, up to
    // 11 pass.
    return program.Holes <= 2 * plain.Holes + SpareHoles &&
           program.SilentBlocksAMinute <= 2 * plain.SilentBlocksAMinute + SpareSilentBlocksAMinute;
}

namespace {

// The tone's phasor at that frequency in the window from the sample start on, through a Hann
// window, its phase counted from the recording's first sample so that windows' phases compare;
// none where the window is silent.
std::optional<std::complex<double>> PhasorAt(const std::vector<int16_t>& samples, size_t start, double hz)
{
    const double radiansPerSample = 2 * std::numbers::pi * hz / SampleRate;
    std::complex<double> sum;
    double power = 0;
    for (size_t n = 0; n < PitchWindowSamples; ++n) {
        const double sample = samples[start + n];
        // The window's phase uses n + 0.5, so both ends taper equally.
        const double hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * (static_cast<double>(n) + 0.5) / PitchWindowSamples);
        // The phase is counted from the absolute sample index start + n, so phasors of different
        // windows share one reference.
        sum += hann * sample * std::polar(1.0, -radiansPerSample * static_cast<double>(start + n));
        power += sample * sample;
    }
    // Silence is judged on the unwindowed samples' RMS.
    if (std::sqrt(power / PitchWindowSamples) < SilentRms)
        return std::nullopt;
    return sum;
}

} // namespace

double TonePitchHz(const std::vector<int16_t>& samples, size_t first, size_t end, double approximateHz)
{
    const size_t endSample = std::min(end * BlockSamples, samples.size());
    double turns = 0;   // radians
    size_t steps = 0;
    std::optional<std::complex<double>> previous;
    // Only whole windows are used; a window past the samples' end is never read.
    for (size_t start = first * BlockSamples; start + PitchWindowSamples <= endSample; start += PitchWindowSamples) {
        const std::optional<std::complex<double>> phasor = PhasorAt(samples, start, approximateHz);
        if (phasor && previous) {
            // The angle between successive phasors is the phase advance over one window, within
            // plus or minus half a turn, so only offsets under half a cycle per window are told
            // apart.
            turns += std::arg(*phasor * std::conj(*previous));
            ++steps;
        }
        // A silent window clears previous, so the step into and out of it is not counted.
        previous = phasor;
    }
    if (steps == 0)
        return 0;
    const double stepSeconds = static_cast<double>(PitchWindowSamples) / SampleRate;
    // The mean advance turned into hertz: an advance of 0.1 rad a step with windows 20 ms long is
    // 0.1 / (2π · 0.02), about 0.8 Hz above approximateHz. Without any step the pitch is 0,
    // unmeasured.
    return approximateHz + turns / (2 * std::numbers::pi * static_cast<double>(steps) * stepSeconds);
}

bool OnPitch(double programHz, double plainHz)
{
    // A plain pitch of 0, unmeasured, is never matched.
    return plainHz > 0 && std::abs(programHz / plainHz - 1) <= PitchTolerance;
}

Verdict Judge(Load load, const Compared& compared)
{
    // A program that did not run to the end is not measured under any load.
    if (!compared.ProgramRanToTheEnd)
        return Verdict::NotMeasured;
    const auto passed = [](bool pass) { return pass ? Verdict::Pass : Verdict::Fail; };
    switch (load) {
    case Load::Holds:
        return passed(RodeThroughHolds(compared.Program, compared.Plain) &&
                      compared.ProgramCalm.Holes <= compared.PlainCalm.Holes + 1 &&
                      OnPitch(compared.ProgramCalm.PitchHz, compared.PlainCalm.PitchHz));
    case Load::Build:
        // No spare here: where the plain run had no silent blocks, the program may have none.
        return passed(compared.Program.SilentBlocksAMinute <= 2 * compared.Plain.SilentBlocksAMinute);
    case Load::None:
        break;
    }
    return Verdict::NotJudged;
}

const char* Describe(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Pass:
        return "pass";
    case Verdict::Fail:
        // Upper case so a failure stands out in the report.
        return "FAIL";
    case Verdict::NotMeasured:
        return "not measured";
    case Verdict::NotJudged:
        break;
    }
    return "-";
}

std::string Describe(const ProcessEnding& ending)
{
    switch (ending.How) {
    case ProcessEnding::Way::Exited:
        return "exit status " + std::to_string(ending.Code);
    case ProcessEnding::Way::Signalled:
        // strsignal gives the system's name of the signal.
        return "signal " + std::to_string(ending.Code) + " (" + strsignal(ending.Code) + ")";
    case ProcessEnding::Way::KilledAfterTheWait:
        return "killed after the wait for its close";
    case ProcessEnding::Way::Running:
        break;
    }
    return "still running";
}

} // namespace SoundSessionJudging
