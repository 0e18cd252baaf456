#include "core/Numeric.h"
#include "core/Settings.h"

#include "fakes/FakeMessageBoxes.h"
#include "fakes/FakeSettingsStore.h"
#include "platform/AppPaths.h"
#include "support/ChildChecks.h"
#include "support/ScopedTestHome.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

namespace {

std::string SettingsText()
{
    std::string text;
    IniText::ReadFile(AppPaths::SettingsFilePath(), text);
    return text;
}

// The settings file is a pipe while step runs, so the store cannot be read, and is the
// file it was again afterwards.
void UnreadableWhile(const std::function<void()>& step)
{
    const std::string path = AppPaths::SettingsFilePath();
    std::filesystem::rename(path, path + ".aside");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    step();
    std::filesystem::remove(path);
    std::filesystem::rename(path + ".aside", path);
}

} // namespace

TEST(SettingsTest, TheUsersSettingsFileKeepsValuesAcrossCaseChanges)
{
    ScopedTestHome home;  // the settings folder does not exist yet
    EXPECT_EQ(Settings::GetSetting("RXModel.NTI DRB 30", "CLKIn", "100000000"), "100000000");

    Settings::SaveSetting("RXModel.NTI DRB 30", "CLKIn", "99999000");
    EXPECT_EQ(Settings::GetSetting("rxmodel.nti drb 30", "ClkIn", "0"), "99999000");
    EXPECT_EQ(Settings::GetSetting("RXModel.NTI DRB 30", "BaseFrequency", "7"), "7");
    EXPECT_TRUE(std::filesystem::exists(AppPaths::SettingsFilePath()));
}

TEST(SettingsTest, AFailedWriteIsShownOnceAndTheProgramGoesOn)
{
    FakeMessageBoxes boxes;
    FakeSettingsStore store;
    Settings::SaveSetting("frmMain", "SDRModelNo", "3");
    EXPECT_EQ(Settings::GetSetting("FRMMAIN", "sdrmodelno"), "3");

    store.failWrites = true;
    Settings::SaveSetting("frmMain", "SDRModelNo", "4");
    Settings::SaveSetting("frmMain", "CurrentBand", "2");
    EXPECT_EQ(store.writeCount, 3);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.Last().prompt, "The settings could not be saved. Cannot write \"fake settings\": Permission denied.\n"
                                   "Check that the folder exists and that it and the file can be written; until then "
                                   "changed settings are lost at exit.");
    EXPECT_EQ(boxes.Last().icon, MessageBoxes::vbExclamation);
    EXPECT_EQ(Settings::GetSetting("frmMain", "SDRModelNo"), "3");
}

// The keys saved in a batch (nested ones included) reach the store together as the outermost
// one ends, each with its latest value whatever the case of its name; reads see them meanwhile.
TEST(SettingsTest, ABatchReachesTheStoreInOneWriteAndIsReadMeanwhile)
{
    FakeSettingsStore store;
    {
        const Settings::Batch outer;
        Settings::SaveSetting("RXModel.Test", "CLKIn", "1");
        {
            const Settings::Batch inner;
            Settings::SaveSetting("rxmodel.test", "ClkIn", "2");
            Settings::SaveSetting("frmMain", "SDRModelNo", "3");
        }
        EXPECT_EQ(store.writeCount, 0) << "an inner batch leaves the writing to the outer one";
        EXPECT_EQ(Settings::GetSetting("RXModel.Test", "CLKIn"), "2");
    }
    EXPECT_EQ(store.writeAllCount, 1);
    EXPECT_EQ(store.writeCount, 2);
    EXPECT_EQ(store.values[FakeSettingsStore::name("RXModel.Test", "CLKIn")], "2");
    EXPECT_EQ(Settings::GetSetting("FRMMAIN", "sdrmodelno"), "3");
    Settings::SaveSetting("frmMain", "SDRModelNo", "4");
    EXPECT_EQ(store.writeAllCount, 1) << "after the batch, a key is written at once";
    EXPECT_EQ(store.writeCount, 3);
}

// A settings file that is a pipe is not waited for: every key gives its default and the
// user hears of it once, naming the file. In a child: the rest of that run saves nothing.
TEST(SettingsTest, AStoreThatCannotBeReadIsToldOnceAndGivesTheDefaults)
{
    FakeMessageBoxes boxes;
    ScopedTestHome home;
    std::filesystem::create_directories(std::filesystem::path(AppPaths::SettingsFilePath()).parent_path());
    ASSERT_EQ(::mkfifo(AppPaths::SettingsFilePath().c_str(), 0600), 0);
    ExpectInChild([&] {
        EXPECT_EQ(Settings::GetSetting("frmMain", "SDRBackgroundColour", "0"), "0");
        EXPECT_EQ(Settings::GetSetting("frmMain", "SDRLabelColour", "1"), "1");
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_NE(boxes.Last().prompt.find(AppPaths::SettingsFilePath()), std::string::npos);
    });
}

// A value read while the store could not be read is a default standing in for the user's:
// once a read failed, at the start or at one key later on, the run writes nothing to the
// store, and the file, readable again by the close, keeps every byte. Reads still see the
// values saved. A run whose reads all succeeded saves as ever.
TEST(SettingsTest, AStoreThatCouldNotBeReadIsNotWrittenOverThoughReadableAgain)
{
    FakeMessageBoxes boxes;
    ScopedTestHome home;
    const std::string stored = "[frmMain]\nSDRModelNo=3\n; mine\nSDRLabelColour=255\n";
    ASSERT_TRUE(IniText::WriteFileAtomically(AppPaths::SettingsFilePath(), stored).ok());
    ExpectInChild([] {
        UnreadableWhile([] { EXPECT_EQ(Settings::GetSetting("frmMain", "SDRModelNo", "0"), "0"); });
        Settings::SaveSetting("frmMain", "SDRModelNo", "0");
        {
            const Settings::Batch batch;
            Settings::SaveSetting("frmMain", "SDRLabelColour", "7");
        }
        EXPECT_EQ(Settings::GetSetting("frmMain", "SDRLabelColour"), "7");
    });
    ASSERT_EQ(SettingsText(), stored);

    ExpectInChild([] {
        EXPECT_EQ(Settings::GetSetting("frmMain", "SDRModelNo", "0"), "3");
        UnreadableWhile([] { EXPECT_EQ(Settings::GetSetting("frmMain", "SDRLabelColour", "0"), "0"); });
        Settings::SaveSetting("frmMain", "SDRModelNo", "4");
        Settings::SaveSetting("frmMain", "SDRLabelColour", "0");
    });
    EXPECT_EQ(SettingsText(), stored);

    Settings::SaveSetting("frmMain", "SDRModelNo", "4");
    EXPECT_EQ(Settings::GetSetting("frmMain", "SDRLabelColour"), "255");
    EXPECT_NE(SettingsText().find("SDRModelNo=4"), std::string::npos);
}

// The box at the first failed read says what the run goes on with, the defaults where nothing
// could be read yet, else the values it has, and that what it changes from then on is not kept.
TEST(SettingsTest, AFailedReadSaysWhatTheRunGoesOnWithAndThatItsChangesAreNotKept)
{
    FakeMessageBoxes boxes;
    ScopedTestHome home;
    const std::string path = AppPaths::SettingsFilePath();
    ASSERT_TRUE(IniText::WriteFileAtomically(path, "[frmMain]\nSDRModelNo=3\n").ok());
    ExpectInChild([&] {
        UnreadableWhile([] { Settings::GetSetting("frmMain", "SDRModelNo", "0"); });
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.Last().prompt,
                  "The settings could not be read. Cannot read \"" + path +
                      "\": it is not a regular file (a pipe, a socket or a device).\n"
                      "The program runs with its default settings and leaves the file as it is; changes made in "
                      "this run will not be kept. Replace the file with a plain one (or remove it) before the next "
                      "start to keep settings again.");
    });
    ExpectInChild([&] {
        EXPECT_EQ(Settings::GetSetting("frmMain", "SDRModelNo", "0"), "3");
        UnreadableWhile([] { Settings::GetSetting("frmMain", "SDRLabelColour", "0"); });
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.Last().prompt.find("default settings"), std::string::npos) << boxes.Last().prompt;
        EXPECT_NE(boxes.Last().prompt.find("changes made in this run and not yet saved (most are saved at Close) "
                                           "will not be kept"),
                  std::string::npos);
    });
}

// A file unreadable at the start and replaced by a plain one during the run, as the box
// advises, is still left as it is; the close then tells that the changes were not saved,
// naming the file and why, unless the file holds every value held back already.
TEST(SettingsTest, TheCloseTellsOfChangesHeldBackAfterAFailedRead)
{
    FakeMessageBoxes boxes;
    ScopedTestHome home;
    const std::string path = AppPaths::SettingsFilePath();
    const std::string stored = "[frmMain]\nSDRModelNo=3\n";
    ASSERT_TRUE(IniText::WriteFileAtomically(path, stored).ok());
    ExpectInChild([&] {
        UnreadableWhile([] { Settings::GetSetting("frmMain", "SDRModelNo", "0"); });
        Settings::SaveSetting("frmMain", "SDRModelNo", "3");
        Settings::ReportChangesHeldBack();
        EXPECT_EQ(boxes.boxes.size(), 1u) << "nothing held back differs from the file";

        Settings::SaveSetting("frmMain", "SDRModelNo", "4");
        Settings::ReportChangesHeldBack();
        ASSERT_EQ(boxes.boxes.size(), 2u);
        EXPECT_EQ(boxes.Last().prompt,
                  "The settings could not be saved; the changes made to them in this run are lost.\n"
                  "The file could not be read earlier in this run and is left as it is: Cannot read \"" +
                      path + "\": it is not a regular file (a pipe, a socket or a device).");
    });
    EXPECT_EQ(SettingsText(), stored);
}

// A write that finds the store unreadable is the run's failed read, saved one key at a time or
// in a batch: one box, the read's, whose advice holds (the file is left as it is), never a
// write's advice to mend the file, which would not bring the changes back. The reads after it
// tell nothing more, still see the values saved, and the close tells of the changes held back.
TEST(SettingsTest, AWriteThatFindsTheStoreUnreadableIsToldOnceAsTheFailedRead)
{
    FakeMessageBoxes boxes;
    for (const bool batched : {false, true}) {
        ExpectInChild([&] {
            FakeSettingsStore store;
            Settings::GetSetting("frmMain", "SDRModelNo", "0");
            store.failReads = true;
            {
                std::optional<Settings::Batch> batch;
                if (batched)
                    batch.emplace();
                Settings::SaveSetting("RXModel.Test", "CLKIn", "2");
            }
            EXPECT_EQ(Settings::GetSetting("RXModel.Test", "IFFrequency", "7"), "7");
            Settings::SaveSetting("frmMain", "SDRModelNo", "4");
            ASSERT_EQ(boxes.boxes.size(), 1u) << batched;
            EXPECT_EQ(boxes.Last().prompt,
                      "The settings could not be read. Cannot read \"fake settings\": Input/output error.\n"
                      "The program goes on with the settings it has and from now on leaves the file as it is; changes "
                      "made in this run and not yet saved (most are saved at Close) will not be kept. Make the file "
                      "readable before the next start to keep settings again.")
                << batched;
            EXPECT_EQ(Settings::GetSetting("RXModel.Test", "CLKIn"), "2") << batched;

            store.failReads = false;   // mended during the run: the file is still left as it is
            Settings::SaveSetting("frmMain", "SDRModelNo", "5");
            Settings::ReportChangesHeldBack();
            ASSERT_EQ(boxes.boxes.size(), 2u) << batched;
            EXPECT_NE(boxes.Last().prompt.find("The settings could not be saved"), std::string::npos) << batched;
            EXPECT_TRUE(store.values.empty()) << batched;
        });
    }
}

TEST(RestoreSetting, AppliesAStoredValueAndKeepsTheCurrentOneWhenItIsRejected)
{
    FakeSettingsStore store;
    Settings::SaveSetting("RXModel.Test", "CLKIn", "12.5");
    int applied = 0;
    EXPECT_TRUE(Settings::RestoreSetting("RXModel.Test", "Missing", [&](const std::string&) { ++applied; }, "Test"));
    EXPECT_EQ(applied, 0) << "a missing key leaves the current value";
    double clock = 0;
    EXPECT_TRUE(Settings::RestoreSetting("RXModel.Test", "clkin", [&](const std::string& text) { clock = Numeric::CDbl(text); }, "Test"));
    EXPECT_EQ(clock, 12.5);
    Settings::SaveSetting("RXModel.Test", "CLKIn", "twelve");
    EXPECT_FALSE(Settings::RestoreSetting("RXModel.Test", "CLKIn", [&](const std::string& text) { clock = Numeric::CDbl(text); }, "Test"));
    EXPECT_EQ(clock, 12.5);
}
