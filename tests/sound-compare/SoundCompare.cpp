#include "ProcessorHolder.h"

#include "support/ChildReceiver.h"
#include "support/ChildRoutines.h"
#include "support/PacedSoundRig.h"
#include "support/RawSamples.h"
#include "support/SoundSessionJudging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

// The program beside a plain client at the program's latency, on a private sound server, in the
// same minutes: the optimised program at normal priority, receiving the rig's tones in USB with
// the AGC off and playing into the rig's played sink, and the rig's reference stream (pacat
// --latency-msec=128 --process-time-msec=21, a 1 kHz tone into a sink of its own), each recorded
// from its sink's monitor. Each load is measured for the seconds asked for:
// - none;
// - holds: both clients' threads confined to one processor, which a real-time thread takes for
//   60 to 100 ms every 0.5 to 1.5 s, as a host that takes a processor away;
// - build: a command (a parallel build, given by the script) run over and over.
// A block of 2048 samples quieter than RMS 10 is silent; a run of them is a hole. The table
// gives silent blocks a minute and holes, and for the holds how many of them a hole followed;
// after the holds both clients play on, and the minute from 10 s after the last hold gives the
// holes and the pitch of the 1 kHz tone of each. A load the program did not live through is not
// measured: the table says how it ended.
namespace {

using namespace SoundSessionJudging;

constexpr double SettleSeconds = 3.0;    // from On to the first block judged
constexpr double HoleReachSeconds = 0.5;   // after a hold's end, where its hole may begin

struct Options
{
    int seconds = 120;
    std::vector<SoundServer> servers{SoundServer::PulseAudio, SoundServer::PipeWire};
    std::vector<std::string> loads{"none", "holds", "build"};
    std::string buildCommand;
    int processor = -1;   // the last one
    bool agc = false;
    int inputBreakMs = 0;   // the rig's signal held that long every 5 s
    QString out;            // the recordings kept there, where given
};

// What one client played under one load.
struct Count
{
    double minutes = 0;
    size_t silentBlocks = 0;
    std::vector<Hole> holes;
    std::vector<bool> holdsFollowed;   // by a hole, one for each hold

    double SilentPerMinute() const { return minutes > 0 ? static_cast<double>(silentBlocks) / minutes : 0; }
};

struct Row
{
    std::string server, load;
    Count program, plain;
    std::vector<Hold> holds;
    Calm programCalm, plainCalm;   // after the holds
    std::string note;   // where the load was not as asked for
    double loadBefore = 0, loadAfter = 0;
    double endedIntoTheLoad = -1;   // seconds, where the program ended before the load's end
    ProcessEnding ending;            // how it ended, there or at its close

    bool ProgramRanToTheEnd() const { return endedIntoTheLoad < 0; }
    bool Calmed() const { return load == "holds" && ProgramRanToTheEnd() && note.empty(); }
};

double LoadAverage()
{
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    return load;
}

size_t BlockAt(double seconds) { return static_cast<size_t>(seconds / BlockSeconds); }

Count CountOf(const std::vector<int16_t>& samples, double fromSeconds, double toSeconds, const std::vector<Hold>& holds)
{
    const std::vector<double> levels = BlockLevels(samples, BlockSamples);
    const size_t first = BlockAt(fromSeconds);
    const size_t end = std::min(BlockAt(toSeconds), levels.size());
    Count count;
    count.minutes = end > first ? static_cast<double>(end - first) * BlockSeconds / 60 : 0;
    count.holes = SilentRuns(levels, first, end);
    for (const Hole& hole : count.holes)
        count.silentBlocks += static_cast<size_t>(hole.Blocks);
    count.holdsFollowed = HoldsFollowedByAHole(holds, count.holes, HoleReachSeconds);
    return count;
}

Calm CalmOf(const std::vector<int16_t>& samples, double fromSeconds)
{
    const size_t first = BlockAt(fromSeconds);
    const size_t end = BlockAt(fromSeconds + CalmSeconds);
    return {SilentRuns(BlockLevels(samples, BlockSamples), first, end).size(), TonePitchHz(samples, first, end, PlayedToneHz)};
}

Load LoadNamed(const std::string& name)
{
    return name == "holds" ? Load::Holds : name == "build" ? Load::Build : Load::None;
}

// A command run over and over in a process group of its own, for as long as the object lives.
class RepeatedCommand
{
public:
    explicit RepeatedCommand(const std::string& command)
    {
        process_.setChildProcessModifier([] { setsid(); });
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.start("bash", {"-c", QString::fromStdString("while :; do " + command + "; done")});
        process_.waitForStarted();
    }
    ~RepeatedCommand()
    {
        const auto group = static_cast<pid_t>(process_.processId());
        if (group > 0) {
            ::kill(-group, SIGTERM);
            if (!process_.waitForFinished(5000))
                ::kill(-group, SIGKILL);
        }
        process_.waitForFinished(5000);
    }
    RepeatedCommand(const RepeatedCommand&) = delete;
    RepeatedCommand& operator=(const RepeatedCommand&) = delete;

private:
    QProcess process_;
};

void Confine(const ChildReceiver& program, const PacedSoundRig& rig, int processor)
{
    ConfineToProcessor(static_cast<pid_t>(program.ProcessId()), processor);
    for (const qint64 player : rig.ReferencePlayerIds())
        ConfineToProcessor(static_cast<pid_t>(player), processor);
}

// Holds the rig's signal (its player) for that long, so that its sink runs dry.
void BreakTheInput(const PacedSoundRig& rig, int milliseconds)
{
    const std::vector<qint64> players = rig.SignalPlayerIds();
    for (const qint64 player : players)
        ::kill(static_cast<pid_t>(player), SIGSTOP);
    QThread::msleep(static_cast<unsigned long>(milliseconds));
    for (const qint64 player : players)
        ::kill(static_cast<pid_t>(player), SIGCONT);
}

void Keep(const Options& options, const Row& row, const char* what, const std::vector<int16_t>& samples)
{
    QFile file(options.out + QString("/%1-%2.%3.raw").arg(row.server.c_str(), row.load.c_str(), what));
    if (file.open(QIODevice::WriteOnly))
        file.write(reinterpret_cast<const char*>(samples.data()), static_cast<qint64>(samples.size() * sizeof(int16_t)));
}

// After the program's close, so that the trace is whole.
void KeepNotes(const Options& options, const Row& row, const ChildReceiver& program)
{
    const QString stem = options.out + QString("/%1-%2").arg(row.server.c_str(), row.load.c_str());
    QFile trace(stem + ".trace");
    if (trace.open(QIODevice::WriteOnly))
        trace.write(program.TraceText());
    std::ofstream holds((stem + ".holds").toStdString());
    for (const Hold& hold : row.holds)
        holds << hold.StartSeconds << ' ' << hold.EndSeconds << '\n';
}

// Sleeps a second at a time, doing each second's work, until the recording reaches the time or
// the program ends: the row then tells where in the load it was seen ended.
void PlayOn(ChildReceiver& program, const PacedSoundRig& rig, double untilSeconds, double loadStart, Row& row,
            const std::function<void(int)>& eachSecond = {})
{
    for (int second = 1; rig.RecordingSeconds() < untilSeconds; ++second) {
        QThread::sleep(1);
        if (program.Ended()) {
            row.endedIntoTheLoad = rig.RecordingSeconds() - loadStart;
            return;
        }
        if (eachSecond)
            eachSecond(second);
    }
}

// False with the row's note where the program could not be run at all.
bool Measure(const Options& options, SoundServer server, const std::string& load, Row& row)
{
    row.server = server == SoundServer::PulseAudio ? "PulseAudio" : "PipeWire";
    row.load = load;
    // PipeWire hands a recorder at 2 s its samples in bites of 0.68 s, well after they played,
    // which would place a hole too late to tell which hold it followed; at 100 ms the played
    // sink's graph still runs at the program's block.
    RigOptions rigOptions;
    if (server == SoundServer::PipeWire)
        rigOptions.recorderLatencyMs = 100;
    PacedSoundRig rig(server, rigOptions);
    if (!rig.SkipReason().empty())
        return row.note = "skipped: " + rig.SkipReason(), true;
    ChildReceiver program(ZOZEVERE_PROGRAM, ZOZEVERE_PLUGINS);
    std::string failure;
    if (!program.Start(ChildReceiver::Priority::NeverRealTime) || !program.Click("optMode_1") ||
        !program.Tick("chkAGC", options.agc) || !rig.StartRecording(failure) || !program.Click("optPwr_0"))
        return row.note = "the program did not start: " + program.Failure() + failure, false;
    const double from = rig.RecordingSeconds() + SettleSeconds;
    QThread::msleep(static_cast<unsigned long>(SettleSeconds * 1000));
    const int processor = options.processor >= 0 ? options.processor : QThread::idealThreadCount() - 1;
    std::unique_ptr<ProcessorHolder> holder;
    std::unique_ptr<RepeatedCommand> build;
    row.loadBefore = LoadAverage();
    const double loadStart = rig.RecordingSeconds();
    if (load == "holds") {
        Confine(program, rig, processor);
        holder = std::make_unique<ProcessorHolder>(processor, [&rig] { return rig.RecordingSeconds(); });
        if (!holder->Holding())
            row.note = "real-time priority refused: nothing held";
    } else if (load == "build") {
        if (options.buildCommand.empty())
            row.note = "no build command given: nothing built";
        else
            build = std::make_unique<RepeatedCommand>(options.buildCommand);
    }
    PlayOn(program, rig, loadStart + options.seconds, loadStart, row, [&](int second) {
        if (holder)
            Confine(program, rig, processor);   // threads started since
        if (options.inputBreakMs > 0 && second % 5 == 0)
            BreakTheInput(rig, options.inputBreakMs);
    });
    const double to = rig.RecordingSeconds();
    if (holder) {
        holder->Stop();
        row.holds = holder->Holds();
    }
    build.reset();
    row.loadAfter = LoadAverage();
    const double calmFrom = (row.holds.empty() ? to : row.holds.back().EndSeconds) + CalmFromSeconds;
    if (row.Calmed())
        PlayOn(program, rig, calmFrom + CalmSeconds + BlockSeconds, loadStart, row);
    const std::vector<int16_t> played = rig.Played();
    const std::vector<int16_t> plainPlayed = rig.ReferencePlayed();
    row.program = CountOf(played, from, to, row.holds);
    row.plain = CountOf(plainPlayed, from, to, row.holds);
    if (row.Calmed()) {
        row.programCalm = CalmOf(played, calmFrom);
        row.plainCalm = CalmOf(plainPlayed, calmFrom);
    }
    program.Close();
    row.ending = program.Ending();
    if (!options.out.isEmpty()) {
        Keep(options, row, "program", played);
        Keep(options, row, "plain", plainPlayed);
        Keep(options, row, "input", rig.InputPlayed());
        KeepNotes(options, row, program);
    }
    return true;
}

// "followed of holds" for the holds from shortest to below longest (in seconds).
std::string HoldsWithAHole(const Row& row, const Count& count, double shortest, double longest)
{
    size_t holds = 0, followed = 0;
    for (size_t i = 0; i < row.holds.size(); ++i) {
        const double length = row.holds[i].EndSeconds - row.holds[i].StartSeconds;
        if (length >= shortest && length < longest) {
            ++holds;
            followed += count.holdsFollowed[i] ? 1 : 0;
        }
    }
    return std::to_string(followed) + " of " + std::to_string(holds);
}

Verdict VerdictOf(const Row& row)
{
    const auto played = [](const Count& count) { return Played{count.holes.size(), count.SilentPerMinute()}; };
    return Judge(LoadNamed(row.load),
                 {row.ProgramRanToTheEnd(), played(row.program), played(row.plain), row.programCalm, row.plainCalm});
}

// "ended 32.0 s into the load: signal 9 (Killed)", or "closed: exit status 0"; "-" where it did
// not run.
std::string HowTheProgramEnded(const Row& row)
{
    if (row.ending.How == ProcessEnding::Way::Running)
        return "-";
    const QString when = row.ProgramRanToTheEnd() ? "closed" : QString::asprintf("ended %.1f s into the load", row.endedIntoTheLoad);
    return when.toStdString() + ": " + Describe(row.ending);
}

std::string Judged(const Row& row)
{
    if (!row.ProgramRanToTheEnd())
        return Describe(Verdict::NotMeasured);
    if (!row.note.empty())
        return row.note;
    return Describe(VerdictOf(row));
}

// The calm minute's two cells, "2 / 1 | 999.123 / 1000.000 (-0.088 %)", or "- | -" where none was played.
std::string CalmCells(const Row& row)
{
    if (!row.Calmed())
        return "- | -";
    const double off = row.plainCalm.PitchHz > 0 ? 100 * (row.programCalm.PitchHz / row.plainCalm.PitchHz - 1) : 0;
    return QString::asprintf("%zu / %zu | %.3f / %.3f (%+.3f %%)", row.programCalm.Holes, row.plainCalm.Holes,
                             row.programCalm.PitchHz, row.plainCalm.PitchHz, off)
        .toStdString();
}

// A figure of the program's, or "-" where it did not live through the load.
std::string ProgramFigure(const Row& row, const QString& figure)
{
    return row.ProgramRanToTheEnd() ? figure.toStdString() : "-";
}

void PrintTable(const std::vector<Row>& rows)
{
    std::printf("\n| server | load (load average) | silent blocks a minute: program / plain client | holes: program / "
                "plain client | holds of 60-79 ms a hole followed: program / plain | of 80-100 ms | calm minute after the "
                "holds, holes: program / plain | its pitch, Hz: program / plain (program off) | the program | judged |\n"
                "|---|---|---|---|---|---|---|---|---|---|\n");
    for (const Row& row : rows) {
        const bool held = !row.holds.empty() && row.ProgramRanToTheEnd();
        std::printf("| %s | %s (%.1f-%.1f) | %s / %.2f | %s / %zu | %s | %s | %s | %s | %s |\n", row.server.c_str(),
                    row.load.c_str(), row.loadBefore, row.loadAfter,
                    ProgramFigure(row, QString::number(row.program.SilentPerMinute(), 'f', 2)).c_str(),
                    row.plain.SilentPerMinute(), ProgramFigure(row, QString::number(row.program.holes.size())).c_str(),
                    row.plain.holes.size(),
                    held ? (HoldsWithAHole(row, row.program, 0.06, 0.08) + " / " + HoldsWithAHole(row, row.plain, 0.06, 0.08)).c_str() : "-",
                    held ? (HoldsWithAHole(row, row.program, 0.08, 0.2) + " / " + HoldsWithAHole(row, row.plain, 0.08, 0.2)).c_str() : "-",
                    CalmCells(row).c_str(), HowTheProgramEnded(row).c_str(), Judged(row).c_str());
    }
}

// The load's line, as it ends.
void PrintLoad(const Row& row)
{
    if (row.ProgramRanToTheEnd())
        std::printf("%s, %s: program %.2f silent blocks a minute, %zu holes; ", row.server.c_str(), row.load.c_str(),
                    row.program.SilentPerMinute(), row.program.holes.size());
    else
        std::printf("%s, %s: the program %s: not measured; ", row.server.c_str(), row.load.c_str(),
                    HowTheProgramEnded(row).c_str());
    std::printf("plain client %.2f, %zu holes; %zu holds", row.plain.SilentPerMinute(), row.plain.holes.size(),
                row.holds.size());
    if (row.Calmed())
        std::printf("; the calm minute after them, holes and pitch: program %zu, %.3f Hz; plain client %zu, %.3f Hz",
                    row.programCalm.Holes, row.programCalm.PitchHz, row.plainCalm.Holes, row.plainCalm.PitchHz);
    std::printf(" %s\n", row.note.c_str());
    std::fflush(stdout);
}

std::vector<std::string> Split(const std::string& list)
{
    std::vector<std::string> items;
    for (const QString& item : QString::fromStdString(list).split(',', Qt::SkipEmptyParts))
        items.push_back(item.toStdString());
    return items;
}

bool Parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i], value = argv[i + 1];
        if (name == "--seconds")
            options.seconds = std::max(std::stoi(value), 10);
        else if (name == "--servers") {
            options.servers.clear();
            for (const std::string& server : Split(value))
                options.servers.push_back(server == "pipewire" ? SoundServer::PipeWire : SoundServer::PulseAudio);
        } else if (name == "--loads")
            options.loads = Split(value);
        else if (name == "--build-command")
            options.buildCommand = value;
        else if (name == "--processor")
            options.processor = std::stoi(value);
        else if (name == "--agc")
            options.agc = value == "on";
        else if (name == "--input-breaks-ms")
            options.inputBreakMs = std::stoi(value);
        else if (name == "--out")
            options.out = QString::fromStdString(value);
        else
            return false;
    }
    return argc % 2 == 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // The rig's players are fed by this program, started again to run a routine.
    if (int result = 0; ChildRoutines::RunRequested(result))
        return result;
    Options options;
    if (!Parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s [--seconds N] [--servers pulseaudio,pipewire] [--loads none,holds,build] "
                             "[--build-command CMD] [--processor N] [--agc on|off] [--input-breaks-ms MS] [--out DIR]\n",
                     argv[0]);
        return 2;
    }
    if (!options.out.isEmpty())
        QDir().mkpath(options.out);
    std::vector<Row> rows;
    bool ran = true;
    for (const SoundServer server : options.servers)
        for (const std::string& load : options.loads) {
            Row row;
            ran = Measure(options, server, load, row) && ran;
            PrintLoad(row);
            rows.push_back(std::move(row));
        }
    PrintTable(rows);
    const bool passed = std::none_of(rows.begin(), rows.end(), [](const Row& row) {
        return !row.ProgramRanToTheEnd() || (row.note.empty() && VerdictOf(row) == Verdict::Fail);
    });
    return ran && passed ? 0 : 1;
}
