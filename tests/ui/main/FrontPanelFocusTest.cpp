/*
 * Tests for the main window's front panel: how a colour scheme reaches its controls, how the
 * pointer focuses scrollable labels and frames, how the wheel, keys and mouse buttons step or
 * reset the focused label, and how the S-meter scale is drawn. The fixture installs a known
 * seven-colour scheme, applies it and turns border highlighting off. Teardown clears the scheme
 * and the focused label id, because both are globals that would otherwise carry into the next
 * test. The Wheel and Key helpers send synthetic events to the window's native handle, not to any
 * one control, so focus routing is exercised as a real device would exercise it.
 */
#include "MainWindowRig.h"
#include "core/PublicFuncs.h"
#include "core/PublicVars.h"
#include "dsp/AGCAndOutputLevel.h"
#include "dsp/ReceiveDefaults.h"
#include "ui/common/ButtonArray.h"
#include "ui/common/FormControls.h"
#include "ui/common/Frame.h"
#include "ui/common/Label.h"
#include "ui/common/PictureBox.h"
#include "ui/common/SevenSegmentLabel.h"
#include "ui/common/Shape.h"
#include "ui/main/MainWindowSettings.h"
#include "ui/main/ScrollLabels.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QSpinBox>
#include <QWheelEvent>
#include <QWindow>

namespace {

// The seven values differ from one another, so each expectation shows which role in the scheme
// gave a control its colour.
constexpr int32_t Background = 0x102030;
constexpr int32_t LabelText = 0x00C0C0;
constexpr int32_t Tuning = 0x0000C8;
constexpr int32_t FrameNormal = 0x808080;
constexpr int32_t FrameFocus = 0xFFFFFF;
constexpr int32_t ValueNormal = 0x00A000;
constexpr int32_t ValueFocus = 0x00FF00;

class FrontPanelFocus : public MainWindowRig
{
protected:
    void SetUp() override
    {
        MainWindowRig::SetUp();
        // winId creates the native window first, so windowHandle() is non-null by the time Wheel
        // and Key send to it.
        window->winId();   // the window the wheel and keys are delivered to
        // The scheme is filled by position and must be set before ApplyColourScheme, which pushes
        // it into every control.
        PublicVars::SDRColourSchemes = {Background, LabelText, FrameFocus, FrameNormal, Tuning, ValueNormal, ValueFocus};
        window->ApplyColourScheme();
        // With highlighting off, a hovered label changes colour only; the hover test turns it on
        // to check the box frame as well.
        HiLiteBorder = false;
    }
    void TearDown() override
    {
        MainWindowRig::TearDown();
        PublicVars::SDRColourSchemes = {};
        FocusedLabelID = 0;
    }

    // Gives direct access to a label's entry in the global ScrollLabels table, so tests can set
    // Value, Default or Disabled without going through the UI.
    static ScrollLabelRecord& Record(int16_t id) { return ScrollLabels[static_cast<size_t>(id)]; }
    static uint32_t Fore(QWidget* control) { return FormControls::ForeColour(control); }

    // The angle is in eighths of a degree, so 120 is one standard notch. The event carries only a
    // vertical angle delta and no pixel delta.
    void Wheel(int angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWheelEvent event(QPointF(2, 2), QPointF(2, 2), QPoint(), QPoint(0, angle), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window->windowHandle(), &event);
    }
    // Only a key press is sent, with no release, so each call counts as exactly one keystroke.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(window->windowHandle(), &event);
    }
};

// Tuning-coloured parts use ScaleColour at 75, 85 or 50 percent of the tuning colour. The power
// button, meter picture and meter segments keep fixed colours that the scheme does not change.
TEST_F(FrontPanelFocus, TheColourSchemeReachesEveryControl)
{
    EXPECT_EQ(FormControls::BackColour(window->Receive->lblFilterHi), static_cast<uint32_t>(Background));
    EXPECT_EQ(Fore(window->Frequency->lblClock), static_cast<uint32_t>(PublicFuncs::ScaleColour(Tuning, 75)));
    EXPECT_EQ(Fore(window->Analyser->lblScopeCtl[0]), static_cast<uint32_t>(LabelText));
    EXPECT_EQ(Fore(window->Receive->chkFlipIQ), static_cast<uint32_t>(LabelText));
    const int mode = window->Receive->optMode.Selected();
    EXPECT_EQ(Fore(window->Receive->optMode[mode]), ButtonArray::ChosenColour) << "the mode in use stays lit";
    EXPECT_EQ(Fore(window->Receive->frDemod), static_cast<uint32_t>(FrameNormal));
    EXPECT_EQ(Fore(window->Receive->lblFilterHi), static_cast<uint32_t>(ValueNormal));
    EXPECT_EQ(Fore(window->Frequency->lblBFO), static_cast<uint32_t>(Tuning));
    EXPECT_EQ(window->Frequency->lbl7Seg[4]->ForeColor(), static_cast<uint32_t>(PublicFuncs::ScaleColour(Tuning, 85)));
    EXPECT_EQ(window->Frequency->shpDP[0]->FillColor(), static_cast<uint32_t>(PublicFuncs::ScaleColour(Tuning, 50)));
    EXPECT_EQ(Fore(window->Power->optPwr[0]), 0x00FF00u);
    EXPECT_EQ(window->SMeter->picSmeter[2]->BackColor(), 0u);
    EXPECT_EQ(window->Frequency->picFreqDisp->BackColor(), static_cast<uint32_t>(Background));
    EXPECT_EQ(window->SMeter->shpSMeterTick[14]->FillColor(), 0x0000FFu) << "the segments keep their design colours";
    // Compares the palette's Base and Window colours, so an unticked option or check box is not
    // drawn in the panel's own background.
    for (QWidget* box : {static_cast<QWidget*>(window->Receive->optMode[0]), static_cast<QWidget*>(window->Receive->chkAGC)})
        EXPECT_NE(box->palette().color(QPalette::Base), box->palette().color(QPalette::Window))
            << "an unticked box stands out from the background";
}

// Hovering a label focuses and lights it; a disabled one is left alone; the RIT label goes
// back to the tuning colour; the bare window clears everything.
TEST_F(FrontPanelFocus, TheLabelUnderThePointerTakesTheFocus)
{
    // Turned on here so the focused label also shows a Box frame, which is taken away again when
    // it loses focus.
    HiLiteBorder = true;
    window->Receive->lblFilterHi->MouseMove(0, 0, 10, 10);
    EXPECT_EQ(FocusedLabelID, 7);
    EXPECT_EQ(Fore(window->Receive->lblFilterHi), static_cast<uint32_t>(ValueFocus));
    EXPECT_EQ(window->Receive->lblFilterHi->frameShape(), QFrame::Box);
    // A label that is disabled at start does not take the focus, but moving onto it still
    // unfocuses the previous label and restores its normal colour and frame.
    window->Receive->lblNotchC->MouseMove(0, 0, 10, 10);
    EXPECT_EQ(FocusedLabelID, 0) << "disabled at start";
    EXPECT_EQ(Fore(window->Receive->lblFilterHi), static_cast<uint32_t>(ValueNormal));
    EXPECT_EQ(window->Receive->lblFilterHi->frameShape(), QFrame::NoFrame);
    window->Frequency->lblBFO->MouseMove(0, 0, 10, 10);
    EXPECT_EQ(Fore(window->Frequency->lblBFO), static_cast<uint32_t>(ValueFocus));
    // lblBFO unfocuses back to the tuning colour rather than ValueNormal: each label returns to
    // its own resting colour.
    window->Form_MouseMove(0, 0, 10, 10);
    EXPECT_EQ(FocusedLabelID, 0);
    EXPECT_EQ(Fore(window->Frequency->lblBFO), static_cast<uint32_t>(Tuning));

    // Frames follow the same rule, using the FrameFocus and FrameNormal colours.
    window->Receive->frFilters_MouseMove(0, 0, 10, 10);
    EXPECT_EQ(Fore(window->Receive->frFilters), static_cast<uint32_t>(FrameFocus));
    // The band selector is laid out from 90 twips, 270 high: found on the frame's top edge.
    const double onTopEdge = 120;
    // An x of exactly 90 lies on the selector's edge and does not reveal it, yet the move still
    // returns frFilters to normal.
    window->BandPlan->frPresets_MouseMove(0, 0, 90, onTopEdge);
    EXPECT_FALSE(window->BandPlan->cboBandSelect->isVisible()) << "the edge itself reveals nothing";
    EXPECT_EQ(Fore(window->Receive->frFilters), static_cast<uint32_t>(FrameNormal));
    // isVisible is true only once the window itself is shown, so the reveal can be checked only
    // after show(). The next move, 15 twips inside the edge, reveals the selector.
    window->show();
    window->BandPlan->frPresets_MouseMove(0, 0, 90 + 15, onTopEdge);
    EXPECT_TRUE(window->BandPlan->cboBandSelect->isVisible());
}

// Each wheel notch steps the focused label once, up and down, by the step its keys choose;
// one event counts once however many widgets it is delivered to.
TEST_F(FrontPanelFocus, EachWheelNotchStepsTheFocusedLabelOnce)
{
    // The step triple reads Ctrl / plain / Shift, so a plain notch adds 10 and 3000 becomes 3010.
    // FilterHi and the label text follow the record.
    FocusedLabelID = 7;   // AF upper edge: 1 / 10 / 50
    Record(7).Value = 3000;
    Wheel(120);
    EXPECT_EQ(Record(7).Value, 3010.0f);
    EXPECT_EQ(FilterHi, 3010);
    EXPECT_EQ(window->Receive->lblFilterHi->text(), "3010");
    Wheel(-120);
    EXPECT_EQ(Record(7).Value, 3000.0f);
    Wheel(240);
    EXPECT_EQ(Record(7).Value, 3020.0f) << "two notches in one event";
    for (int quarter = 0; quarter < 4; ++quarter)   // a fine wheel: four quarters are one notch
        Wheel(-30, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(Record(7).Value, 3019.0f) << "Ctrl wins over Shift";
    // Half a notch up, then half a notch down: the change of direction drops the pending half, so
    // neither turn completes a notch and 3019 stays.
    Wheel(60);
    Wheel(-60);
    EXPECT_EQ(Record(7).Value, 3019.0f) << "a turn the other way starts afresh";
    // Shift steps by 50, so 3019 becomes 3069.
    Wheel(120, Qt::ShiftModifier);
    EXPECT_EQ(Record(7).Value, 3069.0f);

    // 11990 plus a Shift step of 50 would reach 12040, but the value is clamped to 12000.
    Record(7).Value = 11990;
    Wheel(120, Qt::ShiftModifier);
    EXPECT_EQ(Record(7).Value, 12000.0f) << "held at Max";

    Record(7).Disabled = true;   // ignores the wheel
    Wheel(120);
    EXPECT_EQ(Record(7).Value, 12000.0f);
    Record(7).Disabled = false;
    FocusedLabelID = 0;
    Wheel(120);                  // nothing focused: passes
    // A plain notch down steps by 50, and the value may go below zero: 0 becomes -50.
    FocusedLabelID = lblOutVolIndex;   // output volume: 10 / 50 / 200
    Record(lblOutVolIndex).Value = 0;
    Wheel(-120);
    EXPECT_EQ(Record(lblOutVolIndex).Value, -50.0f);
    Wheel(120);
    EXPECT_EQ(Record(lblOutVolIndex).Value, 0.0f);
}

// The AGC's gain ceiling box takes the wheel itself. The pointer that comes to it over the
// attack label, which takes the focus on the way, leaves that label unfocused: a notch, as
// the window and then the box under the pointer see it, steps the ceiling alone.
TEST_F(FrontPanelFocus, TheWheelOverTheGainCeilingStepsItAlone)
{
    QSpinBox* ceiling = window->Receive->txtAGCMaxGain;
    ceiling->setValue(AGCMaxGainDefault);
    window->Receive->chkAGC->setChecked(true);
    // Hovering the attack label gives it the focus, which the ASSERT confirms before the ceiling
    // box is entered.
    window->Receive->lblAGCAttack->MouseMove(0, 0, 5, 5);
    ASSERT_EQ(FocusedLabelID, lblAGCAttackIndex);
    const float attack = Record(lblAGCAttackIndex).Value;
    // Entering the spin box takes the focus from the label. The notch is then sent twice, to the
    // window and to the box, and it raises the ceiling by exactly 1 while leaving the attack value
    // untouched.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(ceiling, &enter);
    Wheel(120);
    QWheelEvent notch(QPointF(2, 2), QPointF(2, 2), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(ceiling, &notch);

    EXPECT_EQ(AGCMaxGainDecibels, AGCMaxGainDefault + 1);
    EXPECT_EQ(Record(lblAGCAttackIndex).Value, attack);
    EXPECT_EQ(Fore(window->Receive->lblAGCAttack), static_cast<uint32_t>(ValueNormal));
    // AGCMaxGainDecibels is global, so the box is set back to the default for the tests that
    // follow.
    ceiling->setValue(AGCMaxGainDefault);
}

TEST_F(FrontPanelFocus, KeysStepMoveAndResetTheFocusedLabel)
{
    FocusedLabelID = 8;   // AF lower edge: 1 / 10 / 50
    Record(8).Value = 300;
    // A raises by the plain step (300 to 310). Up with Shift and Ctrl together uses Shift's 50,
    // giving 360. Ctrl-Z then lowers by 1 and Down by 10, giving 349.
    Key(Qt::Key_A);
    Key(Qt::Key_Up, Qt::ShiftModifier | Qt::ControlModifier);   // Shift wins over Ctrl
    EXPECT_EQ(Record(8).Value, 360.0f);
    Key(Qt::Key_Z, Qt::ControlModifier);
    Key(Qt::Key_Down);
    EXPECT_EQ(Record(8).Value, 349.0f);
    EXPECT_EQ(FilterLo, 349);
    // Space resets to the default of the current filter mode. The record's Default is rewritten
    // from FilterTable, and FilterLo follows it.
    FilterMode = 2;
    Key(Qt::Key_Space);
    EXPECT_EQ(Record(8).Default, static_cast<float>(FilterTable[2].DefaultLo));
    EXPECT_EQ(FilterLo, FilterTable[2].DefaultLo);
    FilterMode = 0;

    // Right moves to the next label id and Left to the previous one. The order wraps: from 20,
    // Right gives 1, and from no focus (0), Left gives 20.
    Key(Qt::Key_Right);
    EXPECT_EQ(FocusedLabelID, 9);
    Key(Qt::Key_Left);
    Key(Qt::Key_Left);
    EXPECT_EQ(FocusedLabelID, 7);
    FocusedLabelID = 20;
    Key(Qt::Key_Right);
    EXPECT_EQ(FocusedLabelID, 1);
    const float tuning = Record(1).Value;
    // With label 1 focused, A and Left neither move the focus nor change the record's value.
    Key(Qt::Key_A);
    Key(Qt::Key_Left);
    EXPECT_EQ(FocusedLabelID, 1) << "the frequency display's own keys";
    EXPECT_EQ(Record(1).Value, tuning);
    FocusedLabelID = 0;
    Key(Qt::Key_Left);
    EXPECT_EQ(FocusedLabelID, 20);
}

TEST_F(FrontPanelFocus, TheRightButtonRestoresADefault)
{
    Record(13).Default = 0;
    // Button 2 restores the default. A stored default of 0 is first replaced by half the range,
    // 47.5. The text shows a tenth of the value to one decimal, so 47.5 reads "4.8".
    window->Receive->lblAGCAttack->MouseDown(2, 0, 5, 5);
    EXPECT_EQ(Record(13).Default, 47.5f) << "half the range for a default of 0";
    EXPECT_EQ(Record(13).Value, 47.5f);
    EXPECT_EQ(window->Receive->lblAGCAttack->text(), "4.8");
    DemodMode = DemodModeEnum::SAM;
    const float labelDefault = Record(17).Default;   // the IF filter's mode handlers keep it
    Record(17).Value = 100;
    window->Receive->lblIFHi->MouseDown(2, 0, 5, 5);
    EXPECT_EQ(Record(17).Value, labelDefault);
    // Under DRM, button 1 on the scope X-centre label sets record 15 to 511.
    DemodMode = DemodModeEnum::DRM;
    window->Analyser->lblScopeXCentre->MouseDown(1, 0, 5, 5);
    EXPECT_EQ(Record(15).Value, 511.0f);
}

// The scale's numbers stand clear of the segments, inside the picture; the meter reads
// nothing while the window is minimised.
TEST_F(FrontPanelFocus, TheMeterScaleAndAMinimisedWindow)
{
    // With the noise floor at 1, the tooltip reads a backoff of 0.00 dB. The drawing calls are
    // recorded, not painted, so each printed number can be checked.
    window->SMeter->NoiseFloor = 1.0f;
    PictureBox& meter = *window->SMeter->picSmeter[2];
    std::vector<DrawOperation> drawn;
    meter.SetRecorder(&drawn);
    window->SMeter->DrawSMeter();
    meter.SetRecorder(nullptr);
    EXPECT_EQ(meter.toolTip(), "Meter Backoff=0.00 dB");
    const QFontMetricsF metrics(meter.font());
    int numbers = 0;
    for (const DrawOperation& op : drawn) {
        if (op.kind != DrawOperation::Kind::Print)
            continue;
        ++numbers;
        // Each number's box is the pixel position of its user coordinates, sized by the font. It
        // must not overlap any segment and must end within the picture, allowing half a pixel.
        const QRectF box(meter.UserToPixel(op.x1, op.y1), QSizeF(metrics.horizontalAdvance(op.text), metrics.height()));
        for (const Shape* segment : window->SMeter->shpSMeterTick)
            EXPECT_FALSE(box.intersects(QRectF(segment->geometry()))) << op.text.toStdString();
        EXPECT_LE(box.bottom(), meter.height() + 0.5) << op.text.toStdString();
    }
    EXPECT_EQ(numbers, 17);
    // While the window is minimised, a strong reading lights no segment. Once it is restored, the
    // same reading lights segment 14.
    window->showMinimized();
    window->SMeter->UpdateSMeterBar(20000.0f);
    EXPECT_FALSE(window->SMeter->shpSMeterTick[0]->isVisibleTo(window->SMeter->picSmeter[2]));
    window->showNormal();
    window->SMeter->UpdateSMeterBar(20000.0f);
    EXPECT_TRUE(window->SMeter->shpSMeterTick[14]->isVisibleTo(window->SMeter->picSmeter[2]));
}

} // namespace
