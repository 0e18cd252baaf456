#include "audio/QELVODX8.h"

#include "core/frmLog.h"

#include <string>

// Where the sound went silent: the runs of exact zeros at each stage of the sound path while the
// sound runs, and the samples of the receive chain's output that were not a number.
namespace {

std::string ZeroRunLine(const char* routine, const char* stage, ZeroRunWatch::Edge edge, int64_t milliseconds)
{
    const std::string head = std::string("QELVODX8.") + routine + ":Exact zeros at " + stage;
    const std::string length = std::to_string(milliseconds) + " ms";
    switch (edge) {
    case ZeroRunWatch::Edge::Started:
        return head + " for " + length;
    case ZeroRunWatch::Edge::Ended:
        return head + " ended after " + length;
    case ZeroRunWatch::Edge::Stopped:
        break;
    }
    return head + " for " + length + ", until the sound stopped";
}

} // namespace

// A fresh run of the sound; the playback device is stopped.
void QELVODX8::ResetSilenceWatch()
{
    const int64_t capturedPerSecond = int64_t{fSampling_} * noChannelsIn_;
    const int64_t playedPerSecond = int64_t{fSampling_} * noChannelsOut_;
    captureZeros_.Reset(capturedPerSecond);
    outputZeros_.Reset(playedPerSecond);
    pushedZeros_.Reset(playedPerSecond);
    bridge_.GivenZeros().Reset(playedPerSecond);
    zeroedNaNs_ = 0;
}

// The stages in the order the sound passes them, as the trace names them.
std::array<std::pair<ZeroRunWatch*, const char*>, 4> QELVODX8::SilenceStages()
{
    return {{{&captureZeros_, "the capture"},
             {&outputZeros_, "the receive chain's output"},
             {&pushedZeros_, "the pushes into the playback bridge"},
             {&bridge_.GivenZeros(), "the playback device's side"}}};
}

void QELVODX8::TraceZeroRuns()
{
    if (!inAction_)
        return;
    for (const auto& [watch, name] : SilenceStages()) {
        const char* stage = name;
        watch->Report([stage](ZeroRunWatch::Edge edge, int64_t milliseconds) {
            AddLog(ZeroRunLine("EventHandler", stage, edge, milliseconds));
        });
    }
}

void QELVODX8::CountZeroedNaNs(int64_t samples)
{
    if (samples <= 0 || !inAction_)
        return;
    if (zeroedNaNs_ == 0)
        AddLog("QELVODX8.Output:The receive chain's output held " + std::to_string(samples) +
               " samples that were not a number, played as 0 (the rest are counted until the sound stops)");
    zeroedNaNs_ += samples;
}

// The sound has stopped: a run of zeros still going ends with it, and the count of samples that
// were not a number is told.
void QELVODX8::TraceEndOfRun(const char* routine)
{
    for (const auto& [watch, name] : SilenceStages()) {
        const char* stage = name;
        watch->ReportAtStop([routine, stage](ZeroRunWatch::Edge edge, int64_t milliseconds) {
            AddLog(ZeroRunLine(routine, stage, edge, milliseconds));
        });
    }
    if (zeroedNaNs_ > 0)
        AddLog(std::string("QELVODX8.") + routine + ":" + std::to_string(zeroedNaNs_) +
               " samples of the receive chain's output were not a number in this run of the sound, played as 0");
    zeroedNaNs_ = 0;
}
