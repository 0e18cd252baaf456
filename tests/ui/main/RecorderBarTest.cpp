#include "MainWindowRig.h"
#include "audio/TrackLog.h"
#include "audio/WavReaderRig.h"
#include "audio/clsWavFile.h"
#include "fakes/FakePerfCounter.h"
#include "ui/common/FormControls.h"
#include "ui/common/FormUnits.h"
#include "ui/common/Frame.h"
#include "ui/common/Label.h"
#include "ui/common/PictureBox.h"
#include "ui/main/frmRecordFileError.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <thread>

namespace {

enum { Record, Play, Pause, Stop, Next, Prev, Loop, Open, Save, Close };

// A disk whose closes can be made to fail.
struct ClosingDisk : FakeWavDisk
{
    int Close(int handle) override
    {
        const int error = FakeWavDisk::Close(handle);
        return closeError != 0 ? closeError : error;
    }
    int closeError = 0;
};

// The main window on the in-memory disk, with half-buffers of two blocks. An error dialog
// is answered as soon as it shows: its text is kept and whileErrorShown runs first.
class RecorderBar : public MainWindowRig
{
protected:
    void SetUp() override
    {
        MainWindowRig::SetUp();
        wav = window->Recorder->WavFile.get();
        wav->RecBlockSizeInSamples(2 * BlockSize);
        QObject::connect(&errorWatch, &QTimer::timeout, [this] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<frmRecordFileError*>(top);
                if (!dialog || !dialog->isVisible())
                    continue;
                errors.push_back(dialog->txtMessage->toPlainText().toStdString());
                if (whileErrorShown)
                    whileErrorShown();
                dialog->OKButton->click();
            }
        });
        errorWatch.start(1);
    }

    void Press(int button) { window->Recorder->cmdWavCtls_Click(button); }
    QString Pattern() const { return window->Recorder->TransportPattern(); }
    uint32_t Face(int button) const { return FormControls::BackColour(window->Recorder->cmdWavCtls[button]); }
    std::string TempFile() const { return home.file(clsWavFile::TempFileLeafName); }

    // Blocks through the receive loop, each followed by the disk work it asked for.
    void Blocks(int count)
    {
        for (int block = 0; block < count; ++block) {
            std::vector<int16_t> left(BlockSize, 1000), right(BlockSize, 0);
            window->SoundCard_DataReady(left, right, BlockSize);
            if (window->Recorder->tmrRecorderWrite.isActive())
                window->Recorder->tmrRecorderWrite_Timer();
            if (window->Recorder->tmrPlaybackRead.isActive())
                window->Recorder->tmrPlaybackRead_Timer();
        }
    }

    // A 48000 Hz file of the given data bytes whose track log holds tracks (F, S, E).
    void OpenFile(const std::string& path, int32_t dataBytes, const std::vector<std::array<int32_t, 3>>& tracks)
    {
        std::vector<TrackLogRecord> log;
        for (const auto& [f, s, e] : tracks)
            log.push_back({QDateTime(QDate(2007, 2, 3), QTime(12, 34, 56)), f, s, e});
        log.emplace_back();
        disk.Put(path, MakeWav(48000, std::vector<uint8_t>(static_cast<size_t>(dataBytes), 1), 16, 1,
                               tracks.empty() ? std::vector<uint8_t>() : TrackLogTrailer::Encode(log)));
        dialogs.ChooseFile(path);
        Press(Open);
    }

    // This run's recording of three blocks left unsaved (its Save cancelled, or closed with
    // Yes at Close and the dialog cancelled); then another recordings folder is applied, as
    // Config's OK does, where an earlier run may have left its recording. Returns the new folder.
    std::string UnsavedThenAnotherFolder(bool closed, bool earlierRunThere)
    {
        Press(Record);
        Blocks(3);
        if (closed) {
            boxes.Answer(MessageBoxes::vbYes);
            Press(Close);
        } else {
            Press(Save);
        }
        const std::string folder = home.file("elsewhere");
        if (earlierRunThere)
            disk.Put(folder + "/" + clsWavFile::TempFileLeafName, EarlierRun(), EarlierRunWritten());
        SaveRecordingsPath = folder;
        boxes.boxes.clear();
        return folder;
    }

    // An earlier run's recording: 1 s, its last write at 22:15:04, so first recorded at 22:15:03.
    static std::vector<uint8_t> EarlierRun() { return MakeWav(48000, std::vector<uint8_t>(96000, 7)); }
    static std::chrono::system_clock::time_point EarlierRunWritten()
    {
        return std::chrono::system_clock::time_point(
            std::chrono::milliseconds(QDateTime(QDate(2024, 5, 6), QTime(22, 15, 4)).toMSecsSinceEpoch()));
    }
    static std::string KeptBox(const std::string& folder)
    {
        return "An unsaved recording was found in " + folder + "/" + clsWavFile::TempFileLeafName +
               "\nIt has been kept as " + folder + "/Recovered 2024-05-06 22.15.03.wav";
    }

    ClosingDisk disk;
    FakeFileDialogs dialogs;
    QTimer errorWatch;
    std::vector<std::string> errors;
    std::function<void()> whileErrorShown;
    clsWavFile* wav = nullptr;
};

const std::string InUse = "\n Another application may be using the file\nClose the file in the other application";

// Each action leaves its own pattern; Record and Close colour the recording options, Pause
// and Loop their buttons (red while on, else the face the other buttons show); Play switches
// the receiver on and Stop off.
TEST_F(RecorderBar, EachActionLeavesItsPatternAndColours)
{
    EXPECT_EQ(Pattern(), "1000000100");
    const uint32_t buttonFace = Face(Record);
    EXPECT_EQ(buttonFace, FormUnits::ToOleColour(window->palette().color(QPalette::Button)));
    boxes.Answer(MessageBoxes::vbNo);   // Close: do not save
    struct Step { int button; const char* pattern; int power; };
    for (const Step step : {Step{Record, "0111000011", -1}, {Pause, "0111000011", -1}, {Pause, "0111000011", -1},
                            {Stop, "1111000011", 1}, {Record, "0111000011", 1}, {Play, "0111000011", 0},
                            {Save, "1111111101", 0}, {Close, "1000000100", 0}}) {
        Press(step.button);
        EXPECT_EQ(Pattern(), step.pattern) << step.button;
        EXPECT_TRUE(step.power < 0 || window->Power->optPwr.Selected() == step.power) << step.button;
        const bool pauseColoured = step.button == Pause || step.button == Stop;
        EXPECT_TRUE(!pauseColoured || Face(Pause) == (wav->IsPaused() ? 0x0000FFu : buttonFace)) << step.button;
        if (step.button == Record) {
            EXPECT_TRUE(wav->IsRecording());
            EXPECT_EQ(FormControls::ForeColour(window->Recorder->frRecordSampling), 0xC0C000u);
            Blocks(3);
        }
    }
    EXPECT_TRUE(dialogs.fileRequests.empty()) << "Save while the recording was replayed saves nothing";
    EXPECT_EQ(std::pair(boxes.Last().prompt, boxes.Last().style),
              std::pair(std::string("Current Recording Not Saved\nDo you want to Save it ?"), int{MessageBoxes::vbYesNo}));
    EXPECT_EQ(FormControls::ForeColour(window->Recorder->frRecordBitsPerSample), 0xFFFF00u);
    EXPECT_TRUE(errors.empty());

    OpenFile(home.file("a.wav"), 4000, {});
    EXPECT_EQ(Pattern(), "1111111101");
    for (const auto& [button, pattern] : {std::pair{Play, "0111111101"}, {Loop, "0111111101"}, {Stop, "1111111111"}}) {
        Press(button);
        EXPECT_EQ(Pattern(), pattern) << button;
    }
    EXPECT_EQ(Face(Loop), 0x0000FFu);
    Press(Loop);
    EXPECT_EQ(Face(Loop), buttonFace);
    EXPECT_EQ(window->Power->optPwr.Selected(), 1);
    window->Recorder->cmdWavCtls[Close]->click();
    EXPECT_EQ(Pattern(), "1000000100");
    EXPECT_TRUE(window->Recorder->picRecorderTrackList->isHidden());
    Press(10), Press(-1);
    EXPECT_EQ(Pattern(), "1000000100");
}

// A temporary file that cannot be created, or a file that cannot be closed, is told in the
// error dialog; presses meanwhile are ignored and the buttons stay as they were.
TEST_F(RecorderBar, FileErrorsAreShownWhileTheBarWaitsAndChangeNothing)
{
    disk.openErrors[TempFile()] = EACCES;
    whileErrorShown = [this] { Press(Open); };
    Press(Record);
    EXPECT_EQ(errors, std::vector<std::string>{"Unable to Create Temporary File " + TempFile() + "\n " +
                                               WavDisk::Describe(EACCES) + " (Error Code=" + std::to_string(EACCES) +
                                               ")\nChoose a folder you can write to with Config, \"Set Save Recordings Path\""});
    disk.openErrors[TempFile()] = EBUSY;
    Press(Record);
    EXPECT_EQ(errors.back(), "Unable to Create Temporary File " + TempFile() + "\n " + WavDisk::Describe(EBUSY) +
                                 " (Error Code=" + std::to_string(EBUSY) + ")" + InUse);
    disk.openErrors.clear();
    EXPECT_TRUE(dialogs.fileRequests.empty()) << "Open pressed during the dialog did nothing";
    EXPECT_EQ(Pattern(), "1000000100");

    OpenFile(home.file("b.wav"), 4000, {});
    disk.closeError = EIO;
    Press(Close);
    EXPECT_EQ(errors.back(), "Unable to Close " + home.file("b.wav") + InUse);
    EXPECT_EQ(Pattern(), "1111111101");
    EXPECT_TRUE(window->Recorder->picRecorderTrackList->isHidden());
}

// A recording left in the temporary file's place that cannot be read is not removed or
// overwritten by Record: where it cannot be moved, it stays, the recorder's box names it and
// why, no second box follows and nothing starts; once it can be moved, it is kept and the
// recording starts.
TEST_F(RecorderBar, RecordNeverRemovesAnUnreadableLeftoverAndStartsNothingWhileItCannotBeMoved)
{
    const std::vector<uint8_t> leftover = MakeWav(48000, {}, 16, 1, Trailer({}));
    const std::string recovered = home.file("Recovered 2024-05-06 22.15.03.wav");
    disk.Put(TempFile(), leftover,
             std::chrono::system_clock::time_point(
                 std::chrono::milliseconds(QDateTime(QDate(2024, 5, 6), QTime(22, 15, 3)).toMSecsSinceEpoch())));
    disk.lengthErrors[TempFile()] = EIO;
    disk.renameErrors[recovered] = EACCES;
    Press(Record);
    EXPECT_EQ(leftover, disk.Content(TempFile()));
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ("An unsaved recording was found in " + TempFile() + "\nIt could not be moved: " + WavDisk::Describe(EACCES) +
                  " (Error Code=" + std::to_string(EACCES) + ")\nMove or rename the file before recording again.",
              boxes.Last().prompt);
    EXPECT_TRUE(errors.empty()) << "no second box";
    EXPECT_FALSE(wav->IsRecording());
    EXPECT_EQ(Pattern(), "1000000100");

    disk.renameErrors.clear();
    Press(Record);
    EXPECT_EQ(leftover, disk.Content(recovered));
    EXPECT_EQ("An unsaved recording was found in " + TempFile() + "\nIt has been kept as " + recovered, boxes.Last().prompt);
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(wav->IsRecording());
    EXPECT_EQ(Pattern(), "0111000011");
}

// A user who keeps the unsaved recording (the save dialog cancelled) starts nothing and
// sees no error; a recording whose Save could not take its name starts afresh.
TEST_F(RecorderBar, RecordAfterAnUnsavedRecordingAsksOnceAndNeverResumesAClosedFile)
{
    Press(Record);
    Blocks(3);
    Press(Save);   // the dialog is cancelled: the recording stays unsaved
    boxes.Answer(MessageBoxes::vbYes);
    Press(Record);
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(std::pair(Pattern(), wav->StatusOfMedia()), std::pair(QString("1111111111"), clsWavFile::MediaUnsaved));

    disk.removeErrors[home.file("taken.wav")] = EACCES;
    disk.Put(home.file("taken.wav"), {1});
    dialogs.ChooseFile(home.file("taken.wav"));
    Press(Save);   // "Unable to overwrite": the recording is closed and left paused
    ASSERT_TRUE(wav->IsPaused());
    boxes.Answer(MessageBoxes::vbNo);
    Press(Record);
    EXPECT_TRUE(wav->IsRecording());
    EXPECT_EQ(wav->PlayerMode(), clsWavFile::ModeRecording);
}

// No at Record gives up this run's recording in the folder it was made in; the earlier
// run's recording in the new folder is kept, with its box, and the new recording starts there.
TEST_F(RecorderBar, NoAfterTheFolderChangedGivesUpThisRunsRecordingAndKeepsTheEarlierRuns)
{
    const std::string folder = UnsavedThenAnotherFolder(false, true);
    boxes.Answer(MessageBoxes::vbNo);
    Press(Record);
    EXPECT_FALSE(disk.Exists(TempFile())) << "this run's recording, given up";
    EXPECT_EQ(EarlierRun(), disk.Content(folder + "/Recovered 2024-05-06 22.15.03.wav"));
    EXPECT_EQ(KeptBox(folder), boxes.Last().prompt);
    EXPECT_TRUE(wav->IsRecording());
    EXPECT_TRUE(disk.Exists(folder + "/" + clsWavFile::TempFileLeafName));
}

// Where the recording given up cannot be removed, the box names it, not the new folder's
// file, and nothing starts.
TEST_F(RecorderBar, NoAfterTheFolderChangedNamesTheRecordingThatCouldNotBeRemoved)
{
    UnsavedThenAnotherFolder(false, false);
    disk.removeErrors[TempFile()] = EROFS;
    boxes.Answer(MessageBoxes::vbNo);
    Press(Record);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Unable to Create Temporary File " + TempFile() + "\n", 0), 0u) << errors[0];
    EXPECT_TRUE(disk.Exists(TempFile()));
    EXPECT_FALSE(wav->IsRecording());

    // No at Close says the same and closes nothing: the recording is still on offer.
    boxes.Answer(MessageBoxes::vbNo);
    Press(Close);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1], "Unable to Close " + TempFile() + "\n " + WavDisk::Describe(EROFS) + " (Error Code=" +
                             std::to_string(EROFS) + ")\nChoose a folder you can write to with Config, \"Set Save Recordings Path\"");
    EXPECT_EQ(wav->StatusOfMedia(), clsWavFile::MediaUnsaved);
}

// Yes at Record saves this run's recording, closed unsaved, from its own file under the
// name, every block of it; the earlier run's recording is kept beside the new one.
TEST_F(RecorderBar, YesAfterTheFolderChangedSavesThisRunsRecordingAndKeepsTheEarlierRuns)
{
    const std::string folder = UnsavedThenAnotherFolder(true, true);
    boxes.Answer(MessageBoxes::vbYes);
    dialogs.ChooseFile(home.file("mine.wav"));
    Press(Record);
    const WavReader saved = WavReader::Parse(disk.Content(home.file("mine.wav")));
    ASSERT_TRUE(saved.ok);
    EXPECT_EQ(saved.data.size(), 6u * BlockSize) << "the three blocks recorded";
    EXPECT_FALSE(saved.after.empty()) << "with its track log";
    EXPECT_EQ(EarlierRun(), disk.Content(folder + "/Recovered 2024-05-06 22.15.03.wav"));
    EXPECT_EQ(KeptBox(folder), boxes.Last().prompt);
    EXPECT_TRUE(wav->IsRecording());
}

// With nothing in the new folder, Yes saves this run's recording and records there.
TEST_F(RecorderBar, YesAfterTheFolderChangedSavesIntoAnEmptyNewFolder)
{
    const std::string folder = UnsavedThenAnotherFolder(false, false);
    boxes.Answer(MessageBoxes::vbYes);
    dialogs.ChooseFile(home.file("mine.wav"));
    Press(Record);
    EXPECT_EQ(WavReader::Parse(disk.Content(home.file("mine.wav"))).data.size(), 6u * BlockSize);
    EXPECT_EQ(boxes.boxes.size(), 1u) << "only the question";
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(wav->IsRecording());
    EXPECT_TRUE(disk.Exists(folder + "/" + clsWavFile::TempFileLeafName));
}

// No at Close gives the recording up, as No at Record does: its file goes, the next Record
// asks nothing, and the next start brings nothing back.
TEST_F(RecorderBar, CloseAnsweredNoGivesTheRecordingUpForGood)
{
    Press(Record);
    Blocks(5);
    Press(Stop);
    boxes.Answer(MessageBoxes::vbNo);
    Press(Close);
    EXPECT_FALSE(disk.Exists(TempFile()));
    EXPECT_EQ(Pattern(), "1000000100");
    Press(Record);
    EXPECT_EQ(boxes.boxes.size(), 1u) << "only Close's question";
    EXPECT_TRUE(wav->IsRecording());
    Blocks(1);
    boxes.Answer(MessageBoxes::vbNo);
    Press(Close);
    window.reset();
    boxes.boxes.clear();
    window = std::make_unique<frmMain>();
    EXPECT_TRUE(disk.files.empty()) << "nothing recovered";
    EXPECT_TRUE(boxes.boxes.empty());
}

// A recording left unsaved when a file is opened for playback is saved first (Yes), every
// block recorded.
TEST_F(RecorderBar, ARecordingLeftForAFileToPlayKeepsEveryBlock)
{
    Press(Record);
    Blocks(5);
    Press(Stop);
    boxes.Answer(MessageBoxes::vbYes);
    dialogs.ChooseFile(home.file("kept.wav"));
    OpenFile(home.file("a.wav"), 4000, {});
    EXPECT_EQ(WavReader::Parse(disk.Content(home.file("kept.wav"))).data.size(), 10u * BlockSize);
}

// Open asks first about an unsaved recording, as Close does: while it stays unsaved (Yes, and
// the Save dialog cancelled) nothing opens and the bar stays as it was. Yes and a name save it
// from its open file, the only copy once its folder has gone; then the file opens.
TEST_F(RecorderBar, OpenSavesAnUnsavedRecordingFirstAndOpensNothingWhileItStaysUnsaved)
{
    const std::string drive = home.file("drive");
    SaveRecordingsPath = drive;
    Press(Record);
    Blocks(3);
    Press(Save);   // cancelled
    disk.RemoveFolder(drive);
    boxes.Answer(MessageBoxes::vbYes);
    Press(Open);   // Yes, and the Save dialog cancelled
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.Last().prompt, "Current Recording Not Saved\nDo you want to Save it ?");
    EXPECT_EQ(dialogs.fileRequests.back().mode, FileDialogs::Mode::Save) << "no Open dialog";
    EXPECT_EQ(std::pair(Pattern(), wav->StatusOfMedia()), std::pair(QString("1111111111"), clsWavFile::MediaUnsaved));

    boxes.Answer(MessageBoxes::vbYes);
    dialogs.ChooseFile(home.file("kept.wav"));
    OpenFile(home.file("a.wav"), 4000, {});
    EXPECT_EQ(WavReader::Parse(disk.Content(home.file("kept.wav"))).data.size(), 6u * BlockSize);
    EXPECT_EQ(window->Recorder->txtRecordFileName->text(), "a.wav");
}

// A Save that fails at Open opens nothing; No gives the recording up as No at Record does, and
// the file opens.
TEST_F(RecorderBar, OpenAfterAFailedSaveOpensNothingAndNoGivesTheRecordingUp)
{
    Press(Record);
    Blocks(3);   // one half written, one block waiting in memory
    disk.writeFault = [](int64_t offset, int32_t) { return offset > 0 ? ENOSPC : 0; };
    Press(Save);
    boxes.Answer(MessageBoxes::vbYes);
    Press(Open);   // saving first fails again
    EXPECT_EQ(boxes.Last().prompt, boxes.boxes[0].prompt);
    EXPECT_TRUE(dialogs.fileRequests.empty());
    EXPECT_EQ(std::pair(Pattern(), wav->StatusOfMedia()), std::pair(QString("1111111111"), clsWavFile::MediaUnsaved));

    disk.writeFault = nullptr;
    boxes.Answer(MessageBoxes::vbNo);
    OpenFile(home.file("a.wav"), 4000, {});
    EXPECT_FALSE(disk.Exists(TempFile()));
    EXPECT_EQ(wav->StatusOfMedia(), clsWavFile::MediaLoaded);
    Press(Record);
    EXPECT_EQ(boxes.boxes.size(), 4u) << "nothing left to ask about";
}

// A recording whose folder is removed (a removable drive's, say) after its Save's dialog was
// cancelled is saved whole by Yes at the next Record; the new recording then starts in a
// folder that exists, and where the folder in force is gone, the box says to choose one.
TEST_F(RecorderBar, ARecordingWhoseFolderIsRemovedIsSavedByYesAtRecord)
{
    const std::string drive = home.file("drive");
    const std::string driveTemp = drive + "/" + clsWavFile::TempFileLeafName;
    SaveRecordingsPath = drive;
    Press(Record);
    Blocks(3);
    Press(Save);   // cancelled
    disk.RemoveFolder(drive);
    disk.openErrors[driveTemp] = ENOENT;   // the folder is gone: nothing can be created there
    boxes.Answer(MessageBoxes::vbYes);
    dialogs.ChooseFile(home.file("kept.wav"));
    Press(Record);
    EXPECT_EQ(WavReader::Parse(disk.Content(home.file("kept.wav"))).data.size(), 6u * BlockSize);
    EXPECT_EQ(boxes.boxes.size(), 1u) << "only the question";
    EXPECT_EQ(errors, std::vector<std::string>{"Unable to Create Temporary File " + driveTemp + "\n " +
                                               WavDisk::Describe(ENOENT) + " (Error Code=" + std::to_string(ENOENT) +
                                               ")\nChoose a folder that exists with Config, \"Set Save Recordings Path\""});
    SaveRecordingsPath = home.path();
    Press(Record);
    EXPECT_TRUE(wav->IsRecording());
    EXPECT_EQ(boxes.boxes.size(), 1u) << "nothing left to ask about";
}

// Save's dialog opens where the recording was made, whatever folder was saved into last or
// chosen since; where that folder has gone, in the recordings folder in force.
TEST_F(RecorderBar, SavesDialogOpensInTheRecordingsFolder)
{
    const std::string chosen = home.file("chosen");
    const std::string later = home.file("later");
    disk.Put(later + "/other.wav", {});
    SaveRecordingsPath = chosen;
    Press(Record);
    Blocks(1);
    Press(Save);   // cancelled
    EXPECT_EQ(dialogs.fileRequests.back().initialFolder, chosen);
    SaveRecordingsPath = later;
    Press(Save);
    EXPECT_EQ(dialogs.fileRequests.back().initialFolder, chosen);
    disk.RemoveFolder(chosen);
    dialogs.ChooseFile(home.file("kept.wav"));
    Press(Save);
    EXPECT_EQ(dialogs.fileRequests.back().initialFolder, later);
    EXPECT_EQ(WavReader::Parse(disk.Content(home.file("kept.wav"))).data.size(), 2u * BlockSize);
}

// A Save that fails keeps Save on offer, says the same again while the cause lasts, and
// saves the whole recording once it is gone; a Save whose dialog is cancelled keeps it on
// offer too.
TEST_F(RecorderBar, SaveStaysAvailableAfterAFailedSave)
{
    Press(Record);
    Blocks(3);   // one half written, one block waiting in memory
    disk.writeFault = [](int64_t offset, int32_t) { return offset > 0 ? ENOSPC : 0; };
    for (int attempt = 1; attempt <= 2; ++attempt) {
        Press(Save);
        ASSERT_EQ(boxes.boxes.size(), static_cast<size_t>(attempt));
        EXPECT_EQ(boxes.Last().prompt, "Unable to close temporary file " + TempFile() +
                                           "\n Please report this problem to QELVO\n Error Code=" + std::to_string(ENOSPC));
        EXPECT_EQ(Pattern(), "1111111111") << attempt;
    }
    boxes.Answer(MessageBoxes::vbYes);
    Press(Close);   // saving first fails again: nothing is closed
    EXPECT_EQ(boxes.Last().prompt, boxes.boxes[0].prompt);
    EXPECT_EQ(Pattern(), "1111111111");
    disk.writeFault = nullptr;
    dialogs.ChooseFile(home.file("saved.wav"));
    Press(Save);
    EXPECT_EQ(boxes.boxes.size(), 4u);
    EXPECT_EQ(Pattern(), "1111111101");
    EXPECT_EQ(WavReader::Parse(disk.Content(home.file("saved.wav"))).data.size(), 6u * BlockSize);

    Press(Record);
    Blocks(1);
    Press(Save);   // cancelled in the dialog: the recording stays unsaved and Save on offer
    EXPECT_EQ(Pattern(), "1111111111");
    EXPECT_EQ(wav->StatusOfMedia(), clsWavFile::MediaUnsaved);
    dialogs.ChooseFile(home.file("later.wav"));
    Press(Save);
    EXPECT_EQ(Pattern(), "1111111101");
    EXPECT_EQ(wav->StatusOfMedia(), clsWavFile::MediaSaved);
    EXPECT_EQ(WavReader::Parse(disk.Content(home.file("later.wav"))).data.size(), 2u * BlockSize);
    EXPECT_EQ(boxes.boxes.size(), 4u) << "no prompt on the way";
}

// A tone recorded in AM plays back at its recorded level from 1 s after Play, in AM (whose
// AGC held the demodulator's far larger levels before), USB and FM alike.
TEST_F(RecorderBar, ARecordingPlaysAtItsRecordedLevelInEveryMode)
{
    int64_t position = 0;
    // Blocks of an AM station on the IF (a 700 Hz tone on a 12 kHz carrier); the RMS of
    // each block the chain put out.
    const auto station = [&](int count) {
        std::vector<double> levels;
        std::vector<int16_t> left(BlockSize), right(BlockSize, 0);
        for (int block = 0; block < count; ++block) {
            for (int k = 0; k < BlockSize; ++k, ++position) {
                const double t = static_cast<double>(position) / 48000.0;
                left[static_cast<size_t>(k)] = static_cast<int16_t>(std::lround(
                    8000.0 * (1.0 + 0.5 * std::cos(2 * M_PI * 700 * t)) * std::cos(2 * M_PI * 12000 * t)));
            }
            window->SoundCard_DataReady(left, right, BlockSize);
            window->Recorder->tmrRecorderWrite_Timer();
            window->Recorder->tmrPlaybackRead_Timer();
            double power = 0;
            for (const int16_t sample : left)
                power += static_cast<double>(sample) * sample;
            levels.push_back(std::sqrt(power / BlockSize));
        }
        return levels;
    };
    const auto decibels = [](double level, double reference) { return 20 * std::log10(level / reference); };
    constexpr int Second = 48000 / BlockSize;   // 23 blocks

    window->Receive->chkAGC->setChecked(true);
    window->Receive->optMode_Click(DemodModeEnum::AM);   // the rig left the chain in DRM
    window->Deferred->tmrPerfStats_Timer();   // the filters for the mode
    station(3 * Second);
    Press(Record);
    const std::vector<double> recorded = station(5 * Second);
    const double level = recorded.back();
    ASSERT_GT(level, 3000.0);
    Press(Stop);
    for (const int mode : {DemodModeEnum::AM, DemodModeEnum::USB, DemodModeEnum::FM}) {
        window->Receive->optMode_Click(mode);
        window->Deferred->tmrPerfStats_Timer();
        station(3 * Second);   // the AGC holds the live signal's levels in this mode
        Press(Play);
        const std::vector<double> played = station(4 * Second);
        Press(Stop);
        for (size_t block = Second; block < played.size(); ++block)
            ASSERT_NEAR(decibels(played[block], level), 0.0, 1.0) << "mode " << mode << ", block " << block;
    }
}

// Lines carry the track they show: the short middle track is not listed, and clicks, the
// played position and Next/Prev all reach the right track.
TEST_F(RecorderBar, TheTrackListShowsListedTracksAndJumpsByTheirTrackLogIndex)
{
    OpenFile(home.file("t.wav"), 240000, {{{70500000, 44, 96044}, {70600000, 96044, 144043}, {71000000, 144043, 240045}}});
    EXPECT_EQ(window->Recorder->txtRecordingLogHeaders->text(), " F(KHz)   Date      Time   Duration");
    ASSERT_EQ(window->Recorder->lstRecordingLogs->count(), 2);
    EXPECT_EQ(window->Recorder->lstRecordingLogs->item(0)->text(), "  7050 2007-02-03 12:34:56 00:00:01");
    EXPECT_EQ(window->Recorder->lstRecordingLogs->item(1)->text(), "  7100 2007-02-03 12:34:56 00:00:01");
    EXPECT_EQ(window->Recorder->picRecorderTrackList->geometry(), window->BandPlan->frPresets->geometry());
    EXPECT_FALSE(window->Recorder->picRecorderTrackList->isHidden());

    Press(Play);
    window->Recorder->lstRecordingLogs->setCurrentRow(1);
    EXPECT_EQ(wav->NumSamples(), 144044) << "track 2's start";
    window->Recorder->WavFile_DiskRead(50000);   // track 0: line 0, no jump
    EXPECT_EQ(std::pair(window->Recorder->lstRecordingLogs->currentRow(), wav->NumSamples()), std::pair(0, 144044));
    window->Recorder->WavFile_DiskRead(100000);   // the unlisted track leaves the selection
    EXPECT_EQ(window->Recorder->lstRecordingLogs->currentRow(), 0);
    for (const auto& [button, line, start] : {std::tuple{Prev, 1, 144044}, {Next, 0, 45}, {Next, 1, 144044}}) {
        Press(button);
        EXPECT_EQ(std::pair(window->Recorder->lstRecordingLogs->currentRow(), wav->NumSamples()), std::pair(line, start)) << button;
    }

    disk.Put(home.file("8.wav"), MakeWav(48000, std::vector<uint8_t>(96000, 128), 8, 1,   // one byte a sample
                                         TrackLogTrailer::Encode({{QDateTime(QDate(2007, 2, 3), QTime(1, 2, 3)),
                                                                   70500000, 44, 96044}, {}})));
    dialogs.ChooseFile(home.file("8.wav"));
    Press(Open);
    EXPECT_EQ(window->Recorder->lstRecordingLogs->item(0)->text(), "  7050 2007-02-03 01:02:03 00:00:02");

    wav->NumSamples(777);
    window->Recorder->WavFile_CatalogueLoaded(0);
    EXPECT_EQ(window->Recorder->txtRecordingLogHeaders->text(), "No Track Information Found");
    Press(Next), Press(Prev);
    EXPECT_EQ(wav->NumSamples(), 777) << "an empty list never jumps";
}

// A click of the mouse on the line already selected starts its track again, as a click on
// another line does.
TEST_F(RecorderBar, AClickOnTheSelectedTrackLineStartsItsTrackAgain)
{
    OpenFile(home.file("t.wav"), 240000, {{{70500000, 44, 96044}, {71000000, 96044, 240045}}});
    Press(Play);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QListWidget* list = window->Recorder->lstRecordingLogs;
    const auto clickLine = [list](int line) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(line)).center());
    };
    clickLine(1);
    const int32_t trackStart = wav->NumSamples();
    EXPECT_GT(trackStart, 0);
    wav->NumSamples(trackStart + 5000);   // played on
    clickLine(1);
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_EQ(wav->NumSamples(), trackStart);
}

// At the end of a file: the first track again while looping, the bar's Stop otherwise.
TEST_F(RecorderBar, TheEndOfAFileLoopsOrStops)
{
    int ends = 0;
    QObject::connect(&wav->Events, &clsWavFileEvents::PlayEnd, [&] { ++ends; });
    OpenFile(home.file("l.wav"), 6000, {{{70500000, 44, 6045}}});
    Press(Loop);
    Press(Play);
    Blocks(6);
    EXPECT_GE(ends, 2);
    EXPECT_EQ(std::pair(wav->PlayerMode(), Pattern()), std::pair(clsWavFile::ModePlaying, QString("0111111101")));
    Press(Loop);
    Blocks(3);
    EXPECT_EQ(std::pair(wav->PlayerMode(), Pattern()), std::pair(clsWavFile::ModeStopped, QString("1111111111")));
    EXPECT_EQ(std::pair(window->Power->optPwr.Selected(), wav->NumSamples()), std::pair(1, 0));
}

// The options change the recorder only while it is closed, else the previous choice
// comes back; the label gives megabytes per hour.
TEST_F(RecorderBar, RateAndBitsOptionsAreRefusedWhileARecordingIsOpen)
{
    Press(Record);
    window->Recorder->optRecordSampleRate.Select(2);
    window->Recorder->optRecordSamplePerBit.Select(1);
    EXPECT_EQ(std::pair(window->Recorder->optRecordSampleRate.Selected(), window->Recorder->optRecordSamplePerBit.Selected()), std::pair(0, 0));
    EXPECT_EQ(std::pair(wav->Decimator(), wav->BitsPerSample()), std::pair(1, 16));
    boxes.Answer(MessageBoxes::vbNo);
    Press(Close);
    for (const auto& [option, label] : {std::pair{2, "82"}, {4, "21"}, {0, "330"}}) {
        window->Recorder->optRecordSampleRate.Select(option);
        EXPECT_EQ(std::pair(wav->Decimator(), window->Recorder->lblRecordMBytesPerHr->text()), std::pair(1 << option, QString(label)));
    }
    window->Recorder->optRecordSamplePerBit.Select(1);
    EXPECT_EQ(wav->BitsPerSample(), 8);
}

// The disk timers merge their requests and wait for the block loop: a slow block lets the
// window system run, but not the disk write it has asked for.
TEST_F(RecorderBar, DiskWritesRunOnceFromTheirTimerAndNeverInsideTheBlockLoop)
{
    bool inBlock = false;
    int dataWrites = 0, writesInBlock = 0;
    disk.writeFault = [&](int64_t offset, int32_t) {
        if (offset > 0)
            ++(inBlock ? writesInBlock : dataWrites);
        return 0;
    };
    Press(Record);
    std::vector<int16_t> left(BlockSize, 5), right(BlockSize, 0);
    window->SoundCard_DataReady(left, right, BlockSize);
    window->SoundCard_DataReady(left, right, BlockSize);   // the first half is full
    emit wav->Events.WriteNextBlockToDisk();
    ASSERT_TRUE(window->Recorder->tmrRecorderWrite.isActive());

    FakePerfCounter counter(1000000, 40000);   // every block takes 40 ms
    DSPProfiler = std::make_unique<Profiler>();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    inBlock = true;
    window->SoundCard_DataReady(left, right, BlockSize);
    inBlock = false;
    EXPECT_EQ(writesInBlock, 0);
    QElapsedTimer waited;
    waited.start();
    while (dataWrites == 0 && waited.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(dataWrites, 1);
    EXPECT_FALSE(window->Recorder->tmrRecorderWrite.isActive());

    window->SoundCard_DataReady(left, right, BlockSize);   // the second half is full
    Press(Pause);
    window->Recorder->tmrRecorderWrite_Timer();
    EXPECT_EQ(dataWrites, 1) << "nothing is written while paused";
    disk.writeFault = nullptr;
}

// A disk that fills up ends the recording with the recorder's one message; the bar then
// offers Record, Save and Close, and Save keeps the audio written before.
TEST_F(RecorderBar, AFailedWriteEndsTheRecordingWithOneMessageAndItCanStillBeSaved)
{
    Press(Record);
    Blocks(2);
    disk.writeFault = [](int64_t offset, int32_t count) { return offset > 0 && count > 44 ? ENOSPC : 0; };
    Blocks(2);
    disk.writeFault = nullptr;
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(Pattern(), "1000000011");
    Blocks(2);
    EXPECT_EQ(boxes.boxes.size(), 1u) << "told once";
    dialogs.ChooseFile(home.file("kept.wav"));
    Press(Save);
    EXPECT_EQ(WavReader::Parse(disk.Content(home.file("kept.wav"))).data.size(), 4u * BlockSize);
}

// A window destroyed with a recording still open leaves it finished in its temporary
// file, header, audio and track log, for the next recording to keep under a name of its own.
TEST_F(RecorderBar, AWindowDestroyedWhileRecordingLeavesTheRecordingComplete)
{
    Press(Record);
    Blocks(5);
    window.reset();
    const WavReader file = WavReader::Parse(disk.Content(TempFile()));
    ASSERT_TRUE(file.ok);
    EXPECT_EQ(file.data.size(), 5u * BlockSize * sizeof(int16_t));
    EXPECT_FALSE(file.after.empty()) << "the track log follows the audio";
}

// A recording made while the receiver is off holds no sample: the next start removes it
// without a box, and keeps nothing.
TEST_F(RecorderBar, ARecordingWithoutASampleIsGoneAtTheNextStart)
{
    Press(Record);
    Press(Stop);
    window.reset();
    ASSERT_TRUE(disk.Exists(TempFile()));
    boxes.boxes.clear();
    window = std::make_unique<frmMain>();
    EXPECT_FALSE(disk.Exists(TempFile()));
    EXPECT_TRUE(disk.files.empty()) << "nothing recovered";
    for (const auto& box : boxes.boxes)
        EXPECT_EQ(box.prompt.find("unsaved recording"), std::string::npos) << box.prompt;
}

// A recording an earlier run left in the recordings folder chosen in Config is kept at the
// start like one in the program folder; the program folder named again is looked in once.
TEST_F(RecorderBar, TheStartKeepsALeftoverInTheChosenRecordingsFolder)
{
    const auto start = [this](const std::string& recordings, const std::string& leftoverFolder) {
        window.reset();
        Settings::SaveSetting("frmMain", "SaveRecordingsPath", recordings);
        disk.Put(leftoverFolder + "/" + clsWavFile::TempFileLeafName, EarlierRun(), EarlierRunWritten());
        boxes.boxes.clear();
        window = std::make_unique<frmMain>();
        return std::count_if(boxes.boxes.begin(), boxes.boxes.end(), [](const FakeMessageBoxes::Box& box) {
            return box.prompt.find("An unsaved recording was found") == 0;
        });
    };
    const std::string folder = home.file("elsewhere");
    EXPECT_EQ(start(folder, folder), 1);
    EXPECT_EQ(EarlierRun(), disk.Content(folder + "/Recovered 2024-05-06 22.15.03.wav"));
    EXPECT_TRUE(std::any_of(boxes.boxes.begin(), boxes.boxes.end(),
                            [&](const FakeMessageBoxes::Box& box) { return box.prompt == KeptBox(folder); }));

    disk.renameErrors[home.file("Recovered 2024-05-06 22.15.03.wav")] = EACCES;   // it stays, and says so
    EXPECT_EQ(start(home.path(), home.path()), 1);
}

// A leftover that cannot be moved is told of once a start, where the last recording's folder
// is the program folder or the recordings folder too.
TEST_F(RecorderBar, ALeftoverThatCannotBeMovedIsToldOfOnceAStart)
{
    for (const std::string& folder : {home.path(), home.file("chosen")}) {
        window.reset();
        disk.files.clear();
        Settings::SaveSetting("frmMain", "SaveRecordingsPath", folder);
        Settings::SaveSetting("WavFile", clsWavFile::LastRecordingFolderKey, folder);
        disk.Put(folder + "/" + clsWavFile::TempFileLeafName, EarlierRun(), EarlierRunWritten());
        disk.renameErrors[folder + "/Recovered 2024-05-06 22.15.03.wav"] = EACCES;
        boxes.boxes.clear();
        window = std::make_unique<frmMain>();
        EXPECT_EQ(std::count_if(boxes.boxes.begin(), boxes.boxes.end(), [](const FakeMessageBoxes::Box& box) {
                      return box.prompt.find("An unsaved recording was found") == 0;
                  }), 1) << folder;
        EXPECT_TRUE(disk.Exists(folder + "/" + clsWavFile::TempFileLeafName));
    }
}

// A recording left unsaved in a folder chosen during its run is kept at the next start,
// whichever folder the run stored at its close (another chosen since, or, as a killed run
// stores none, the folder it started with).
TEST_F(RecorderBar, TheStartKeepsALeftoverInTheFolderItWasRecordedIn)
{
    const std::string chosen = home.file("chosen");
    const std::string leftover = chosen + "/" + clsWavFile::TempFileLeafName;
    for (const std::string& storedAtClose : {home.file("later"), home.path()}) {
        SaveRecordingsPath = chosen;
        Press(Record);
        Blocks(3);
        SaveRecordingsPath = storedAtClose;
        window.reset();
        ASSERT_TRUE(disk.Exists(leftover));
        boxes.boxes.clear();
        window = std::make_unique<frmMain>();
        EXPECT_FALSE(disk.Exists(leftover)) << storedAtClose;
        EXPECT_TRUE(std::any_of(boxes.boxes.begin(), boxes.boxes.end(), [&](const FakeMessageBoxes::Box& box) {
            return box.prompt.find("An unsaved recording was found in " + leftover + "\nIt has been kept as " + chosen +
                                   "/Recovered ") == 0;
        })) << storedAtClose;
    }
}

// A file opened after another has played shows none of that file's played count and time;
// one refused (here of two channels) closes the file before and leaves neither its name nor
// the tracks of the file before shown, nor Play on offer.
TEST_F(RecorderBar, OpeningAFileForgetsTheFileBeforeAndARefusedOneLeavesNothingOfIt)
{
    RecorderPanel& bar = *window->Recorder;
    const std::vector<std::array<int32_t, 3>> twoTracks{{70100000, 44, 96044}, {70500000, 96044, 192045}};
    const auto playAWhile = [&] {
        OpenFile(home.file("tracks.wav"), 192000, twoTracks);
        Press(Play);
        Blocks(8);
        ASSERT_EQ(bar.lblRecordSize->text(), "16,384");
        ASSERT_EQ(bar.lstRecordingLogs->count(), 2);
    };
    playAWhile();
    OpenFile(home.file("other.wav"), 4000, {});
    EXPECT_EQ(bar.txtRecordFileName->text(), "other.wav");
    EXPECT_EQ(bar.lblRecordSize->text() + bar.lblRecordTime->text(), "");

    playAWhile();
    disk.Put(home.file("stereo.wav"), MakeWav(48000, std::vector<uint8_t>(4000, 1), 16, 2));
    dialogs.ChooseFile(home.file("stereo.wav"));
    Press(Open);
    EXPECT_EQ(boxes.Last().prompt.rfind("Unable to play " + home.file("stereo.wav") + "\n", 0), 0u) << boxes.Last().prompt;
    EXPECT_EQ(bar.txtRecordFileName->text(), "");
    EXPECT_EQ(bar.lblRecordSize->text() + bar.lblRecordTime->text(), "");
    EXPECT_EQ(bar.lstRecordingLogs->count(), 0);
    EXPECT_EQ(bar.txtRecordingLogHeaders->text(), "No Track Information Found");
    EXPECT_EQ(Pattern(), "1011111101") << "nothing to play";
}

// The file name field, and the played count and time.
TEST_F(RecorderBar, FileNameFieldAndPlayedTime)
{
    const std::string here = QDir::currentPath().toStdString();
    for (const auto& [before, after] : {std::pair<std::string, std::string>{"/data/rec/old.wav", "/data/rec/new.wav"},
                                        {"", here + "/new.wav"}, {"old.wav", "new.wav"}}) {
        wav->RecordFileName(before);
        window->Recorder->txtRecordFileName->setText("new.wav");
        QFocusEvent lost(QEvent::FocusOut);
        QCoreApplication::sendEvent(window->Recorder->txtRecordFileName, &lost);
        EXPECT_EQ(wav->RecordFileName(), after) << before;
    }
    EXPECT_TRUE(window->Recorder->txtRecordFileName->isReadOnly());
    QLineEdit& field = *window->Recorder->txtRecordFileName;
    field.setText("a-long-name-of-the-first-evening.wav");
    ASSERT_GT(field.fontMetrics().horizontalAdvance(field.text()), field.width()) << "the name must not fit";
    EXPECT_EQ(field.cursorPosition(), 0) << "the start of a long name shows";
    window->Recorder->WavFile_SamplesPlayed(0, 1234567);
    EXPECT_EQ(window->Recorder->lblRecordSize->text() + " " + window->Recorder->lblRecordTime->text(), "1,234,567 00:00:25");
}

}   // namespace
