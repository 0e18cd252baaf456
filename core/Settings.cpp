#include "core/Settings.h"

#include "core/RuntimeError.h"
#include "core/TryStep.h"
#include "core/frmLog.h"
#include "platform/MessageBoxes.h"
#include "platform/SettingsStore.h"

#include <algorithm>
#include <utility>

namespace Settings {

namespace {

// Settings are saved key by key, many at a time at exit: the user hears of a store
// that cannot be written once per run, the trace log records every failure.
bool writeFailureShown = false;

// The first failure to read the store in this run. What was read then are defaults standing
// in for the user's values, and the program saves them at exit as its own: so from then on
// the run writes nothing to the store, whose file may be readable again by then, and keeps
// the values saved in held instead, where its reads still find them.
IniText::FileStatus firstReadFailure;
IniText::Entries held;

// Whether the store was read in this run before it failed: the values in use are then the
// user's, not the defaults.
bool storeReadOnce = false;

// The open batches, and what they hold: one entry per key, the latest value.
int batchDepth = 0;
IniText::Entries batched;

bool StoreHeld() { return !firstReadFailure.ok(); }

IniText::Entry* FindEntry(IniText::Entries& entries, const std::string& section, const std::string& key)
{
    for (IniText::Entry& entry : entries)
        if (IniText::SameText(entry.section, section) && IniText::SameText(entry.key, key))
            return &entry;
    return nullptr;
}

// The latest value saved in this run that has not reached the store, or nothing.
const IniText::Entry* UnwrittenEntry(const std::string& section, const std::string& key)
{
    if (const IniText::Entry* entry = FindEntry(batched, section, key))
        return entry;
    return FindEntry(held, section, key);
}

void Keep(IniText::Entries& entries, const IniText::Entry& value)
{
    if (IniText::Entry* entry = FindEntry(entries, value.section, value.key))
        entry->value = value.value;
    else
        entries.push_back(value);
}

// A file status's description ends without a full stop; in a box it is a sentence.
std::string AsSentence(const std::string& description)
{
    return description.ends_with('.') ? description : description + ".";
}

// What the run goes on with after its first failed read, and what becomes of its changes.
std::string ReadFailureConsequence()
{
    if (!storeReadOnce)
        return "The program runs with its default settings and leaves the file as it is; changes made in this "
               "run will not be kept. Replace the file with a plain one (or remove it) before the next start to "
               "keep settings again.";
    return "The program goes on with the settings it has and from now on leaves the file as it is; changes made "
           "in this run and not yet saved (most are saved at Close) will not be kept. Make the file readable "
           "before the next start to keep settings again.";
}

// Settings are read key by key too: a store that cannot be read is told once per run.
void reportReadFailure(const IniText::FileStatus& status)
{
    if (StoreHeld()) return;
    firstReadFailure = status;
    AddLog("Settings.GetSetting:Code=" + std::to_string(status.number) + " Description=" + status.description +
           " Source=Settings");
    MessageBoxes::MsgBox("The settings could not be read. " + AsSentence(status.description) + "\n" +
                             ReadFailureConsequence(),
                         MessageBoxes::vbExclamation);
}

void logWriteFailure(const std::string& section, const std::string& key, const IniText::FileStatus& status)
{
    AddLog("Settings.SaveSetting:" + section + "." + key + " Code=" + std::to_string(status.number) +
           " Description=" + status.description + " Source=Settings");
}

void reportWriteFailure(const std::string& section, const std::string& key, const IniText::FileStatus& status)
{
    logWriteFailure(section, key, status);
    if (writeFailureShown) return;
    writeFailureShown = true;
    MessageBoxes::MsgBox("The settings could not be saved. " + AsSentence(status.description) +
                             "\nCheck that the folder exists and that it and the file can be written; until then "
                             "changed settings are lost at exit.",
                         MessageBoxes::vbExclamation);
}

// Logged as a failed write; the user was told at the failed read that the file stays as it is,
// and hears at the close of the values held back that the file does not hold.
void Hold(const IniText::Entry& entry)
{
    Keep(held, entry);
    logWriteFailure(entry.section, entry.key,
                    {firstReadFailure.number,
                     "Not written, as the file could not be read earlier in this run: " + firstReadFailure.description});
}

// The store refuses to write a file it cannot read (it would be written over with what this
// run holds): such a refusal is the run's first failed read, told as one, with the read's
// advice, and the values are held as after it. False when the store can be read, the refusal
// a write's own.
bool HeldAsUnreadable(const IniText::Entries& entries)
{
    SettingsStore& store = CurrentSettingsStore();
    store.Read(entries.front().section, entries.front().key);
    const IniText::FileStatus status = store.LastReadStatus();
    if (status.ok()) return false;
    reportReadFailure(status);
    std::for_each(entries.begin(), entries.end(), Hold);
    return true;
}

// A value held back is a change lost unless the store, readable again, holds it already.
bool ChangesHeldBack()
{
    SettingsStore& store = CurrentSettingsStore();
    return std::any_of(held.begin(), held.end(), [&store](const IniText::Entry& entry) {
        return store.Read(entry.section, entry.key) != entry.value;
    });
}

} // namespace

std::string GetSetting(const std::string& section, const std::string& key, const std::string& defaultValue)
{
    if (const IniText::Entry* entry = UnwrittenEntry(section, key))
        return entry->value;
    SettingsStore& store = CurrentSettingsStore();
    std::optional<std::string> value = store.Read(section, key);
    if (const IniText::FileStatus status = store.LastReadStatus(); !status.ok())
        reportReadFailure(status);
    else
        storeReadOnce = true;
    return value.value_or(defaultValue);
}

void SaveSetting(const std::string& section, const std::string& key, const std::string& value)
{
    if (batchDepth > 0) {
        Keep(batched, {section, key, value});
        return;
    }
    if (StoreHeld()) {
        Hold({section, key, value});
        return;
    }
    const IniText::FileStatus status = CurrentSettingsStore().Write(section, key, value);
    if (!status.ok() && !HeldAsUnreadable({{section, key, value}})) reportWriteFailure(section, key, status);
}

bool RestoreSetting(const std::string& section, const std::string& key,
                    const std::function<void(const std::string&)>& apply, const std::string& routine)
{
    const std::string text = GetSetting(section, key, "");
    if (text.empty())
        return true;
    try {
        apply(text);
        return true;
    } catch (const RuntimeError& error) {
        AddLog(routine + ":Ignoring " + key + "=" + text + " in [" + section + "] Description=" + error.Description());
        return false;
    }
}

void ReportChangesHeldBack()
{
    if (!ChangesHeldBack())
        return;
    MessageBoxes::MsgBox("The settings could not be saved; the changes made to them in this run are lost.\n"
                         "The file could not be read earlier in this run and is left as it is: " +
                             AsSentence(firstReadFailure.description),
                         MessageBoxes::vbExclamation);
}

Batch::Batch() { ++batchDepth; }

// A failure is told as a failed SaveSetting is, for each key the batch held.
Batch::~Batch()
{
    if (--batchDepth > 0)
        return;
    const IniText::Entries entries = std::exchange(batched, {});
    if (StoreHeld()) {
        std::for_each(entries.begin(), entries.end(), Hold);
        return;
    }
    if (entries.empty())
        return;
    TryStep([&entries] {
        const IniText::FileStatus status = CurrentSettingsStore().WriteAll(entries);
        if (!status.ok() && !HeldAsUnreadable(entries))
            for (const IniText::Entry& entry : entries)
                reportWriteFailure(entry.section, entry.key, status);
    });
}

} // namespace Settings
