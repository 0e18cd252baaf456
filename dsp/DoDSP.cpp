#include "dsp/DoDSP.h"

#include "core/BusyGuard.h"
#include "core/Globals.h"
#include "core/MainWindowValues.h"
#include "core/TryStep.h"
#include "dsp/AGCAndOutputLevel.h"
#include "dsp/Demodulators.h"
#include "dsp/FilterObjects.h"
#include "dsp/ModeChange.h"
#include "dsp/NoiseReduce.h"
#include "dsp/QELVO.h"
#include "dsp/ReceiveLinks.h"
#include "dsp/SpectrumStage.h"
#include "dsp/VectorLib.h"

namespace {

// I and Q are bounded to this, not reduced to their signs: a pair of signs has only four
// phases, which would turn the discriminator into a counter of quadrant crossings.
constexpr float FMBound = 16384.0f;
// The SAM carrier reference is shown at this size.
constexpr float CarrierDisplayScale = 8192.0f;

// IQ mode is switched off on every feed call, even when the analyser is inactive or watches
// another stage.
void SetIQModeOff()
{
    if (ReceiveLinks::SpectrumAnalyser)
        ReceiveLinks::SpectrumAnalyser->SetIQMode(false);
}

void FeedSpectrum(int32_t source, std::span<const float> Y1, std::span<const float> Y2)
{
    SetIQModeOff();
    // Y1 and Y2 go to the analyser as a pair, and HiSideLoOn sets their direction.
    if (ReceiveLinks::AnalyserActive() && ScopeSource == source)
        ReceiveLinks::FeedSpectrum(Y1, Y2, 0, HiSideLoOn);
}

// Holds the block's samples within -bound .. +bound.
void Bound(float* samples, float bound)
{
    // Clamps from above, then from below; with a bound of 1, a sample of 300 becomes 1, -5 becomes
    // -1, and 0.4 stays 0.4.
    VectorLib::HiThresh_S_1(samples, bound, bound, BlockSize);
    VectorLib::LowThresh_S_1(samples, -bound, -bound, BlockSize);
}

void MixDown()
{
    // An IF exactly at the centre takes the fixed I/Q mixer; any other IF is mixed with a freshly
    // made NCO block at NCOPhaseInc.
    if (IFFreq == IFCentreHz) {
        VectorLib::MixerIQ_S_S_1(IFSamples.data(), SamplesI.data(), SamplesQ.data(), BlockSize);
        return;
    }
    QELVO::MakeNCO(NCOPhaseInc, NCOSin, NCOCos, 1.0f);
    QELVO::VecMpy_S_3(IFSamples.data(), NCOCos.data(), SamplesI.data(), BlockSize);
    QELVO::VecMpy_S_3(IFSamples.data(), NCOSin.data(), SamplesQ.data(), BlockSize);
}

void FormAnalyticPair()
{
    FormQuadraturePair(IFSamples, SamplesI, SamplesQ);
    Bound(SamplesI.data(), FMBound);
    Bound(SamplesQ.data(), FMBound);
}

// The hard-limited IF is the carrier reference; the display gets a scaled copy of it.
void FormCarrierReference()
{
    QELVO::Copy_S(IFSamples.data(), CarrierRef.data(), BlockSize);
    Bound(CarrierRef.data(), 1.0f);
    QELVO::Copy_S(IFSamples.data(), SamplesI.data(), BlockSize);
    QELVO::Copy_S(CarrierRef.data(), SamplesQ.data(), BlockSize);
    QELVO::VecMpy_S_1(CarrierDisplayScale, SamplesQ.data(), BlockSize);
}

void CopyIFToBothBranches()
{
    QELVO::Copy_S(IFSamples.data(), SamplesI.data(), BlockSize);
    QELVO::Copy_S(IFSamples.data(), SamplesQ.data(), BlockSize);
}

void FormBranches()
{
    // During playback every mode gets the plain IF on both branches, but Demodulate still chooses
    // by DemodMode.
    if (ReceiveLinks::IsRecorderPlaying()) {
        CopyIFToBothBranches();
        return;
    }
    switch (DemodMode) {
    case DemodModeEnum::AM:
        CopyIFToBothBranches();
        PhaseFilterI.Filter_FFT_S_1(SamplesI);
        PhaseFilterQ.Filter_FFT_S_1(SamplesQ);
        break;
    case DemodModeEnum::USB:
    case DemodModeEnum::LSB:
        MixDown();
        break;
    case DemodModeEnum::FM:
        FormAnalyticPair();
        break;
    case DemodModeEnum::SAM:
        FormCarrierReference();
        break;
    default:
        CopyIFToBothBranches();
        break;
    }
}

void Demodulate()
{
    switch (DemodMode) {
    case DemodModeEnum::AM:
        DemodAM(SamplesI, SamplesQ, WorkBuffer);
        break;
    case DemodModeEnum::USB:
        // HiSideLoOn swaps which sideband the sum of the branches yields, so USB and LSB pass
        // opposite flags.
        DemodSSB(SamplesI, SamplesQ, WorkBuffer, !HiSideLoOn);
        break;
    case DemodModeEnum::LSB:
        DemodSSB(SamplesI, SamplesQ, WorkBuffer, HiSideLoOn);
        break;
    case DemodModeEnum::FM:
        DemodFM(SamplesI, SamplesQ, WorkBuffer);
        break;
    case DemodModeEnum::BC:
        // BC reads only SamplesI and squares it in place.
        DemodBC(SamplesI, WorkBuffer, BlockSize);
        break;
    case DemodModeEnum::SAM:
        DemodSAM(SamplesI, CarrierRef, WorkBuffer);
        break;
    default:   // DRM: the IF block passes through for the external decoder
        QELVO::Copy_S(SamplesI.data(), WorkBuffer.data(), BlockSize);
        break;
    }
}

} // namespace

// Left is both the input block and the output, and it needs at least 2048 samples.
void DoDSP(std::span<int16_t> Left, std::span<const int16_t> /*Right*/, int32_t /*NumSamples*/)
{
    RequireElements(Left.size(), BlockSize, "DoDSP");
    BusyGuard running(InDSP);
    // The mode bookkeeping runs before any stage, with false marking the chain as single-channel.
    EnterBlockMode(false, DemodMode, ReceiveLinks::IsRecorderPlaying());

    TryStep([&] { VectorLib::Int16ToFloat_S_2(Left.data(), IFSamples.data(), BlockSize); });
    TryStep([] {
        if (NotchFilter.Active && NotchType == NotchTypeEnum::IF)
            NotchFilter.Filter_FFT_S_1(IFSamples);
    });
    TryStep([] {
        // The raw copy is taken before the IF filter, so the pre-demod spectrum compares the IF
        // unfiltered and filtered.
        if (ReceiveLinks::AnalyserActive())
            QELVO::Copy_S(IFSamples.data(), IFRawSamples.data(), BlockSize);
    });
    TryStep([] {
        if (IFFilter.Active)
            IFFilter.Filter_FFT_S_1(IFSamples);
    });
    TryStep([] { FeedSpectrum(ScopeSourceEnum::PreDemod, IFRawSamples, IFSamples); });
    TryStep(FormBranches);
    TryStep([] { FeedSpectrum(ScopeSourceEnum::PostDemod, SamplesI, SamplesQ); });
    TryStep(Demodulate);
    TryStep([] { NoiseReduce(WorkBuffer); });
    TryStep([] { SpectrumStage(WorkBuffer, {SpecRe, SpecIm, SpecPower, NotchOverlap, PeakBin}); });
    TryStep([] {
        if (DynFilter.Active)
            DynFilter.Filter_FFT_S_1(WorkBuffer);
    });
    TryStep([] { SilenceWhileModeFills(WorkBuffer); });
    TryStep([] { AGCAndOutputLevel(WorkBuffer); });
    // The count of NaN samples zeroed in the conversion adds up across blocks.
    TryStep([&] { ZeroedNaNSamples += VectorLib::FloatToInt16_S_2(WorkBuffer.data(), Left.data(), BlockSize); });
}
