/*
 * Drives the configuration window through the ConfigRig fixture and checks what each control
 * shows, and what Apply, OK, Cancel and the close box put into the live receiver state. A test
 * opens the window with Open(), sets its controls directly or through Choose, clicks its buttons,
 * and then reads the global receiver objects (VFO, its oscillator, the port interfaces), the main
 * window, and the message boxes and file dialogs the rig records. Several expectations compare
 * against the rig's starting model, such as its 45 MHz IF. A second fixture loads a plan of three
 * sub-bands before the rig starts, so that the front panel shows chosen buttons, and checks that
 * configuration changes keep their colours.
 */
#include "ConfigRig.h"
#include "support/CaptionCheck.h"

#include "audio/QELVODX8.h"
#include "core/NumberFormat.h"
#include "core/Numeric.h"
#include "core/PublicVars.h"
#include "core/modIniFiles.h"
#include "platform/AppPaths.h"
#include "dsp/ReceiveDefaults.h"
#include "dsp/ReceiveState.h"
#include "fakes/FakeSettingsStore.h"
#include "radio/HardwareObjects.h"
#include "radio/RXDefinitions.h"
#include "radio/frmCalibrate.h"
#include "support/BandPlanFile.h"
#include "support/ChildChecks.h"
#include "ui/common/ButtonArray.h"
#include "ui/common/FormControls.h"
#include "ui/common/Label.h"
#include "ui/common/Shape.h"
#include "ui/config/ColourSchemeEditor.h"
#include "ui/main/MainWindowSettings.h"
#include "ui/main/ReceivePanel.h"
#include "ui/main/ScrollLabels.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTimer>

namespace {

using Device = FakeSoundBackend::Device;

// An empty fixture: each test gets ConfigRig's main window, fakes and recorders as the rig sets
// them up.
class ConfigDialog : public ConfigRig
{
};

TEST_F(ConfigDialog, EveryTabIsFilledFromTheLiveSettings)
{
    // These globals are set before Open(), so each expectation below shows that a tab reads the
    // live value at opening.
    PublicVars::SDRColourSchemes.SDRTuningColour = 0x123456;
    EnableShaftEncoder = false;
    SaveRecordingsPath = "/tmp/recordings";
    ScrollLabels[19].Default = 12;
    // Set as 0x378; the tab shows it in the "&H" hex form, "&H378".
    DDSParallelIF->PortAddress(0x378);
    // A wait of 5e-6 s appears in the bit period field with nine decimals, "0.000005000".
    DDSSerialIF->WaitTime(5e-6);
    frmConfig* config = Open();
    ASSERT_NE(config, nullptr);
    EXPECT_TRUE(ConfigFormOpen);
    EXPECT_EQ(config->windowTitle(), "ZOZEVERE - Configuration");
    EXPECT_EQ(config->cboSDRModel->count(), static_cast<int>(RXDefinitions::RXModels.size()));
    EXPECT_EQ(config->cboSDRModel->currentText(), "Vantrel RAV1");
    // Frequencies are grouped in threes with spaces: 45000000 shows as "45 000 000".
    EXPECT_EQ(config->txtIFFrequency->text(), "45 000 000");
    EXPECT_EQ(config->txtDDSClkin->text(), "360 096 000");
    EXPECT_EQ(config->cboVFOMult->count(), 4);
    EXPECT_EQ(config->cboPLLMultiplier->itemText(15), "32768");
    EXPECT_EQ(config->optIF.Selected(), 3);
    EXPECT_EQ(config->txtPortAddress->text(), "&H378");
    EXPECT_EQ(config->txtBitPeriod->text(), "0.000005000");
    EXPECT_EQ(config->cboComPort->count(), 16);
    EXPECT_FALSE(config->chkShaftAutoRate->isEnabled());
    EXPECT_FALSE(config->chkUseSPL->isEnabled());
    EXPECT_EQ(config->txtSaveRecordingsPath->text(), "/tmp/recordings");
    // The smoothing count field takes its text from the default of scroll label 19.
    EXPECT_EQ(config->txtSpectrumDisplaySmoothingCount->text(), "12");
    EXPECT_EQ(config->Colours->SwatchColour(ColourSchemeEditor::SDRTuning), 0x123456);
    EXPECT_EQ(config->Colours->SwatchColour(ColourSchemeEditor::ScopeGraticule), window->SpectrumAnalyser->GraticuleColour());
    // The devices as ALSA describes them, with their names; device k is entry k - 1.
    EXPECT_EQ(config->cboPlayDevices->itemText(0), "Default sound device  [default]");
    EXPECT_EQ(config->cboCapDevices->itemText(1), "Line in  [hw:0,0]");
    EXPECT_EQ(config->cboCapDevices->currentIndex(), window->SoundCard->CurrentCaptureDevice() - 1);
    EXPECT_TRUE(config->lblAbout->text().contains("ZOZEVERE"));
    EXPECT_FALSE(config->lblAbout->text().contains("example")) << "no address that does not exist";
}

// Cancel only hides the window, so the next Open() returns the same object with the typed text
// still in it. The close box deletes it once deferred deletions run, and the Open() after that
// builds a new window from the live IF.
TEST_F(ConfigDialog, CancelKeepsTheEditsAndTheCloseBoxLoadsAfresh)
{
    frmConfig* config = Open();
    config->txtIFFrequency->setText("1 000");
    config->cmdCancel->click();
    EXPECT_FALSE(ConfigFormOpen);
    EXPECT_FALSE(config->isVisible());
    EXPECT_EQ(VFO->IFFrequency(), 45000000) << "Cancel applies nothing";
    EXPECT_EQ(Open(), config);
    EXPECT_EQ(config->txtIFFrequency->text(), "1 000");
    config->close();
    // The close posts a deferred delete; flushing it here is what makes the last Open() build a
    // fresh window instead of returning the old one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(ConfigFormOpen);
    EXPECT_EQ(Open()->txtIFFrequency->text(), "45 000 000");
}

// Choosing a model only refills the controls. A value stored in that model's settings section wins
// over its table row, and the live VFO keeps the starting model's IF until Apply.
TEST_F(ConfigDialog, AModelChoiceShowsThatModelsStoredValuesOrItsTableValues)
{
    // Stored under the section of the model chosen second, so that choice must read the section
    // rather than the table.
    Settings::SaveSetting("RXModel.IQ,AD9850 DDS", "OscMultiplier", "3");
    frmConfig* config = Open();
    Choose(config->cboSDRModel, "Elektor DRM - Teluro");
    // The first model chosen has nothing stored, so its table values show: a 455 kHz IF, a 50 MHz
    // clock and interface button 0.
    EXPECT_EQ(config->txtIFFrequency->text(), "0 455 000");
    EXPECT_EQ(config->txtDDSClkin->text(), "50 000 000");
    EXPECT_EQ(config->optIF.Selected(), 0);
    EXPECT_EQ(VFO->IFFrequency(), 45000000) << "only the controls change";
    Choose(config->cboSDRModel, "IQ,AD9850 DDS");
    EXPECT_EQ(config->cboVFOMult->currentText(), "4") << "3 rounds to the entry of 4";
    EXPECT_EQ(config->optIF.Selected(), 1);
    config->cboIOUPDBitNo->setCurrentIndex(7);
    // The parallel port defaults take the IOUPD bit and bit period from the chosen model's row
    // (RXModels[2]), overwriting the index 7 just set.
    config->cmdParallelPortDefaults_Click();
    EXPECT_EQ(config->cboIOUPDBitNo->currentIndex(), RXDefinitions::RXModels[2].IOUPDBitNo);
    EXPECT_EQ(config->txtParallelPortBitPeriod->text(), "0.000005000");
}

// The two checks end the step with their message; everything before them stays applied.
struct CheckCase
{
    // Typed into the IF frequency field.
    const char* ifText;
    // Typed into the CLKIN field.
    const char* clockText;
    // The expected prompt of the one box Apply shows.
    const char* message;   // nullptr: accepted
};

// Each case gets a fresh rig and one pair of IF and clock texts.
class ApplyChecks : public ConfigRig, public ::testing::WithParamInterface<CheckCase>
{
};

TEST_P(ApplyChecks, RefuseWithTheirMessage)
{
    const CheckCase c = GetParam();
    frmConfig* config = Open();
    config->txtIFFrequency->setText(c.ifText);
    config->txtDDSClkin->setText(c.clockText);
    // The mute box is flipped so that a step after the checks shows whether Apply reached it: a
    // refused check must leave MuteAFOnDRM as it was, and an accepted one must change it.
    config->chkMuteAFOnDRM->setChecked(!MuteAFOnDRM);
    // Read after the box is flipped; the checkbox alone leaves the global alone, and only Apply
    // changes it.
    const bool muteBefore = MuteAFOnDRM;
    config->cmdApply->click();
    if (c.message) {
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.Last().prompt, c.message);
        EXPECT_EQ(boxes.Last().title, "ZOZEVERE - Configuration CLKIN - ERROR");
        EXPECT_EQ(MuteAFOnDRM, muteBefore) << "no later step ran";
    } else {
        EXPECT_TRUE(boxes.boxes.empty()) << boxes.Last().prompt;
        EXPECT_NE(MuteAFOnDRM, muteBefore);
        // The clock in force is the typed value rounded to a whole number: "1.5" gives floor(1.5 +
        // 0.5) = 2.
        EXPECT_EQ(VFO->OscType()->ClkIn(), std::floor(Numeric::Val(c.clockText) + 0.5));
    }
}

// The clock check refuses "1" and accepts "1.5", and an IF of "0" passes its own check. The
// overflowing texts cover a decimal past the double range, a value past what the IF field holds,
// and a 24-digit hex literal.
INSTANTIATE_TEST_SUITE_P(
    IFAndClock, ApplyChecks,
    ::testing::Values(CheckCase{"-1", "100 000 000", "IF Frequency must be greater than 0.0 MHZ"},
                      CheckCase{"0", "1", "CLKIN must be greater than 1.0000 MHZ"},
                      CheckCase{"0", "1.5", nullptr}, CheckCase{"0 455 000", "300 000 000", nullptr},
                      // Numbers too large for any field are refused the same way, never raised.
                      CheckCase{"1e309", "100 000 000", "IF Frequency must be greater than 0.0 MHZ"},
                      CheckCase{"3e9", "100 000 000", "IF Frequency must be greater than 0.0 MHZ"},
                      CheckCase{"0", "1e309", "CLKIN must be greater than 1.0000 MHZ"},
                      CheckCase{"0", "&H7FFFFFFFFFFFFFFFFFFFFFFF", "CLKIN must be greater than 1.0000 MHZ"}));

// Each tab's edits go through one OK. Each expectation names where one control's value lands in
// the receiver, the main window or the globals.
TEST_F(ConfigDialog, ApplyPutsEveryTabsValuesInForce)
{
    frmConfig* config = Open();
    config->chkLoLO->setChecked(true);
    config->txtIFFrequency->setText("0 455 000");
    config->txtDDSClkin->setText("125 000 000");
    config->cboVFOMult->setCurrentIndex(2);
    // Index -1 leaves the PLL combo with no entry chosen, so the multiplier read before OK must
    // still be in force after it.
    config->cboPLLMultiplier->setCurrentIndex(-1);
    const int32_t pll = VFO->PLLMultiplier();
    config->txtParallelPortBitPeriod->setText("0.000010000");
    config->txtPortAddress->setText("&H278");
    // 100000 is past the smoothing label's Max, so both the analyser's default count and the
    // label's default end at Max.
    config->txtSpectrumDisplaySmoothingCount->setText("100000");
    config->txtXtalFrequency->setText("0 455 000");
    config->optDreamWindow.Select(2);
    // Checking this box at OK also hides the title bar (TitleBarHidden).
    config->FormCaptionOffOnPwrOn->setChecked(true);
    config->Colours->SetSwatchColour(ColourSchemeEditor::SDRBackGround, 0x102030);
    config->Colours->SetSwatchColour(ColourSchemeEditor::NormalScrollLabel, 0x405060);
    VFOControl = false;   // a crystal receiver takes the crystal text
    config->cmdOK->click();
    EXPECT_FALSE(config->isVisible());
    EXPECT_FALSE(ConfigFormOpen);
    EXPECT_FALSE(VFO->HiSideLo());
    EXPECT_EQ(VFO->IFFrequency(), 455000);
    EXPECT_DOUBLE_EQ(VFO->OscType()->ClkIn(), 125000000);
    EXPECT_EQ(window->lblCLKINFreq->text(), "125 000 000") << "the clock in force is shown";
    EXPECT_EQ(window->lblIFFreq->text(), "0 455 000");
    EXPECT_EQ(VFO->OscMultiplier(), 4);
    EXPECT_EQ(VFO->PLLMultiplier(), pll) << "no entry chosen, no change";
    EXPECT_EQ(SoftDDS->BaseFrequency(), 455000) << "blanks read as in the IF and clock texts";
    EXPECT_EQ(DDSParallelIF->PortAddress(), 0x278);
    EXPECT_DOUBLE_EQ(DDSParallelIF->WaitTime(), 0.00001);
    EXPECT_EQ(window->SpectrumAnalyser->DefaultSmoothCount, static_cast<int32_t>(ScrollLabels[19].Max))
        << "held to the smoothing label's range";
    EXPECT_EQ(ScrollLabels[19].Default, ScrollLabels[19].Max);
    EXPECT_EQ(ScrollLabels[6].NormalColour, 0x405060);
    EXPECT_EQ(DreamWindowStyle, 2);
    EXPECT_TRUE(FormCaptionOffOnPwrOn);
    EXPECT_TRUE(TitleBarHidden);
    EXPECT_EQ(PublicVars::SDRColourSchemes.SDRBackgroundColour, 0x102030);
    EXPECT_EQ(window->windowTitle(), "ZOZEVERE - Vantrel RAV1");
    // The statistics show the oscillator in force, the receiver off.
    EXPECT_EQ(window->Statistics->lblStatsVal[3]->text().toStdString(), Format(VFO->OscOut() / 10.0, "#0 000 000 Hz"));
}

// The calibration window hands its clock to the oscillator at once: the clock shown beside
// the recorder follows then, also when this window's edits are cancelled after.
TEST_F(ConfigDialog, ACalibratedClockIsShownAtOnce)
{
    frmConfig* config = Open();
    const double before = VFO->OscType()->ClkIn();
    // The zero-delay timer fires from the event loop. It reaches the calibration window only if
    // clicking cmdCalDDS runs a loop while that window is shown. It then types an official
    // frequency 100 above the tuned one (TunedFrequency / 10, rounded by CLng) and applies it,
    // which moves the clock.
    QTimer::singleShot(0, [] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* calibrate = qobject_cast<frmCalibrate*>(top); calibrate && calibrate->isVisible()) {
                const int32_t tuned = Numeric::CLng(VFO->TunedFrequency() / 10.0);
                calibrate->txtOfficialFreq->setText(QString::number(tuned + 100));
                calibrate->cmdApply->click();
            }
        }
    });
    config->cmdCalDDS->click();
    // Cancel after the calibration must not undo the clock the calibration has already handed to
    // the oscillator.
    config->cmdCancel->click();
    ASSERT_NE(VFO->OscType()->ClkIn(), before) << (boxes.boxes.empty() ? "" : boxes.Last().prompt);
    // The spaces of the grouped label are removed before parsing, so "125 000 000" reads as
    // 125000000.
    EXPECT_EQ(window->lblCLKINFreq->text().remove(' ').toDouble(), VFO->OscType()->ClkIn());
}

// The VFO, its chip and the chip's transport save their settings in one write of the
// settings file: one write per key, each waiting for a busy disk, held the receiver up.
TEST_F(ConfigDialog, ApplySavesTheReceiversSettingsInOneWrite)
{
    frmConfig* config = Open();
    // Made after Open(), so what it records is the Apply.
    FakeSettingsStore store;
    config->cmdApply->click();
    EXPECT_EQ(store.writeAllCount, 1);
    // Every key written went through the one batched write; more than two keys shows that both the
    // VFO's keys and the chip's joined it.
    EXPECT_EQ(store.keysWrittenTogether, store.writeCount);
    EXPECT_GT(store.writeCount, 2) << "the VFO's keys and the chip's";
    EXPECT_NE(std::find(store.written.begin(), store.written.end(),
                        FakeSettingsStore::name("RXModel.Vantrel RAV1", "IFFrequency")),
              store.written.end());
}

// OK with a settings file that cannot be read (a pipe here), which no read of this run has
// met yet, shows one box, the failed read's: the receiver's settings are held for the run, the
// file left as it is; no second box gives other advice.
TEST_F(ConfigDialog, OKWithAnUnreadableSettingsFileShowsOneBox)
{
    frmConfig* config = Open();
    const std::string path = AppPaths::SettingsFilePath();
    // The real settings file is moved aside and a named pipe made in its place. The two lines
    // after the check remove the pipe and put the file back, so later tests read real settings
    // again.
    std::filesystem::rename(path, path + ".aside");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    ExpectInChild([&] {
        config->cmdOK->click();
        ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.Last().prompt;
        // rfind with position 0 is a starts-with test: the prompt must begin with the failed
        // read's sentence.
        EXPECT_EQ(boxes.Last().prompt.rfind("The settings could not be read. ", 0), 0u) << boxes.Last().prompt;
        EXPECT_NE(boxes.Last().prompt.find("leaves the file as it is"), std::string::npos) << boxes.Last().prompt;
    });
    std::filesystem::remove(path);
    std::filesystem::rename(path + ".aside", path);
}

TEST_F(ConfigDialog, AModelChangeSetsTheReceiverUpAgainRetitlesAndResetsTheRIT)
{
    // The RIT is set on both its label and the global, so the reset to 0 after a model change is
    // visible.
    ScrollLabels[20].Value = 500;
    RITOffset = 500;
    // The old VFO is kept so the test can show that a model change builds a new VFO rather than
    // reconfiguring this one.
    const std::shared_ptr<clsVFO> before = VFO;
    frmConfig* config = Open();
    Choose(config->cboSDRModel, "IQ,Crystal Controlled");
    config->cmdApply->click();
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.Last().prompt;
    EXPECT_EQ(SDRModelNo, 4);
    EXPECT_NE(VFO, before) << "a new VFO";
    EXPECT_EQ(VFO->OscType(), SoftDDS);
    EXPECT_EQ(RITOffset, 0);
    EXPECT_EQ(window->windowTitle(), "ZOZEVERE - IQ,Crystal Controlled");
    // After Apply the window takes the applied model as its initial one.
    EXPECT_EQ(config->InitialSDRModelNo, 4);
    EXPECT_EQ(window->lblCLKINFreq->text().toStdString(), "0 048 000") << "the new model's clock, not the one started with";
    EXPECT_EQ(window->lblIFFreq->text().toStdString(), "0 012 000");
}

// A new pair restarts a running sound card on it; a stopped one only takes the devices;
// an unchanged pair leaves the sound card alone.
TEST_F(ConfigDialog, ANewDevicePairRestartsTheSoundCardOnIt)
{
    frmConfig* config = Open();
    config->cmdApply->click();
    // Apply with the devices unchanged opens nothing, so the fake capture device keeps an empty
    // name.
    EXPECT_EQ(sound->Of(SoundDirection::Capture).Name, "") << "unchanged: not opened";

    // With the sound card stopped, a new capture device is only opened and taken; the card stays
    // out of action.
    Choose(config->cboCapDevices, "Line in");
    config->cmdApply->click();
    EXPECT_EQ(sound->Of(SoundDirection::Capture).Name, "hw:0,0");
    EXPECT_FALSE(window->SoundCard->InAction());

    // Power on starts the card, so the next device change must restart it on the new pair:
    // playback on "Speakers" and capture still running.
    window->Power->optPwr[0]->setChecked(true);
    ASSERT_TRUE(window->SoundCard->InAction());
    Choose(config->cboPlayDevices, "Speakers");
    config->cmdApply->click();
    EXPECT_TRUE(window->SoundCard->InAction());
    EXPECT_EQ(sound->Of(SoundDirection::Playback).Name, "hw:0,0");
    EXPECT_TRUE(sound->Of(SoundDirection::Capture).Running);
    // "Speakers" is the second entry, so device 2.
    EXPECT_EQ(window->SoundCard->CurrentPlaybackDevice(), 2);
    // Power is turned off again before the test ends.
    window->Power->optPwr[1]->setChecked(true);
}

TEST_F(ConfigDialog, DefaultsResetTheirOwnGroups)
{
    frmConfig* config = Open();
    // Every swatch is set to one colour, so each defaults button shows exactly which swatches it
    // resets and which it leaves.
    for (int i = 0; i < ColourSchemeEditor::SwatchCount; ++i)
        config->Colours->SetSwatchColour(static_cast<ColourSchemeEditor::Swatch>(i), 0x010101);
    config->Colours->cmdSDRControlDefaults->click();
    EXPECT_EQ(config->Colours->SwatchColour(ColourSchemeEditor::SDRFrameFocus), 0xFFFF00);
    EXPECT_EQ(config->Colours->SwatchColour(ColourSchemeEditor::SDRLabel), 0xBFBF00);
    EXPECT_EQ(config->Colours->SwatchColour(ColourSchemeEditor::ScopeYText), 0xFF7F00);
    EXPECT_EQ(config->Colours->SwatchColour(ColourSchemeEditor::ControlNormal), 0x010101);
    config->Colours->SetSwatchColour(ColourSchemeEditor::SDRTuning, 0x010101);
    config->Colours->cmdScopeDefaults->click();
    EXPECT_EQ(config->Colours->SwatchColour(ColourSchemeEditor::ControlNormal), 0xC0C000);
    EXPECT_EQ(config->Colours->SwatchColour(ColourSchemeEditor::ControlFocused), 0xFF);
    EXPECT_EQ(config->Colours->SwatchColour(ColourSchemeEditor::SDRTuning), 0x010101);

    config->chkDreamRunOnDRM->setChecked(true);
    config->chkCloseSoundCardOnDRM->setChecked(true);
    // The decoder defaults keep run-on-DRM checked, clear close-sound-card and choose window style
    // 1.
    config->cmdDreamDefault->click();
    EXPECT_TRUE(config->chkDreamRunOnDRM->isChecked());
    EXPECT_FALSE(config->chkCloseSoundCardOnDRM->isChecked());
    EXPECT_EQ(config->optDreamWindow.Selected(), 1);
    // An emptied bit period field is filled by its default button.
    config->txtBitPeriod->clear();
    config->cmdBitPeriodDefault->click();
    EXPECT_EQ(config->txtBitPeriod->text(), "0.000005000");
}

TEST_F(ConfigDialog, PickersChangeTheirTextOnlyWhenAFileWasChosen)
{
    frmConfig* config = Open();
    config->txtPathToDream->setText("/opt/dream/dream");
    // A cancelled pick must leave the typed path; a chosen file replaces it.
    dialogs.CancelFile();
    config->cmdFindDREAM->click();
    EXPECT_EQ(config->txtPathToDream->text(), "/opt/dream/dream");
    dialogs.ChooseFile("/usr/local/bin/dream");
    config->cmdFindDREAM->click();
    EXPECT_EQ(config->txtPathToDream->text(), "/usr/local/bin/dream");

    // Changed after Open(), so the field still shows the old text while the folder picker must
    // start from this global.
    SaveRecordingsPath = "/srv/old";
    const QString typed = config->txtSaveRecordingsPath->text();
    dialogs.CancelFile();
    config->cmdSavePath->click();
    EXPECT_EQ(config->txtSaveRecordingsPath->text(), typed);
    dialogs.ChooseFile("/srv/recordings");
    config->cmdSavePath->click();
    EXPECT_EQ(config->txtSaveRecordingsPath->text(), "/srv/recordings");
    const FileDialogs::FileRequest& folder = dialogs.fileRequests.back();
    EXPECT_EQ(folder.mode, FileDialogs::Mode::Folder);
    EXPECT_EQ(folder.initialFolder, "/srv/old");
    // The decoder picker before it asked for a file that must exist; the folder request must not
    // inherit that.
    EXPECT_FALSE(folder.fileMustExist) << "the decoder picker's options do not carry over";
}

TEST_F(ConfigDialog, PreviewShowsTheSwatchesWhileHeldAndReturnsTheLoadedColours)
{
    // A copy of the scheme as loaded, taken before the window opens, for comparison after the
    // preview is released.
    const SDRColourScheme loaded = PublicVars::SDRColourSchemes;
    frmConfig* config = Open();
    config->Colours->SetSwatchColour(ColourSchemeEditor::SDRBackGround, 0x224466);
    config->Colours->SetSwatchColour(ColourSchemeEditor::ScopeY1, 0x0000AA);
    // While the preview is held, the swatches go into the live scheme and the analyser; releasing
    // it restores the loaded scheme, and the swatch keeps its edit.
    config->Colours->cmdSDRPreviewColours_MouseDown();
    EXPECT_EQ(PublicVars::SDRColourSchemes.SDRBackgroundColour, 0x224466);
    EXPECT_EQ(window->SpectrumAnalyser->Y1BaseColour(), 0x0000AA);
    config->Colours->cmdSDRPreviewColours_MouseUp();
    EXPECT_EQ(PublicVars::SDRColourSchemes.SDRBackgroundColour, loaded.SDRBackgroundColour);
    EXPECT_EQ(PublicVars::SDRColourSchemes.SDRFrameFocusColour, loaded.SDRFrameFocusColour);
    EXPECT_EQ(config->Colours->SwatchColour(ColourSchemeEditor::SDRBackGround), 0x224466) << "the swatch keeps its edit";
}

TEST_F(ConfigDialog, AThemeIsWrittenAndReadBackKeepingTheFilesOtherSections)
{
    const std::string path = home.file("night.thm");
    {
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The theme file already holds another section, so a save must merge into the file rather
        // than replace it.
        file.write("[Other]\r\nKeep=1\r\n");
    }
    frmConfig* config = Open();
    config->Colours->cmdSDRControlDefaults->click();
    config->Colours->SetSwatchColour(ColourSchemeEditor::ScopeY2, 0x00ABCD);
    dialogs.ChooseFile(path);
    config->Colours->cmdSDRColoursSave->click();
    EXPECT_EQ(modIniFiles::ReadINI("Other", "Keep", "", path), "1");
    EXPECT_EQ(modIniFiles::ReadINI("SDRColours", "Name", "", path), "night.thm");
    // 16776960 is 0xFFFF00 in decimal, the frame focus colour the SDR control defaults set.
    EXPECT_EQ(modIniFiles::ReadINI("SDRColours", "shpSDRFrameFocusColour", "", path), "16776960");
    EXPECT_EQ(dialogs.fileRequests.back().defaultExtension, "thm");
    // A name with no extension gets ".thm", and Name records the file name with it.
    dialogs.ChooseFile(home.file("dawn"));
    config->Colours->cmdSDRColoursSave->click();
    EXPECT_EQ(modIniFiles::ReadINI("SDRColours", "Name", "", home.file("dawn.thm")), "dawn.thm");

    // A value that is not a number, written straight into the file, for the load below to skip.
    modIniFiles::WriteINI("SDRColours", "shpScopeXTextColour", "not a colour", path);
    {
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        // The direct write of one key leaves each other key once in the file.
        EXPECT_EQ(text.count("shpSDRFrameNormalColour"), 1);
    }
    for (int i = 0; i < ColourSchemeEditor::SwatchCount; ++i)
        config->Colours->SetSwatchColour(static_cast<ColourSchemeEditor::Swatch>(i), 0x010101);
    // Every swatch is overwritten first, so the load shows which swatches a theme sets and which
    // it leaves.
    dialogs.CancelFile();
    config->Colours->cmdSDRColoursLoad->click();
    EXPECT_EQ(config->Colours->SwatchColour(ColourSchemeEditor::ScopeY2), 0x010101) << "a cancelled pick changes nothing";
    dialogs.ChooseFile(path);
    config->Colours->cmdSDRColoursLoad->click();
    EXPECT_EQ(config->Colours->SwatchColour(ColourSchemeEditor::ScopeY2), 0x00ABCD);
    EXPECT_EQ(config->Colours->SwatchColour(ColourSchemeEditor::SDRTuning), 0xFF);
    EXPECT_EQ(config->Colours->SwatchColour(ColourSchemeEditor::ScopeXText), 0x010101) << "no number, no colour";
    EXPECT_EQ(config->Colours->SwatchColour(ColourSchemeEditor::ControlNormal), 0x010101) << "not in theme files";
}

// A theme is read once and written once: a pipe chosen as a theme does not hold the window,
// and a folder or a read-only file gives one message naming it and stays as it was.
TEST_F(ConfigDialog, AThemeThatIsNoFileOrIsReadOnlyIsRefusedWithOneMessage)
{
    frmConfig* config = Open();
    config->Colours->SetSwatchColour(ColourSchemeEditor::ScopeY2, 0x00ABCD);
    const std::string pipe = home.file("pipe.thm"), folder = home.file("folder.thm"), locked = home.file("locked.thm");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    // A pipe and a folder are each tried with a load and then a save. Each attempt adds exactly
    // one box that names the path, and the boxes are cleared before the next path.
    for (const std::string& path : {pipe, folder}) {
        dialogs.ChooseFile(path);
        config->Colours->cmdSDRColoursLoad->click();
        ASSERT_EQ(boxes.boxes.size(), 1u) << path;
        EXPECT_NE(boxes.Last().prompt.find(path), std::string::npos);
        dialogs.ChooseFile(path);
        config->Colours->cmdSDRColoursSave->click();
        ASSERT_EQ(boxes.boxes.size(), 2u) << path;
        EXPECT_NE(boxes.Last().prompt.find(path), std::string::npos);
        boxes.boxes.clear();
    }
    // Neither failed load changed the swatch.
    EXPECT_EQ(config->Colours->SwatchColour(ColourSchemeEditor::ScopeY2), 0x00ABCD);

    modIniFiles::WriteINI("SDRColours", "Name", "mine", locked);
    // Only read bits are set, so even the owner cannot write the file.
    QFile::setPermissions(QString::fromStdString(locked), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    dialogs.ChooseFile(locked);
    config->Colours->cmdSDRColoursSave->click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.Last().prompt.find("read-only"), std::string::npos);
    // The refused save wrote no swatch key into the read-only file.
    EXPECT_EQ(modIniFiles::ReadINI("SDRColours", "shpScopeY2Colour", "none", locked), "none");
}

// Saves a picture of each tab beside the test program, for a look at the window.
TEST_F(ConfigDialog, EachTabIsPictured)
{
    frmConfig* config = Open();
    for (int tab = 0; tab < config->TabStrip1->count(); ++tab) {
        config->TabStrip1->setCurrentIndex(tab);
        // Pictures go beside the test program, one numbered file per tab.
        const QString file = QDir(QCoreApplication::applicationDirPath()).filePath(QString("frmConfig-tab%1.png").arg(tab + 1));
        EXPECT_TRUE(config->grab().save(file)) << file.toStdString();
        // Choosing a tab must also show that tab's frame.
        EXPECT_TRUE(config->frConfigs[static_cast<size_t>(tab)]->isVisible());
    }
}

} // namespace

// Every tab of the configuration window shows its captions whole.
TEST_F(ConfigDialog, EveryTabShowsItsCaptionsWhole)
{
    frmConfig* config = Open();
    ASSERT_NE(config, nullptr);
    for (int tab = 0; tab < config->TabStrip1->count(); ++tab) {
        config->TabStrip1->setCurrentIndex(tab);
        std::string cut;
        // The cut captions are joined, so a failure prints every one for the tab in its message.
        for (const std::string& line : CaptionCheck::CutCaptions(config))
            cut += line + '\n';
        EXPECT_EQ(cut, "") << config->TabStrip1->tabText(tab).toStdString();
        CaptionCheck::SaveScreenshot(config, "frmConfig_" + config->TabStrip1->tabText(tab));
    }
}

// A band of three sub-bands, the second one in use, as the start-up shows it.
const char* const ThreeSubBands =
    "[MainBand]\r\nNumSubBands=2\r\nActiveSubBand=1\r\n"
    "[SubBand.0]\r\nFreqMin=7000000\r\nFreqMax=7100000\r\nFreqCurrent=7050000\r\nDemodMode=2\r\n"
    "[SubBand.1]\r\nFreqMin=7100000\r\nFreqMax=7150000\r\nFreqCurrent=7120000\r\nDemodMode=1\r\nFilterMode=3\r\n"
    "[SubBand.2]\r\nFreqMin=7150000\r\nFreqMax=7200000\r\nFreqCurrent=7160000\r\nDemodMode=2\r\n";

// The text colour of a sub-band button that is not chosen.
constexpr uint32_t SubBandColour = 0x0000C0;
// The text colour of the chosen sub-band button.
constexpr uint32_t ChosenSubBandColour = 0x0000FF;

// The configuration window over a front panel that shows a band: its sub-band, mode and
// filter buttons coloured for what is chosen. (The rig passes the IF through whatever mode
// the buttons show.)
class ConfigOverTheFrontPanel : public ConfigRig
{
protected:
    void SetUp() override
    {
        BandPlans.clear();
        // The plan and main band are set before ConfigRig::SetUp builds the window, so the window
        // starts up showing the band.
        AddBandPlan(home.file("40m.bpl"), "40m", ThreeSubBands);
        CurrentMainBandIndex = 0;
        PublicVars::SetColourSchemeDefaults();   // as the program starts
        ConfigRig::SetUp();
    }
    void TearDown() override
    {
        // The plans are cleared after the rig's teardown, so other fixtures start with none.
        ConfigRig::TearDown();
        BandPlans.clear();
    }

    static uint32_t Fore(const QWidget* control) { return FormControls::ForeColour(control); }

    // Every option button and check box of the main window with its text colour.
    std::map<std::string, uint32_t> ButtonColours() const
    {
        // Keyed by object name, so two snapshots can be compared button by button.
        std::map<std::string, uint32_t> colours;
        for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            if (qobject_cast<const QRadioButton*>(button) || qobject_cast<const QCheckBox*>(button))
                colours[button->objectName().toStdString()] = Fore(button);
        }
        return colours;
    }

    // The buttons whose text colour differs from the one given, with both colours.
    std::vector<std::string> Recoloured(const std::map<std::string, uint32_t>& before) const
    {
        std::vector<std::string> changed;
        for (const auto& [name, colour] : ButtonColours()) {
            // at() throws if a button appears that was not in the snapshot, so a new button fails
            // the test instead of passing unnoticed.
            if (before.at(name) != colour)
                changed.push_back(name + " " + QString::number(before.at(name), 16).toStdString() + " -> " +
                                  QString::number(colour, 16).toStdString());
        }
        return changed;
    }

    // The chosen sub-band in red beside dark red ones, the chosen mode and filter lit.
    void ExpectTheChoicesShown() const
    {
        // Sub-band 1 is the plan's ActiveSubBand, and filter 3 is its FilterMode.
        EXPECT_EQ(Fore(window->BandPlan->optSubBand[1]), ChosenSubBandColour);
        EXPECT_EQ(Fore(window->BandPlan->optSubBand[2]), SubBandColour);
        EXPECT_EQ(Fore(window->Receive->optMode[DemodModeEnum::USB]), ButtonArray::ChosenColour);
        EXPECT_EQ(Fore(window->Receive->optMode[DemodModeEnum::LSB]), ButtonArray::NormalColour);
        EXPECT_EQ(Fore(window->Receive->optFilter[3]), ButtonArray::ChosenColour);
        EXPECT_EQ(Fore(window->Receive->optFilter[0]), ButtonArray::NormalColour);
    }
};

// OK with nothing changed leaves every button as it was: the sub-bands keep their colours,
// the chosen mode and filter stay lit; the receiver keeps its mode and filter.
TEST_F(ConfigOverTheFrontPanel, OKWithoutEditsLeavesEveryButtonInItsColours)
{
    // These asserts confirm that the start-up took the plan's sub-band, mode and filter before any
    // colour is compared.
    ASSERT_EQ(window->BandPlan->optSubBand.Selected(), 1);
    ASSERT_EQ(window->Receive->optMode.Selected(), DemodModeEnum::USB);
    ASSERT_EQ(FilterMode, 3);
    ExpectTheChoicesShown();
    const auto before = ButtonColours();
    Open()->cmdOK->click();
    // Compared with an empty vector, so a failure lists each recoloured button with its old and
    // new hex colours.
    EXPECT_EQ(Recoloured(before), std::vector<std::string>{});
    EXPECT_EQ(window->Receive->optMode.Selected(), DemodModeEnum::USB);
    EXPECT_EQ(FilterMode, 3);
}

// A new label colour reaches the labels and the buttons shown in the label colour, as at a
// start; the buttons that show a choice keep the choice's colours. Previewing a scheme and
// returning to the loaded one leaves them too.
TEST_F(ConfigOverTheFrontPanel, ANewLabelColourLeavesTheChoicesShown)
{
    const auto labelColour = static_cast<uint32_t>(PublicVars::SDRColourSchemes.SDRLabelColour);
    // The IQ flip box shows no choice, so it wears the plain label colour.
    QCheckBox* plain = window->Receive->chkFlipIQ;
    ASSERT_EQ(Fore(plain), labelColour);
    frmConfig* config = Open();
    config->Colours->SetSwatchColour(ColourSchemeEditor::SDRLabel, 0x3060A0);
    config->Colours->cmdSDRPreviewColours_MouseDown();
    EXPECT_EQ(Fore(plain), 0x3060A0u);
    ExpectTheChoicesShown();
    config->Colours->cmdSDRPreviewColours_MouseUp();
    EXPECT_EQ(Fore(plain), labelColour);
    ExpectTheChoicesShown();

    // OK makes the new label colour last: it reaches the plain box and the version label, while
    // the buttons that show a choice keep their colours.
    config->cmdOK->click();
    EXPECT_EQ(Fore(plain), 0x3060A0u);
    EXPECT_EQ(Fore(window->lblVer), 0x3060A0u);
    ExpectTheChoicesShown();
}

