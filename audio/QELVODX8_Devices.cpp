/*
 * Opens, buffers, starts, stops and lets go of the engine's two sound devices, and passes each
 * failure to the recovery or the user. PrepareDevices opens playback, then capture, by name, sizes
 * both buffers from the format and block settings, and sets one notification per block.
 * StartDevices prepares when needed, clears the staging ring and the watches, and starts only the
 * capture. Prepare, release, start and stop each bump epoch_, and every loop that lets events run
 * checks it, so that a nested call that changed the state ends the outer routine. DropDevices and
 * Reopen skip those waits, because the devices they handle have already broken.
 */
#include "audio/QELVODX8.h"

#include "core/BusyGuard.h"
#include "core/DoEvents.h"
#include "core/Numeric.h"
#include "core/frmLog.h"
#include "platform/MessageBoxes.h"

#include <cerrno>
#include <limits>
#include <utility>

// The devices' life: opened and given their buffers and notifications, started, stopped and
// let go of, and a failure told to the recovery or the user.
namespace {

constexpr const char* StartFailureText = "Unable to start the sound devices. Check the sound card and the sound server.";

// What to do about a device that does not open: choose another, unless the machine has
// nothing to play on, where the lists offer no other device either.
std::string FailureAdvice(SoundBackend& backend)
{
    const SoundSystemFound found = backend.FoundSoundSystem();
    // With a server or a card present, another device may work, so the hint to choose one follows
    // after a space; with neither, the message says that the receiver cannot play.
    if (found.ServerAnswers || found.CardPresent) {
        // Appended rather than prepended: GCC 12's optimiser warns falsely (-Wrestrict) of the insert.
        std::string advice = " ";
        return advice.append(QELVODX8::DeviceChoiceHint());
    }
    return "\nNo sound server answers (PulseAudio or PipeWire) and no sound card is present. Start the desktop's "
           "sound server, or connect a sound card; on a machine with neither, the receiver cannot play.";
}

} // namespace

void QELVODX8::PrepareDevices()
{
    // OpenDevices lets events run, so BusyGuard holds preparing_ meanwhile and a nested prepare
    // returns here at once.
    if (prepared_ || preparing_)
        return;
    BusyGuard guard(preparing_);
    if (!OpenDevices())
        return;
    CreateNotifications();
    prepared_ = true;
    ++epoch_;
}

bool QELVODX8::OpenDevices()
{
    lastErr_ = 0;
    // The lists are read afresh, so each named device resolves to the index it has now.
    RefreshDevices();
    if (!OpenDevice(SoundDirection::Playback, playChoice_))
        return false;
    DoEvents();
    if (!OpenDevice(SoundDirection::Capture, capChoice_))
        return false;
    DoEvents();
    return CreateBuffers();
}

bool QELVODX8::OpenDevice(SoundDirection direction, SoundDeviceChoice& choice)
{
    // A chosen device that went away while the sound ran is missing from the list while
    // "default" stands in for it.
    std::string name, why;
    // Resolve fails for a named device that is not listed; this is reported as -ENODEV unless the
    // recovery is standing in for this direction.
    if (!choice.Resolve(name, why) && !recovery_.StandsIn(direction)) {
        ReportOpenFailure(-ENODEV, why);
        return false;
    }
    // The recovery decides what is actually opened, given the resolved name.
    if (const int32_t error = backend_.OpenDevice(direction, recovery_.DeviceToOpen(direction, name)); error != 0) {
        ReportOpenFailure(error, backend_.ErrorText());
        return false;
    }
    return true;
}

bool QELVODX8::CreateBuffers()
{
    // With int64 products the sizes cannot overflow before the check below. For example, with 16
    // bits, 2 channels and 1024 samples per event, each block is 4096 bytes; the capture buffer is
    // 2 × 4096 = 8192 bytes and the playback buffer is 2 × 2 × 4096 = 16384 bytes.
    const int64_t captureAlign = int64_t{bitsPerSample_} * noChannelsIn_ / 8;
    const int64_t playbackAlign = int64_t{bitsPerSample_} / 8 * noChannelsOut_;
    const int64_t captureBlock = samplesPerEvent_ * captureAlign;
    const int64_t playbackBlock = samplesPerEvent_ * playbackAlign;
    const int64_t captureBuffer = noBlocksInBuffer_ * captureBlock;
    const int64_t playbackBuffer = int64_t{noBlocksInBuffer_} * inp2OutpBufferRatio_ * playbackBlock;
    constexpr int64_t largest = std::numeric_limits<int32_t>::max();
    // The default samplesPerEvent_ of 0 gives a block of 0 bytes, which is rejected here.
    if (captureBlock <= 0 || playbackBlock <= 0 || captureBuffer > largest || playbackBuffer > largest) {
        ReportOpenFailure(-EINVAL, "The sound format (" + std::to_string(bitsPerSample_) + " bits, " +
                                       std::to_string(noChannelsIn_) + " channels in, " + std::to_string(noChannelsOut_) +
                                       " out) cannot be used.");
        return false;
    }
    // With fewer than two playback blocks playback would never start.
    if (StartDelay() < 1) {
        ReportOpenFailure(-EINVAL, "The playback buffer needs at least 2 blocks, not " +
                                       std::to_string(StartDelay() + 1) + ".");
        return false;
    }
    captureBlockBytes_ = static_cast<int32_t>(captureBlock);
    playbackBlockBytes_ = static_cast<int32_t>(playbackBlock);
    captureBufferBytes_ = static_cast<int32_t>(captureBuffer);
    playbackBufferBytes_ = static_cast<int32_t>(playbackBuffer);

    const SoundBufferDesc playback{{noChannelsOut_, fSampling_, bitsPerSample_}, playbackBufferBytes_, playbackBlockBytes_};
    const SoundBufferDesc capture{{noChannelsIn_, fSampling_, bitsPerSample_}, captureBufferBytes_, captureBlockBytes_};
    // The playback buffer is made before the capture buffer, and events run after each one.
    for (const auto& [direction, desc] : {std::pair{SoundDirection::Playback, playback}, std::pair{SoundDirection::Capture, capture}}) {
        if (const int32_t error = backend_.CreateBuffer(direction, desc); error != 0) {
            ReportOpenFailure(error, backend_.ErrorText());
            return false;
        }
        DoEvents();
    }
    // The playback device pulls its samples from the bridge, which FeedPlayback fills.
    bridge_.Configure(noChannelsOut_, samplesPerEvent_, fSampling_);
    backend_.SetPlaybackSource(&bridge_);
    return true;
}

void QELVODX8::CreateNotifications()
{
    FillNotifications(SoundDirection::Capture, captureNotify_, captureBufferBytes_, captureBlockBytes_);
    FillNotifications(SoundDirection::Playback, playbackNotify_, playbackBufferBytes_, playbackBlockBytes_);
}

// One event at the last byte of every block.
void QELVODX8::FillNotifications(SoundDirection direction, std::vector<PositionNotify>& table, int32_t bufferBytes,
                                 int32_t blockBytes)
{
    // Each buffer is an exact number of blocks; for example, 16384 / 4096 gives 4 playback entries
    // at offsets 4095, 8191, 12287 and 16383. CapturePath reads from offset - blockBytes + 1,
    // which is the start of that block.
    const int32_t blocks = Numeric::CLng(static_cast<double>(bufferBytes) / blockBytes);
    table.assign(static_cast<size_t>(blocks), PositionNotify{});
    for (int32_t k = 0; k < blocks; ++k)
        table[static_cast<size_t>(k)] = {(k + 1) * blockBytes - 1, backend_.CreateEvent(&relay_)};
    backend_.SetNotificationPositions(direction, table);
}

void QELVODX8::ReportOpenFailure(int32_t error, const std::string& why)
{
    // Both devices are closed even when one of them opened, so a failed prepare leaves nothing
    // open and prepared_ false.
    CloseDevices();
    ShowSoundFailure("QELVODX8.OpenDevices", error, why);
}

void QELVODX8::ShowSoundFailure(const char* routine, int32_t error, const std::string& why)
{
    lastErr_ = error;
    // When the recovery takes the failure over, nothing is logged or shown here.
    if (recovery_.TakeOver(routine, error, why))
        return;
    AddLog(std::string(routine) + ":Code=" + std::to_string(error) + " Description=" + why);
    MessageBoxes::MsgBox(std::string(StartFailureText) + "\n" + why + FailureAdvice(backend_), MessageBoxes::vbOKOnly);
}

void QELVODX8::CloseDevices()
{
    backend_.CloseDevice(SoundDirection::Capture);
    backend_.CloseDevice(SoundDirection::Playback);
}

void QELVODX8::StartSound()
{
    // Reopen bypasses this, so the recovery can tell its own restarts from the user's.
    recovery_.UserStarts();
    StartDevices();
}

void QELVODX8::StopSound()
{
    recovery_.UserStops();
    StopDevices();
}

void QELVODX8::Reopen()
{
    DropDevices();
    StartDevices();
}

void QELVODX8::StartDevices()
{
    if (inAction_)
        return;
    if (!prepared_)
        PrepareDevices();
    if (!prepared_ || inAction_)   // the failure has been shown, or a nested call started
        return;
    // Each run begins with an empty staging ring, a fresh bridge and fresh zero-run watches.
    writePos_ = readPos_ = blocksQueued_ = 0;
    outBufferWritePtrWrap_ = outBufferReadPtrWrap_ = false;
    playbackStartFailures_ = 0;
    ResetPlayback();
    ResetSilenceWatch();
    inAction_ = true;
    ++epoch_;
    // With the defaults of 2 blocks and a ratio of 2 this is 3, so playback starts during the
    // third capture notification.
    outDelay_ = StartDelay();
    lastCaptureSeconds_ = MonotonicSeconds();
    captureSilenceTold_ = false;
    emit CaptureStarting();
    // Only the capture is started here; CapturePath starts playback once outDelay_ runs out.
    if (const int32_t error = backend_.Start(SoundDirection::Capture); error != 0) {
        // The devices stay prepared, so a later start does not open them again.
        inAction_ = false;
        ShowSoundFailure("QELVODX8.StartSound", error, backend_.ErrorText());
    }
}

void QELVODX8::StopDevices()
{
    if (!prepared_ || !inAction_)
        return;
    const uint32_t epoch = epoch_;
    // Both streams are asked to stop before either wait, so they wind down together.
    backend_.Stop(SoundDirection::Capture);
    backend_.Stop(SoundDirection::Playback);
    if (!WaitUntilStopped(SoundDirection::Capture, epoch) || !WaitUntilStopped(SoundDirection::Playback, epoch))
        return;   // a call made meanwhile has taken over
    inAction_ = false;
    ++epoch_;
    TraceEndOfRun("StopSound");
}

bool QELVODX8::WaitUntilStopped(SoundDirection direction, uint32_t epoch)
{
    // Events run at least once, even when the stream has already stopped.
    do {
        DoEvents();
    } while (epoch_ == epoch && backend_.IsRunning(direction));
    return epoch_ == epoch;
}

void QELVODX8::ReleaseDevices()
{
    if (!prepared_)
        return;
    // StopSound lets events run, so the state is checked again before anything is let go.
    if (inAction_) {
        StopSound();
        if (!prepared_ || inAction_)
            return;
    }
    const uint32_t epoch = epoch_;
    // When a nested call changes the epoch midway, the remaining events and the devices are left
    // as they are.
    if (!DestroyEvents(captureNotify_, epoch) || !DestroyEvents(playbackNotify_, epoch))
        return;
    CloseDevices();
    prepared_ = false;
    ++epoch_;
}

bool QELVODX8::DestroyEvents(std::vector<PositionNotify>& table, uint32_t epoch)
{
    for (size_t k = 0; k < table.size(); ++k) {
        DoEvents();
        if (epoch_ != epoch)
            return false;
        if (table[k].EventId != 0)
            backend_.DestroyEvent(table[k].EventId);
    }
    // The single empty entry has EventId 0, which EventHandler ignores.
    table.assign(1, PositionNotify{});
    return true;
}

void QELVODX8::DropDevices()
{
    // No waits and no DoEvents here, so no window event can run while the devices go.
    backend_.Stop(SoundDirection::Capture);
    backend_.Stop(SoundDirection::Playback);
    for (std::vector<PositionNotify>* table : {&captureNotify_, &playbackNotify_}) {
        for (const PositionNotify& entry : *table) {
            if (entry.EventId != 0)
                backend_.DestroyEvent(entry.EventId);
        }
        table->assign(1, PositionNotify{});
    }
    CloseDevices();
    // The end of a run is traced only when the sound was running.
    if (std::exchange(inAction_, false))
        TraceEndOfRun("DropDevices");
    prepared_ = false;
    ++epoch_;
}
