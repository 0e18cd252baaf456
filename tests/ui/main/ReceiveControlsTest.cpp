/*
 * Tests drive the receive, audio-out and other panels of the window built by MainWindowRig, then
 * check the shared receive globals those controls write: filter edges, notch, AGC, noise and mode
 * flags. Options are acted on through Select or the click handlers, switches through setChecked,
 * and sliders through SetValue. Values shown in ScrollLabels are read back by index with
 * LabelValue. The last test runs the deferred timer so the filters are redesigned, feeds
 * synthesized blocks through SoundCard_DataReady, and measures the tones in the audio the chain
 * writes back into the left buffer.
 */
#include "MainWindowRig.h"
#include "core/Numeric.h"
#include "dsp/AGCAndOutputLevel.h"
#include "dsp/MakeFilters.h"
#include "dsp/ReceiveDefaults.h"
#include "ui/common/Dial.h"
#include "ui/common/FormControls.h"
#include "ui/common/Label.h"
#include "ui/common/Slider.h"
#include "ui/main/ScrollLabelApply.h"
#include "ui/main/ScrollLabels.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>

#include <cmath>
#include <numbers>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Fixture shared by every test here; the globals it checks are shared between tests, so some tests
// reset them by hand.
class ReceiveControls : public MainWindowRig
{
protected:
    void SetUp() override
    {
        // The base must run first because it creates the window that the next line uses.
        MainWindowRig::SetUp();
        window->Receive->optMode_Click(DemodModeEnum::USB);
    }
    // Casts the label number to an index into ScrollLabels.
    static float LabelValue(int id) { return ScrollLabels[static_cast<size_t>(id)].Value; }
};

// A preset sets the pass band, the dynamic filter inside it, the edge sliders (inverted),
// their stored edges and tool tips, and value labels 7 and 8.
TEST_F(ReceiveControls, AFilterPresetSetsThePassBandEverywhere)
{
    // Cleared so that the check further down proves the preset itself set FiltersDirty.
    FiltersDirty = false;
    window->Receive->optFilter.Select(2);
    EXPECT_EQ(FilterMode, 2);
    EXPECT_EQ(std::pair(FilterLo, FilterHi), std::pair(300, 2300));
    // The dynamic filter sits 10% of the 2000 Hz width inside each edge: 300+200=500 and
    // 2300-200=2100.
    EXPECT_EQ(std::pair(DynFilter.FLow, DynFilter.FHigh), std::pair(500, 2100));
    Slider* high = window->Receive->sldBW[1];
    // The edge sliders are inverted, so a value of Max+Min-2300 stands for a 2300 Hz edge.
    EXPECT_EQ(high->Value(), high->Max() + high->Min() - 2300);
    EXPECT_EQ(high->Tag, "2300");
    EXPECT_EQ(high->toolTip(), "Fhi : 2,300 Hz");
    // Label 7 shows the high edge and label 8 the low one, so 2300 + 300 = 2600.
    EXPECT_EQ(LabelValue(7) + LabelValue(8), 2600.0f);
    EXPECT_TRUE(FiltersDirty);
    EXPECT_EQ(FormControls::ForeColour(window->Receive->optFilter[2]), 0xFFFF00u);

    // A slider moves one edge; -2 comes back to the stored edges, -1 keeps the edges in force.
    high->SetValue(high->Min());
    // Because of the inversion, the slider at Min puts the high edge at Max.
    EXPECT_EQ(FilterHi, high->Max());
    window->Receive->optFilter_Click(-2);
    EXPECT_EQ(FilterHi, 2300);
    // Writing label 7 and calling its wheel handler applies 2000 Hz as the high edge in force,
    // which -1 then keeps.
    ScrollLabels[7].Value = 2000;
    MouseOverS::lblFilterHi_Wheel();
    window->Receive->optFilter_Click(-1);
    EXPECT_EQ(FilterHi, 2000);
    window->Receive->optFilter_Click(2);
    EXPECT_EQ(LabelValue(7), 2300.0f) << "the label follows a preset whose slider did not move";
    // 2500 lies outside the low slider's range, so the slider can only show it clamped.
    ScrollLabels[8].Value = 2500;   // beyond the lower edge slider's reach
    MouseOverS::lblFilterLo_Wheel();
    window->Receive->optFilter_Click(-1);
    EXPECT_EQ(FilterLo, 2500) << "the slider shows the edge, clamped, and does not change it";
}

// Music mode keeps the preset's lower edge, once, whether the box or a preset switches it on.
TEST_F(ReceiveControls, MusicModeMovesTheLowerEdgeAndGivesTheSavedOneBack)
{
    // Preset 3 is chosen before music mode, so music mode saves this preset's lower edge of 300.
    window->Receive->optFilter.Select(3);
    window->Receive->chkMusic->setChecked(true);
    EXPECT_EQ(FilterLo, 50);
    EXPECT_TRUE(MusicModeActive && FilterTable[3].Music);
    window->Receive->optFilter.Select(1);
    EXPECT_EQ(FilterLo, 200);
    window->Receive->optFilter.Select(3);
    EXPECT_EQ(FilterLo, 50);
    // If the music handler had run twice, SavedLo would hold 50, the edge that music mode set.
    EXPECT_EQ(FilterTable[3].SavedLo, 300) << "the handler ran once, not twice";
    // Button 2 is the right click; while music mode is on it leaves the 50 Hz edge alone.
    window->Receive->sldBW_MouseDown(0, 2);
    EXPECT_EQ(FilterLo, 50);
    window->Receive->chkMusic->setChecked(false);
    EXPECT_EQ(FilterLo, 300);
    window->Receive->optFilter.Select(1);
    // The inverted slider at Max moves the lower edge, which the right click then puts back to
    // preset 1's 200.
    window->Receive->sldBW[0]->SetValue(window->Receive->sldBW[0]->Max());
    window->Receive->sldBW_MouseDown(0, 2);
    EXPECT_EQ(FilterLo, 200) << "a right click puts the preset's edge back";
}

TEST_F(ReceiveControls, IFFilterModesActOnlyWhileTheFilterIsOn)
{
    // With the IF filter off, the choice is refused and the selection returns to index 2, the
    // Track option.
    window->Receive->optIFFilter.Select(1);
    EXPECT_EQ(IFFilterMode, IFFilterModeEnum::Track);
    EXPECT_EQ(window->Receive->optIFFilter.Selected(), 2);

    FiltersDirty = false;
    window->Receive->chkIFFilter->setChecked(true);
    EXPECT_TRUE(IFFilterActive && IFFilter.Active && FiltersDirty);
    window->Receive->optIFFilter.Select(1);
    EXPECT_EQ(IFFilterMode, IFFilterModeEnum::Man);
    // Manual mode starts the IF labels at 6000 and 0.
    EXPECT_EQ(std::pair(LabelValue(17), LabelValue(18)), std::pair(6000.0f, 0.0f));
    EXPECT_FALSE(window->Receive->lblIFHi->isHidden());

    window->Receive->optIFFilter.Select(2);
    EXPECT_TRUE(window->Receive->lblIFHi->isHidden());
    // Track hides the high label, and label 17 follows the preset's upper edge.
    EXPECT_EQ(LabelValue(17), static_cast<float>(FilterTable[FilterMode].Hi));

    window->Receive->optIFFilter.Select(1);
    window->Receive->chkIFFilter->setChecked(false);
    EXPECT_EQ(IFFilterMode, IFFilterModeEnum::Track) << "off falls back to Track";
    EXPECT_FALSE(IFFilterActive || IFFilter.Active);
    EXPECT_TRUE(ScrollLabels[17].Disabled);

    window->Receive->chkIFFilter->setChecked(true);
    // While the filter is on, index 0 switches it off through the check box.
    window->Receive->optIFFilter.Select(0);
    EXPECT_FALSE(window->Receive->chkIFFilter->isChecked());
    EXPECT_FALSE(IFFilterActive);
}

// The notch switches act only while the notch is on; the automatic notch works with the AF
// range and keeps the one in force for the IF element.
TEST_F(ReceiveControls, NotchSwitchesAndTheCentreRangePerType)
{
    // With the notch off, both the auto box and the notch option are refused.
    window->Receive->chkNotchAuto->setChecked(true);
    EXPECT_FALSE(window->Receive->chkNotchAuto->isChecked());
    window->Receive->optNotch.Select(1);
    EXPECT_EQ(window->Receive->optNotch.Selected(), 0);

    window->Receive->chkNotchOn->setChecked(true);
    EXPECT_TRUE(NotchActive && NotchFilter.Active && NotchDirty && window->SpectrumAnalyser->ShowNotch());

    // The IF type widens label 11 to negative offsets.
    window->Receive->chkNotchType->setChecked(true);   // IF: offsets of either sign
    EXPECT_EQ(ScrollLabels[11].Min, -6000.0f);
    ScrollLabels[11].Value = -1500;
    // Going back to AF stores the IF value, -1500, in NotchCentreRanges[1] and restores the AF
    // minimum of 0.
    window->Receive->chkNotchType->setChecked(false);
    EXPECT_EQ(ScrollLabels[11].Min, 0.0f);
    EXPECT_EQ(NotchCentreRanges[1].Value, -1500.0f);

    window->Receive->chkNotchAuto->setChecked(true);
    EXPECT_EQ(NotchMode, NotchModeEnum::Auto);
    EXPECT_TRUE(window->Receive->chkNotchType->isHidden());
    // Auto mode writes the AF range into element 1, so its minimum becomes 0.
    EXPECT_EQ(NotchCentreRanges[1].Min, 0.0f) << "the AF range went to the IF element";
    window->Receive->optNotch.Select(1);
    window->Receive->optNotch.Select(0);
    EXPECT_EQ(NotchMode, NotchModeEnum::Man);
    EXPECT_FALSE(window->Receive->lblNotchC->isHidden());

    window->Receive->chkNotchMirror->setChecked(true);
    EXPECT_TRUE(NotchMirror);
    window->Receive->chkNotchOn->setChecked(false);
    EXPECT_FALSE(NotchActive || NotchFilter.Active || window->SpectrumAnalyser->ShowNotch());
    // With the notch off, the mirror box refuses the change and stays ticked, so NotchMirror is
    // reset by hand on the next line.
    window->Receive->chkNotchMirror->setChecked(false);
    EXPECT_TRUE(window->Receive->chkNotchMirror->isChecked());
    NotchMirror = false;
}

TEST_F(ReceiveControls, AGCSpeedsActOnlyWithTheAGCOn)
{
    // With AGC off, the speed choice is refused: the mode stays 1 and its label stays disabled.
    window->Receive->optAGC.Select(3);
    EXPECT_EQ(AGCMode, 1);
    EXPECT_EQ(window->Receive->optAGC.Selected(), 1);
    EXPECT_TRUE(ScrollLabels[13].Disabled);
    window->Receive->chkAGC->setChecked(true);
    EXPECT_TRUE(AGCOn);
    EXPECT_FALSE(ScrollLabels[13].Disabled);
    window->Receive->optAGC.Select(2);
    EXPECT_EQ(AGCMode, 2);
    EXPECT_EQ(std::pair(LabelValue(13), LabelValue(14)), std::pair(50.0f, 100.0f));
    // 50/10 × 23.4375 = 117.1875, which CLng rounds to 117.
    EXPECT_EQ(AGCAttackLength, Numeric::CLng(50 / 10.0 * 23.4375));
}

TEST_F(ReceiveControls, SlidersSetTheirValuesAndToolTips)
{
    window->Receive->sldAGCAttack->SetValue(50);
    window->Receive->sldAGCAttack->SetValue(5);
    // The attack slider counts tenths of a second, so 5 gives 0.5 s and 0.5 × 23.4375 = 11.72,
    // which rounds to 12.
    EXPECT_FLOAT_EQ(MouseOverS::AGCAttack, 0.5f);
    EXPECT_EQ(AGCAttackLength, 12);
    EXPECT_EQ(window->Receive->sldAGCAttack->toolTip(), "AGC Attack=0.5 S");
    window->Receive->sldAGCDecay->SetValue(105);
    EXPECT_EQ(MouseOverS::AGCDecay, 10);
    EXPECT_EQ(AGCDecayLength, 480);
    window->Receive->txtAGCMaxGain->setValue(60);
    // 60 dB is a gain of 10^(60/20) = 1000.
    EXPECT_FLOAT_EQ(AGCMaxGain, 1000.0f);
    EXPECT_EQ(window->Receive->txtAGCMaxGain->toolTip(), "AGC Max Gain=60 dB");
    // Restores the default so that the max gain does not carry into later tests.
    window->Receive->txtAGCMaxGain->setValue(AGCMaxGainDefault);
    window->Receive->sldBalance->SetValue(-250);
    EXPECT_EQ(window->Receive->sldBalance->toolTip(), "IQ Imbalance=0.0250");

    window->Receive->sldNB->SetValue(5000);
    EXPECT_FLOAT_EQ(NRLevel, 0.2f);

    NotchFilterCenter = 100;
    Slider* width = window->Receive->sldNotchWidth;
    width->SetValue(width->Max() + width->Min() - 300);
    // A 300 Hz width around 100 Hz spans -50 to 250; the low edge is clamped to 0.
    EXPECT_EQ(std::tuple(NotchFilterWidth, NotchLo, NotchHi), std::tuple(300, 0, 250));
    window->Receive->sldNotch->SetValue(4000);
    EXPECT_EQ(NotchFilterCenter, 100) << "the notch slider moves no frequency";

    window->AudioOut->sldOutVolume->SetValue(-2000);
    EXPECT_EQ(LabelValue(10), -2000.0f);
    EXPECT_FLOAT_EQ(OutputAttenuation, -2000.0f);
    // The dial counts tenths of a dB and the slider hundredths, so -2000 shows as -200 and -260
    // becomes -2600.
    EXPECT_EQ(window->AudioOut->dialOutVol->Value(), -200) << "the knob stands at the level shown, -20.0 dB";
    window->AudioOut->dialOutVol->SetValue(-260);
    EXPECT_EQ(window->AudioOut->sldOutVolume->Value(), -2600);
    EXPECT_EQ(LabelValue(10), -2600.0f);

    window->Receive->sldPhaseAngle->SetValue(-500);
    // The phase slider's -500 becomes -0.05.
    EXPECT_DOUBLE_EQ(PhaseFilterQ.PhaseAngle, -0.05);
}

TEST_F(ReceiveControls, SwitchesSetTheirFlags)
{
    window->AudioOut->chkMute->setChecked(true);
    EXPECT_TRUE(Mute);
    window->Receive->chkNB->setChecked(true);
    EXPECT_TRUE(NBOn && window->Receive->sldNB->isEnabled() && !window->Receive->dialNB->isHidden());
    window->Receive->chkNB->setChecked(false);
    EXPECT_TRUE(window->Receive->dialNB->isHidden());
    EXPECT_TRUE(ScrollLabels[9].Disabled);

    window->Receive->chkDynFilter->setChecked(true);
    EXPECT_TRUE(DynFilterActive && DynFilter.Active);
    DynFilter.FLow = 1234;
    FiltersDirty = false;
    window->Receive->chkDynFilter->setChecked(false);
    EXPECT_FALSE(DynFilterActive || DynFilter.Active);
    EXPECT_TRUE(FiltersDirty) << "the edges in force before the dynamic filter come back";
    // Turning the dynamic filter off replaces the hand-set 1234 with the low edge plus 10% of the
    // pass band.
    EXPECT_EQ(DynFilter.FLow, Numeric::CLng(FilterLo + 0.1 * (FilterHi - FilterLo)));

    // The image box acts only for an I/Q receiver whose oscillator is not tuned.
    for (const bool iq : {false, true}) {
        // The flags are set before each toggle; the box only writes IQSelectUpper when IQ mode is
        // on and VFOControl is off.
        IQModeOn = iq;
        VFOControl = false;
        IQSelectUpper = false;
        window->Receive->chkIQSelectUpper->setChecked(!window->Receive->chkIQSelectUpper->isChecked());
        EXPECT_EQ(IQSelectUpper, iq && window->Receive->chkIQSelectUpper->isChecked()) << iq;
    }
    // Clears the I/Q flags so that they do not carry into later tests.
    IQModeOn = IQSelectUpper = false;

    FiltersDirty = false;
    // The box is inverted: ticked means a low-side oscillator, and unticked means high side.
    window->Receive->chkTuneLo->setChecked(true);
    EXPECT_TRUE(FiltersDirty);
    EXPECT_FALSE(HiSideLoOn || VFO->HiSideLo());
    window->Receive->chkTuneLo->setChecked(false);
    EXPECT_TRUE(HiSideLoOn && VFO->HiSideLo());

    window->SMeter->cmdCalibrateSMeter->click();
    EXPECT_TRUE(window->SMeter->SMeterZeroRequested);

    // Flags the block loop reads on its next block; none of them asks for a redesign.
    FiltersDirty = false;
    // Each box is ticked and then unticked, so every flag is checked in both states and each one
    // ends off.
    for (const bool ticked : {true, false}) {
        window->Receive->chkFlipIQ->setChecked(ticked);
        window->Statistics->chkPerfStatsOn->setChecked(ticked);
        window->Analyser->chkSpectrumAnalyser->setChecked(ticked);
        EXPECT_EQ(FlipIQ, ticked);
        EXPECT_EQ(PerfStatsOn, ticked);
        EXPECT_EQ(window->SpectrumAnalyser->Active(), ticked);
    }
    EXPECT_FALSE(FiltersDirty);
}

} // namespace

namespace {

// A single-bin DFT at hz with a fixed 48 kHz rate; 2·|sum|/N gives the tone's peak amplitude, for
// example 4000 for a 4000-peak cosine that completes whole cycles over the block.
double Amplitude(const std::vector<int16_t>& samples, double hz)
{
    double c = 0, s = 0;
    for (size_t n = 0; n < samples.size(); ++n) {
        const double phase = 2.0 * std::numbers::pi * hz * static_cast<double>(n) / 48000.0;
        c += samples[n] * std::cos(phase);
        s += samples[n] * std::sin(phase);
    }
    return 2.0 * std::hypot(c, s) / static_cast<double>(samples.size());
}

// Two tones, heard at 400 Hz and 2 kHz: the CW preset passes the first alone, the broadcast
// preset both, each after the redesign the deferred work carries out.
TEST_F(ReceiveControls, FilterPresetsChangeThePassBandOfTheReceivedAudio)
{
    // The tones sit above or below the 12 kHz IF according to the sideband, so both demodulate to
    // 400 Hz and 2 kHz.
    const double side = SidebandAboveIF(DemodModeEnum::USB) ? 1.0 : -1.0;
    const auto level = [&](int preset) {
        window->Receive->optFilter.Select(preset);
        // Runs the deferred work so that the preset's filters are redesigned before any audio
        // passes.
        window->Deferred->tmrPerfStats_Timer();
        std::vector<int16_t> left(BlockSize), right(BlockSize, 0);
        // Four blocks give the filters time to settle; only the last block's output is measured,
        // because each call overwrites left.
        for (int64_t block = 0; block < 4; ++block) {
            for (int32_t k = 0; k < BlockSize; ++k) {
                // t runs on across block boundaries, so the tones stay phase-continuous.
                const double t = static_cast<double>(block * BlockSize + k) / 48000.0;
                left[static_cast<size_t>(k)] = static_cast<int16_t>(
                    std::lround(4000.0 * (std::cos(2 * std::numbers::pi * (12000 + side * 400) * t) +
                                          std::cos(2 * std::numbers::pi * (12000 + side * 2000) * t))));
            }
            window->SoundCard_DataReady(left, right, BlockSize);
        }
        // Gives the 2 kHz level relative to the 400 Hz level in dB.
        return 20.0 * std::log10(Amplitude(left, 2000) / Amplitude(left, 400));
    };
    // Preset 1, the CW preset, must hold 2 kHz more than 40 dB below 400 Hz; preset 0 must pass
    // both tones within 1 dB.
    EXPECT_LT(level(1), -40.0);
    EXPECT_NEAR(level(0), 0.0, 1.0);
}

} // namespace
