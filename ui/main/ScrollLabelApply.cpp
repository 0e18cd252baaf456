/*
 * Applies mouse-wheel changes on the scroll labels to the receiver's shared state. Each handler
 * reads its label's entry in ScrollLabels by a fixed index, turns the value into the globals the
 * receive chain reads (filter edges, notch, noise reduction, AGC, output volume, IF and its
 * oscillator), raises the matching dirty flag, and refreshes the caption and any companion slider
 * or dial. Moving a companion runs DoEvents, so most handlers return at once while their own busy
 * flag below is set. The output-volume conversions also map the label's value to and from the
 * knob's position in tenths of a decibel.
 */
#include "ui/main/ScrollLabelApply.h"

#include "core/BusyGuard.h"
#include "core/DoEvents.h"
#include "core/Globals.h"
#include "core/MainWindowValues.h"
#include "core/Numeric.h"
#include "dsp/AGCAndOutputLevel.h"
#include "dsp/FilterObjects.h"
#include "dsp/QELVO.h"
#include "dsp/ReceiveDefaults.h"
#include "dsp/ReceiveState.h"
#include "radio/HardwareObjects.h"
#include "radio/RadioControls.h"
#include "ui/common/Dial.h"
#include "ui/common/Label.h"
#include "ui/common/Slider.h"
#include "ui/main/ScrollLabels.h"
#include "ui/main/frmMain.h"

#include <cmath>
#include <cstdlib>

namespace MouseOverS {

namespace {

// One flag per handler. A BusyGuard holds it for the handler's run, so a call that comes back in
// through DoEvents does nothing.
bool freqDisplayBusy = false;
bool filterHiBusy = false;
bool filterLoBusy = false;
bool nbBusy = false;
bool outVolBusy = false;
bool notchCBusy = false;
bool notchWBusy = false;
bool agcAttackBusy = false;
bool agcDecayBusy = false;
bool ifHiBusy = false;
bool ifLoBusy = false;
bool bfoBusy = false;
bool ifShiftBusy = false;

using ScrollLabelSteps::ShowCaption;
using ScrollLabelSteps::ShowValue;

// The id is cast straight to an index, with no bounds check.
ScrollLabelRecord& Record(int16_t id) { return ScrollLabels[static_cast<size_t>(id)]; }

// The wheel direction of the last message acted on over a label: above 0 up.
int32_t WheelDirection(int16_t id) { return Record(id).LastWheelMsg.wParam; }

// Either companion may be absent. DoEvents runs even then, so pending events are handled before
// the handler goes on.
void SetCompanion(Slider* slider, int32_t value)
{
    if (slider)
        slider->SetValue(value);
    DoEvents();
}

void SetCompanion(Dial* dial, int32_t value)
{
    if (dial)
        dial->SetValue(value);
    DoEvents();
}

// The IF filter entry for the current demodulation and filter mode. at() throws if that index
// falls outside the table.
IFFilterEntry& CurrentIFFilter() { return IFFilterTable.at(static_cast<size_t>(IFFilterIndex(DemodMode, IFFilterMode))); }

} // namespace

void FreqDisplay_Wheel()
{
    if (freqDisplayBusy)
        return;
    BusyGuard busy(freqDisplayBusy);
    SkipNextDialChange = true;
    // A direction of 0 counts as a step up. The VFO and the tuning dial both move one notch the
    // same way.
    const int32_t notch = WheelDirection(1) < 0 ? -1 : 1;
    if (VFO) {
        if (notch < 0)
            VFO->Dec_Freq();
        else
            VFO->Inc_Freq();
    }
    RadioControls::dialtuner.Value(RadioControls::dialtuner.Value() + notch);
    DoEvents();
}

void lblFilterHi_Wheel()
{
    if (filterHiBusy)
        return;
    BusyGuard busy(filterHiBusy);
    FilterHi = Numeric::CLng(Record(7).Value);
    FiltersDirty = true;
}

void lblFilterLo_Wheel()
{
    if (filterLoBusy)
        return;
    BusyGuard busy(filterLoBusy);
    FilterLo = Numeric::CLng(Record(8).Value);
    FiltersDirty = true;
}

void lblNB_Wheel()
{
    if (nbBusy)
        return;
    BusyGuard busy(nbBusy);
    ScrollLabelRecord& record = Record(9);
    BusyGuard companionsMoving(record.Busy);
    // The level is the value over 2.5 times the label's range. With Min 0, Max 100 and a value of
    // 50, NRLevel is 50 / 250 = 0.2, and the caption shows 20.
    NRLevel = record.Value / ((record.Max - record.Min) * 2.5f);
    ShowCaption(record, NRLevel * 100.0f);
    SetCompanion(Companions.sldNB, Numeric::CLng(record.Value));
    SetCompanion(Companions.dialNB, Numeric::CLng(record.Value));
    if (Companions.dialNB && record.Label)
        Companions.dialNB->SetReading(record.Label->text());
}

void lblOutVol_Wheel()
{
    if (outVolBusy)
        return;
    BusyGuard busy(outVolBusy);
    const int32_t value = Numeric::CLng(Record(10).Value);
    // The dial takes the level in tenths of a decibel, while the slider takes the raw value.
    SetCompanion(Companions.dialOutVol, OutputKnobPosition(Record(10).Value));
    SetCompanion(Companions.sldOutVolume, value);
    ApplyOutputVolume();
}

void ApplyOutputVolume()
{
    const ScrollLabelRecord& record = Record(10);
    const float v = record.Value;
    // There are three bands. Below -50 the value is hundredths of a decibel of cut (-300 shows
    // -3). Above 1 it is a gain factor of value / 1000 + 1 (1000 gives 2, shown as +6.02). From -1
    // to 1 it is 0. A value from -50 up to just below -1 changes neither the attenuation nor the
    // caption.
    if (v < -50.0f) {
        OutputAttenuation = v;
        // The sound card takes the attenuation in hundredths of a decibel.
        ShowCaption(record, v / 100.0);
    } else if (v > 1.0f) {
        OutputAttenuation = v / 1000.0f + 1.0f;
        ShowCaption(record, 20.0 * QELVO::Log10(OutputAttenuation), "+");
    } else if (v >= -1.0f) {
        OutputAttenuation = 0.0f;
        ShowCaption(record, 0.0);
    }
    if (Companions.dialOutVol && record.Label)
        Companions.dialOutVol->SetReading(record.Label->text());
}

namespace {

// The level in decibels that the volume label shows for a value.
double ShownOutputLevel(float value)
{
    // Mirrors ApplyOutputVolume's bands, except that everything from -50 to 1 shows as 0 dB here.
    if (value < -50.0f)
        return value / 100.0;
    if (value > 1.0f)
        return 20.0 * std::log10(value / 1000.0 + 1.0);
    return 0.0;
}

} // namespace

int32_t OutputKnobPosition(float value)
{
    // For example, 1000 gives 6.02 dB, so position 60, and -300 gives position -30.
    return static_cast<int32_t>(std::lround(10.0 * ShownOutputLevel(value)));
}

float OutputValueAtKnob(int32_t position)
{
    // The inverse of OutputKnobPosition, up to its rounding. Position 60 gives (10^0.3 - 1) × 1000
    // ≈ 995, not 1000.
    const double level = position / 10.0;
    if (level < 0.0)
        return static_cast<float>(100.0 * level);
    if (level > 0.0)
        return static_cast<float>((std::pow(10.0, level / 20.0) - 1.0) * 1000.0);
    return 0.0f;
}

void lblNotchC_Wheel()
{
    if (notchCBusy)
        return;
    BusyGuard busy(notchCBusy);
    // NotchCentreBusy is shared beyond this handler, so a centre change already under way
    // elsewhere stops this one too.
    if (NotchCentreBusy)
        return;
    BusyGuard centreBusy(NotchCentreBusy);
    const ScrollLabelRecord& record = Record(11);
    const float v = record.Value;
    float centre = v;
    if (NotchType != NotchTypeEnum::AF) {
        // The VFO's own setting wins over HiSideLoOn when there is a VFO. With an IF centre of
        // 12000 and a value of 500, the IF notch sits at 11500 when the injection side matches
        // IQModeOn, and at 12500 otherwise.
        const bool hiSide = VFO ? VFO->HiSideLo() : HiSideLoOn;
        // The IF notch lies on the side of the IF where the receive chain finds the signal.
        centre = hiSide == IQModeOn ? static_cast<float>(IFCentreHz) - v : v + static_cast<float>(IFCentreHz);
    }
    NotchFilterCenter = Numeric::CLng(centre);
    // Integer halving: a width of 301 puts both edges 150 from the centre.
    NotchLo = NotchFilterCenter - NotchFilterWidth / 2;
    NotchHi = NotchFilterCenter + NotchFilterWidth / 2;
    // Unlike a width change, a centre change marks the notch dirty only while the notch filter is
    // active.
    if (NotchFilter.Active)
        NotchDirty = true;
    // The shared flag is cleared by hand before ShowValue runs, ahead of the guard's end.
    NotchCentreBusy = false;
    ShowValue(record);
}

void lblNotchW_Wheel()
{
    if (notchWBusy)
        return;
    BusyGuard busy(notchWBusy);
    const ScrollLabelRecord& record = Record(12);
    // The previous width is kept before the new one is read.
    NotchPrevWidth = NotchFilterWidth;
    ShowValue(record);
    NotchFilterWidth = Numeric::CLng(record.Value);
    NotchLo = NotchFilterCenter - NotchFilterWidth / 2;
    // Only the low edge is held at 0; the high edge is not capped.
    if (NotchLo <= 0)
        NotchLo = 0;
    NotchDirty = true;
    NotchHi = NotchFilterCenter + NotchFilterWidth / 2;
}

// The attack label counts tenths of a second; the peak hold covers that many blocks, held
// within the delay line.
void lblAGCAttack_Wheel()
{
    if (agcAttackBusy)
        return;
    BusyGuard busy(agcAttackBusy);
    const ScrollLabelRecord& record = Record(13);
    // A value of 5 gives 0.5 s. ApplyAGCAttack still receives the raw tenths.
    AGCAttack = record.Value / 10.0f;
    ApplyAGCAttack(record.Value);
    ShowCaption(record, AGCAttack);
    // The current AGC mode's table entry keeps the label value, so that mode keeps the setting.
    AGCTable.at(static_cast<size_t>(AGCMode)).Attack = Numeric::CLng(record.Value);
}

// The decay label counts tenths of a millisecond; the gain ramp takes the whole milliseconds
// in samples, held within one block.
void lblAGCDecay_Wheel()
{
    if (agcDecayBusy)
        return;
    BusyGuard busy(agcDecayBusy);
    const ScrollLabelRecord& record = Record(14);
    // The tenths are rounded away before the value is applied: 37 becomes 4 ms, and ApplyAGCDecay
    // gets 40.
    AGCDecay = Numeric::CLng(record.Value / 10.0f);
    ApplyAGCDecay(AGCDecay * 10.0);
    ShowCaption(record, AGCDecay);
    AGCTable.at(static_cast<size_t>(AGCMode)).Decay = Numeric::CLng(record.Value);
}

void picScope_Wheel()
{
    // No busy flag here. The wheel is ignored while the VFO's tuning step is locked.
    if (VFO && VFO->TuneStepLock())
        return;
    const int32_t direction = WheelDirection(PicScopeIndex);
    // This sets one pending direction and clears the other. A direction of 0 leaves both as they
    // were.
    if (direction > 0) {
        TuneUpPending = true;
        TuneDownPending = false;
    } else if (direction < 0) {
        TuneDownPending = true;
        TuneUpPending = false;
    }
}

void lblIFHi_Wheel()
{
    if (ifHiBusy)
        return;
    BusyGuard busy(ifHiBusy);
    const ScrollLabelRecord& record = Record(17);
    // The value is stored both in the current mode's filter entry and in the live IFFilterHi.
    CurrentIFFilter().Hi = IFFilterHi = Numeric::CLng(record.Value);
    ShowValue(record);
    FiltersDirty = true;
}

void lblIFLo_Wheel()
{
    if (ifLoBusy)
        return;
    BusyGuard busy(ifLoBusy);
    const ScrollLabelRecord& record = Record(18);
    // The value is stored both in the current mode's filter entry and in the live IFFilterLo.
    CurrentIFFilter().Lo = IFFilterLo = Numeric::CLng(record.Value);
    ShowValue(record);
    FiltersDirty = true;
}

// The offset moves the single-channel chain's IF (and its oscillator) away from the IF
// centre; the I/Q chain moves its I/Q pair instead and keeps the IF at the centre. The
// label shows the offset as the chain applies it, the negative on low-side injection.
void lblBFO_Wheel()
{
    if (bfoBusy)
        return;
    BusyGuard busy(bfoBusy);
    const float v = Record(lblBFOIndex).Value;
    // On low-side injection a value of 200 becomes an offset of -200, and the single-channel IF
    // becomes the centre minus 200.
    RITOffset = Numeric::CLng(HiSideLoOn ? v : -v);
    Record(lblIFShiftIndex).Value = static_cast<float>(RITOffset);
    // The shift handler sets IFFreq from the copied offset and shows it. The line below then sets
    // IFFreq again by chain type.
    lblIFShift_Wheel();
    IFFreq = IQModeOn ? IFCentreHz : IFCentreHz + RITOffset;
    ShowCaption(Record(lblBFOIndex), RITOffset);
    // The oscillator's phase step follows the IF just chosen.
    NCOPhaseInc = PhaseIncrementFor(IFFreq);
    FiltersDirty = true;
}

void lblIFShift_Wheel()
{
    if (ifShiftBusy)
        return;
    BusyGuard busy(ifShiftBusy);
    const ScrollLabelRecord& record = Record(lblIFShiftIndex);
    // The IF is the centre plus the shift, rounded.
    IFFreq = Numeric::CLng(record.Value + static_cast<float>(IFCentreHz));
    ShowValue(record);
    FiltersDirty = true;
}

} // namespace MouseOverS
