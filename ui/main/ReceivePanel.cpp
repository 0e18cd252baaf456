/*
 * Builds the receive controls of the main window inside frames on a given container and wires them
 * to their handlers. The constructor lays out the mode, AF filter, IF filter, notch, AGC and noise
 * reducer frames in that order, then hooks their focus. The injection controls, the hover of the
 * mode and filter frames, and the click handlers are set up by separate calls. Each frame sits at
 * upperRow_ or lowerRow_, scrollLabelBinding_ ties each value label to its scroll-label index, and
 * hub_ carries frame focus and the dimming of scroll labels.
 */
#include "ui/main/ReceivePanel.h"

#include "core/PublicVars.h"
#include "dsp/AGCAndOutputLevel.h"
#include "ui/common/ClickRule.h"
#include "ui/common/Dial.h"
#include "ui/common/FormControls.h"
#include "ui/common/Frame.h"
#include "ui/common/Label.h"
#include "ui/common/Slider.h"
#include "ui/main/PanelBuilder.h"

#include <QCheckBox>
#include <QSpinBox>

#include <vector>

using namespace PanelBuilder;

namespace {

// Read at each call, so a colour scheme changed after construction shows on the next hover; the
// cast passes the stored int32_t's bits on unchanged.
uint32_t FrameFocusColour() { return static_cast<uint32_t>(PublicVars::SDRColourSchemes.SDRFrameFocusColour); }

}   // namespace

// The mode buttons, then the AF filter, IF filter and notch, then AGC and noise reducer.
ReceivePanel::ReceivePanel(QWidget* container, PanelHub& hub, int upperRow, int lowerRow)
    : hub_(hub), upperRow_(upperRow), lowerRow_(lowerRow)
{
    // Rectangles are {left, top, width, height}, and frames on one row leave 60 between them: this
    // frame ends at 60 + 1020 = 1080, and frFilters starts at 1140.
    frDemod = MakeFrame(container, "frDemod", "Mode", {60, upperRow_, 1020, 2280});
    // Seven mode option buttons stacked 285 apart, from 240 to 1950, which fits inside the frame's
    // height of 2280.
    optMode = MakeArray(frDemod, "optMode", ButtonArray::Kind::Option,
                        {{"&AM", "AM Demodulation", {120, 240, 840, 255}},
                         {"&USB", "Single Sideband - Upper Sideband", {120, 525, 840, 255}},
                         {"&LSB", "Single Sideband - Lower Sideband", {120, 810, 840, 255}},
                         {"&DRM", "DRM mode - Select, then launch Dream/DRM.EXE manually", {120, 1095, 840, 255}},
                         {"&FM", "Frequency Demodulation", {120, 1380, 840, 255}},
                         {"&BC", "AM Demodulation ", {120, 1665, 840, 255}},
                         {"&SAM", "Synchronous AM", {120, 1950, 840, 255}}});

    CreateFilterControls(container);
    CreateLevelControls(container);
    // ConnectFrameFocus installs an event filter on txtAGCMaxGain, so it has to run after
    // CreateLevelControls has made that box.
    ConnectFrameFocus();
}

// AF filter presets and edges, IF filter and notch.
void ReceivePanel::CreateFilterControls(QWidget* container)
{
    frFilters = MakeFrame(container, "frFilters", "AF Filter", {1140, upperRow_, 2160, 2280});
    optFilter = MakeArray(frFilters, "optFilter", ButtonArray::Kind::Option,
                          {{"5.0 KHz", "Strong AM Broadcast", {90, 240, 1110, 255}},
                           {"400 Hz", "CW", {90, 525, 1110, 255}},
                           {"2.4 KHz", "DX SSB", {90, 810, 1110, 255}},
                           {"3.2 KHz", "Strong SSB", {90, 1095, 1110, 255}},
                           {"4.0 KHz", "AM Talk Radio", {90, 1380, 1110, 255}}});
    chkDynFilter = MakeCheck(frFilters, "chkDynFilter", "Dyn", "", {90, 1710, 1050, 240});
    chkMusic = MakeCheck(frFilters, "chkMusic", "&Music", "Set LO frequ. cutoff to 50Hz, Bass Boost",
                         {90, 1980, 1050, 240});
    lblFloDesc = MakeLabel(frFilters, "lblFloDesc", "Lo", {1200, 180, 450, 180}, "", Qt::AlignCenter);
    lblFHiDesc = MakeLabel(frFilters, "lblFHiDesc", "Hi", {1650, 180, 450, 180}, "", Qt::AlignCenter);
    lblFLo = MakeLabel(frFilters, "lblFLo", "0", {1200, 360, 450, 180}, "", Qt::AlignCenter);
    lblFHi = MakeLabel(frFilters, "lblFHi", "0", {1650, 360, 450, 180}, "", Qt::AlignCenter);
    // Two sliders under one name in one control array: element 0 is the Lo edge (0 to 1999) and
    // element 1 the Hi edge (0 to 12000). Each is centred under its 450-wide label, for example
    // 1200 + (450 - 300) / 2 = 1275.
    sldBW = ControlArray<Slider>({MakeSlider(frFilters, "sldBW", Qt::Vertical, {1275, 570, 300, 1440}, 0, 1999),
                                  MakeSlider(frFilters, "sldBW", Qt::Vertical, {1725, 570, 300, 1440}, 0, 12000)},
                                 "sldBW");
    lblFilterLo = MakeLabel(frFilters, "lblFilterLo", "0", {1200, 2040, 450, 180}, "", Qt::AlignCenter);
    scrollLabelBinding_.Bind(lblFilterLoIndex, lblFilterLo);
    lblFilterHi = MakeLabel(frFilters, "lblFilterHi", "0", {1650, 2040, 450, 180}, "", Qt::AlignCenter);
    scrollLabelBinding_.Bind(lblFilterHiIndex, lblFilterHi);

    // The IF filter takes the upper row and the notch the lower row at the same left of 3360, so
    // the notch sits beneath it; the AGC and noise reducer frames pair up the same way at 5700.
    frIFFilter = MakeFrame(container, "frIFFilter", "IF Filter", {3360, upperRow_, 2280, 1140});
    chkIFFilter = MakeCheck(frIFFilter, "chkIFFilter", "On", "IF Filter On/Off", {120, 240, 900, 240});
    optIFFilter = MakeArray(frIFFilter, "optIFFilter", ButtonArray::Kind::Option,
                            {{"Off", "OFF", {120, 510, 630, 240}},
                             {"Man", "Manually Set IF Filter", {780, 510, 660, 240}},
                             {"Track", "Tracks Main Filters", {1470, 510, 780, 240}}});
    lblIFHiDesc = MakeLabel(frIFFilter, "lblIFHiDesc", "Hi", {120, 810, 300, 195});
    lblIFHi = MakeLabel(frIFFilter, "lblIFHi", "6000", {420, 810, 630, 195});
    scrollLabelBinding_.Bind(lblIFHiIndex, lblIFHi);
    lblIFLoDesc = MakeLabel(frIFFilter, "lblIFLoDesc", "Lo", {1140, 810, 300, 195});
    lblIFLo = MakeLabel(frIFFilter, "lblIFLo", "0", {1440, 810, 630, 195});
    scrollLabelBinding_.Bind(lblIFLoIndex, lblIFLo);

    frNotch = MakeFrame(container, "frNotch", "Notch", {3360, lowerRow_, 2280, 1110});
    chkNotchOn = MakeCheck(frNotch, "chkNotchOn", "On", "Notch On/Off", {120, 195, 690, 240});
    chkNotchAuto = MakeCheck(frNotch, "chkNotchAuto", "Auto", "Auto Notch Mode", {810, 195, 720, 240});
    optNotch = MakeArray(frNotch, "optNotch", ButtonArray::Kind::Option,
                         {{"Man", "Manual Notch", {120, 420, 690, 240}}, {"Auto", "Auto Notch", {810, 420, 720, 240}}});
    chkNotchMirror = MakeCheck(frNotch, "chkNotchMirror", "Mirror", "Notch Mirror", {120, 645, 870, 240});
    chkNotchType = MakeCheck(frNotch, "chkNotchType", "IF", "AF or IF Notch", {990, 645, 540, 240});
    // Each value a blank or more from its letter, the row below the switches.
    lblNotchCDesc = MakeLabel(frNotch, "lblNotchCDesc", "C", {120, 900, 180, 180});
    lblNotchC = MakeLabel(frNotch, "lblNotchC", "1000", {300, 900, 510, 180});
    scrollLabelBinding_.Bind(lblNotchCIndex, lblNotchC);
    lblNotchWDesc = MakeLabel(frNotch, "lblNotchWDesc", "W", {810, 900, 210, 180});
    lblNotchW = MakeLabel(frNotch, "lblNotchW", "100", {1050, 900, 480, 180});
    scrollLabelBinding_.Bind(lblNotchWIndex, lblNotchW);
    lblNotch = MakeLabel(frNotch, "lblNotch", "0", {1530, 180, 360, 180}, "", Qt::AlignCenter);
    lblNotchWidth = MakeLabel(frNotch, "lblNotchWidth", "0", {1890, 180, 360, 180}, "", Qt::AlignCenter);
    // Each notch slider is centred under the value label above it: 1530 + (360 - 300) / 2 = 1560,
    // and 1890 + 30 = 1920 for the width slider.
    sldNotch = MakeSlider(frNotch, "sldNotch", Qt::Vertical, {1560, 360, 300, 690}, 0, 6000);
    sldNotchWidth = MakeSlider(frNotch, "sldNotchWidth", Qt::Vertical, {1920, 360, 300, 690}, 0, 5000);
}

// AGC and noise reducer.
void ReceivePanel::CreateLevelControls(QWidget* container)
{
    frAGC = MakeFrame(container, "frAGC", "AGC", {5700, upperRow_, 2400, 1140});
    // No caption and no tooltip; the option buttons beside it carry the AGC choices.
    chkAGC = MakeCheck(frAGC, "chkAGC", "", "", {120, 240, 270, 240});
    optAGC = MakeArray(frAGC, "optAGC", ButtonArray::Kind::Option,
                       {{"Off", "AGC OFF", {420, 240, 600, 240}},
                        {"Fast", "Fast (CW)", {1050, 240, 660, 240}},
                        {"Normal", "Normal (AM)", {300, 480, 840, 240}},
                        {"Slow", "Slow (SSB)", {1170, 480, 660, 240}},
                        {"u", "", {1860, 480, 420, 240}}});
    txtAGCMaxGain = Make<QSpinBox>(frAGC, "txtAGCMaxGain", {1740, 240, 600, 240});
    // The range is set before the value because QSpinBox clamps setValue to its range, which is 0
    // to 99 until changed, so a ceiling above 99 would otherwise be cut. The upper bound is the
    // same AGCMaxGainLimit that RestoreSettings holds the stored AGCMaxGain to.
    txtAGCMaxGain->setRange(0, AGCMaxGainLimit);
    txtAGCMaxGain->setSuffix(" dB");
    txtAGCMaxGain->setButtonSymbols(QAbstractSpinBox::NoButtons);   // the wheel and the keys step it
    txtAGCMaxGain->setFrame(false);
    txtAGCMaxGain->setValue(AGCMaxGainDecibels);
    MakeLabel(frAGC, "lblAGCAttackDesc", "Att", {120, 750, 360, 180});
    sldAGCAttack = MakeSlider(frAGC, "sldAGCAttack", Qt::Horizontal, {480, 720, 1290, 210}, 5, 1000);
    lblAGCAttack = MakeLabel(frAGC, "lblAGCAttack", "5.0", {1800, 750, 540, 180});
    scrollLabelBinding_.Bind(lblAGCAttackIndex, lblAGCAttack);
    MakeLabel(frAGC, "lblAGCDecayDesc", "Dec", {120, 930, 360, 180});
    sldAGCDecay = MakeSlider(frAGC, "sldAGCDecay", Qt::Horizontal, {480, 900, 1290, 210}, 10, 2000);
    lblAGCDecay = MakeLabel(frAGC, "lblAGCDecay", "5.0", {1800, 930, 540, 180});
    scrollLabelBinding_.Bind(lblAGCDecayIndex, lblAGCDecay);

    frNB = MakeFrame(container, "frNB", "Noise Reducer", {5700, lowerRow_, 2400, 1110});
    chkNB = MakeCheck(frNB, "chkNB", "On", "Experimental Noise Reducer", {120, 240, 690, 240});
    sldNB = MakeSlider(frNB, "sldNB", Qt::Horizontal, {120, 540, 1410, 240}, 0, 10000);
    lblNB = MakeLabel(frNB, "lblNB", "0.00", {120, 840, 690, 180});
    scrollLabelBinding_.Bind(lblNBIndex, lblNB);
    dialNB = Make<Dial>(frNB, "dialNB", {1590, 210, 750, 750});
    dialNB->SetWrap(false);
    // The dial's maximum matches sldNB's range of 0 to 10000, so both controls span the same
    // values.
    dialNB->SetMax(10000);
}

// These controls are placed directly on the container rather than in a frame, at offsets below
// upperRow_ in rows 270 to 330 apart; only sldPwm is placed from lowerRow_. This must run before
// ConnectSwitches and ApplyColours, which use chkTuneLo, chkFlipIQ and chkIQSelectUpper.
void ReceivePanel::CreateInjectionControls(QWidget* container)
{
    const int row = upperRow_;
    chkTuneLo = MakeCheck(container, "chkTuneLo", "Low Side LO", "Lo Side LO Injection (Elektor DRM)",
                          {9720, row + 330, 1440, 240});
    chkIQSelectUpper = MakeCheck(container, "chkIQSelectUpper", "IQ Upper", "Lo Side LO Injection (Elektor DRM)",
                                 {11220, row + 330, 1260, 240});
    chkFlipIQ = MakeCheck(container, "chkFlipIQ", "L<->R", "", {9720, row + 600, 1440, 240});
    MakeLabel(container, "lblBalanceDesc", "Balance", {9720, row + 900, 720, 210});
    sldBalance = MakeSlider(container, "sldBalance", Qt::Horizontal, {10440, row + 870, 2040, 270}, -1000, 1000);
    MakeLabel(container, "lblPhaseDesc", "Phase", {9720, row + 1230, 720, 210});
    sldPhaseAngle =
        MakeSlider(container, "sldPhaseAngle", Qt::Horizontal, {10440, row + 1200, 2040, 270}, -1000, 1000);
    sldPwm = MakeSlider(container, "sldPwm", Qt::Horizontal, {11340, lowerRow_ + 900, 1140, 210}, 0, 100);
    sldPwm->hide();   // a spare control
}

// Frames that take the focus and clear the value labels they hold (0 clears the focus).
void ReceivePanel::ConnectFrameFocus()
{
    // The id list is copied into the connected lambda, so the span FocusFrame receives stays valid
    // for as long as the connection lives. A list held only by this function would dangle once
    // ConnectFrameFocus returns.
    auto hover = [this](Frame* frame, std::vector<int16_t> ids) {
        connect(frame, &Frame::MouseMove, this, [this, frame, ids] { FocusFrame(frame, ids); });
    };
    // The AGC frame's labels come from AGCFrameLabels instead of a literal list.
    hover(frAGC, {AGCFrameLabels.begin(), AGCFrameLabels.end()});
    hover(frIFFilter, {0, 17, 18});
    hover(frNB, {0, 9});
    hover(frNotch, {0, 11, 12});
    // The gain ceiling's box takes the wheel itself: the pointer entering it counts as over its
    // frame, or the attack or decay label focused on the way would step with every notch too.
    txtAGCMaxGain->installEventFilter(this);
}

// The hub focuses the frame first, and then each listed scroll label is dimmed in list order.
void ReceivePanel::FocusFrame(Frame* frame, std::span<const int16_t> labels)
{
    hub_.FocusFrame(frame);
    for (int16_t id : labels)
        hub_.LoLiteScrollLabel(id);
}

void ReceivePanel::ConnectHover()
{
    // These two frames use member slots rather than FocusFrame, because they colour themselves
    // instead of asking the hub to focus them.
    connect(frDemod, &Frame::MouseMove, this, &ReceivePanel::frDemod_MouseMove);
    connect(frFilters, &Frame::MouseMove, this, &ReceivePanel::frFilters_MouseMove);
}

// This clears every frame's focus through the hub and then sets this frame's own colour directly.
// The signal's arguments are ignored.
void ReceivePanel::frDemod_MouseMove(int, int, double, double)
{
    hub_.UnFocusFrames();
    FormControls::SetForeColour(frDemod, FrameFocusColour());
    for (int16_t id : {7, 8, 0})
        hub_.LoLiteScrollLabel(id);
}

void ReceivePanel::frFilters_MouseMove(int, int, double, double)
{
    hub_.UnFocusFrames();
    FormControls::SetForeColour(frFilters, FrameFocusColour());
    for (int16_t id : {0, 7, 8})
        hub_.LoLiteScrollLabel(id);
}

void ReceivePanel::ConnectSwitches()
{
    // Adapts a handler member pointer to the callback ClickRule::Connect takes, so each check box
    // is wired in one line.
    const auto on = [this](QCheckBox* box, void (ReceivePanel::*handler)()) {
        ClickRule::Connect(box, [this, handler] { (this->*handler)(); });
    };
    on(chkDynFilter, &ReceivePanel::chkDynFilter_Click);
    on(chkFlipIQ, &ReceivePanel::chkFlipIQ_Click);
    on(chkIQSelectUpper, &ReceivePanel::chkIQSelectUpper_Click);
    on(chkNB, &ReceivePanel::chkNB_Click);
    on(chkNotchOn, &ReceivePanel::chkNotchOn_Click);
    on(chkNotchAuto, &ReceivePanel::chkNotchAuto_Click);
    on(chkNotchMirror, &ReceivePanel::chkNotchMirror_Click);
    on(chkNotchType, &ReceivePanel::chkNotchType_Click);
    on(chkIFFilter, &ReceivePanel::chkIFFilter_Click);
    on(chkMusic, &ReceivePanel::chkMusic_Click);
    on(chkAGC, &ReceivePanel::chkAGC_Click);
    on(chkTuneLo, &ReceivePanel::chkTuneLo_Click);
    // The dial is connected with plain Qt, outside ClickRule. Each option array forwards the index
    // it reports to its matching handler.
    connect(dialNB, &Dial::Changing, this, &ReceivePanel::dialNB_Changing);
    optMode.OnClick([this](int index) { optMode_Click(index); });
    optFilter.OnClick([this](int index) { optFilter_Click(index); });
    optIFFilter.OnClick([this](int index) { optIFFilter_Click(index); });
    optNotch.OnClick([this](int index) { optNotch_Click(index); });
    optAGC.OnClick([this](int index) { optAGC_Click(index); });
}

// When the injection controls are shown, their colouring is left to ShowInjectionColour. Otherwise
// only chkTuneLo is set, to the scheme's tuning colour, which is read at this call so a changed
// scheme takes effect.
void ReceivePanel::ApplyColours()
{
    if (injectionShown_)
        ShowInjectionColour();
    else
        FormControls::SetForeColour(chkTuneLo, static_cast<uint32_t>(PublicVars::SDRColourSchemes.SDRTuningColour));
}
