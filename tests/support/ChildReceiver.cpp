/*
 * Runs the program under test as a child process in a private directory and drives it through
 * files. Start writes its settings and an empty command file, points its home, configuration and
 * runtime folders into the directory, and waits until its trace shows the main window loaded. Each
 * command is then appended with a running number, and the replies file is polled for that number's
 * line. Close ends the child with SIGTERM, then SIGKILL, and records how it ended.
 */
#include "support/ChildReceiver.h"

#include "support/DeviceGuardForTests.h"
#include "support/ProcessCpu.h"
#include "support/TextFiles.h"

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <csignal>
#include <functional>
#include <unistd.h>

namespace {

// The one wait used for starting, for every command's answer and for closing.
constexpr int PatienceMs = 90000;   // a start under the sanitizers on a busy machine

} // namespace

ChildReceiver::ChildReceiver(const std::string& program, const std::string& pluginFolder)
    : program_(program), pluginFolder_(pluginFolder)
{
}

ChildReceiver::~ChildReceiver()
{
    if (process_.state() != QProcess::NotRunning)
        Close();
}

bool ChildReceiver::Start(Priority priority)
{
    // The writes stop at the first failure; the runtime folder is made either way, and only then
    // is the failure reported.
    const bool written =
        WriteFile(Path("program/test.bpl"), bandPlan_) &&
        WriteFile(Path("config/ZOZEVERE/ZOZEVERE.ini"),
                  "[RXModel.Vantrel RAV1]\r\nDDSInterfaceType=3\r\nHiSideLo=True\r\n" + extraSettings_) &&
        // The font library's cache lives to the end of the process; the leak checker of a
        // sanitizer build would count it and change the exit status.
        WriteFile(Path("leaks.supp"), "leak:libfontconfig\n") && WriteFile(Path("commands"), "");
    QDir().mkpath(Path("runtime"));
    // Owner-only access, as the XDG base-directory rules require of XDG_RUNTIME_DIR.
    QFile::setPermissions(Path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!written)
        return Fail("cannot write the program's files in " + dir_.path().toStdString());

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A platform set by the caller is kept, so the window can be shown on a real display.
    if (!environment.contains("QT_QPA_PLATFORM"))
        environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("ZOZEVERE_HOME", Path("program"));
    environment.insert("XDG_CONFIG_HOME", Path("config"));
    environment.insert("XDG_RUNTIME_DIR", Path("runtime"));
    environment.insert("LSAN_OPTIONS", "suppressions=" + Path("leaks.supp"));
    environment.insert("QT_PLUGIN_PATH", QString::fromStdString(pluginFolder_));
    environment.insert("QT_QPA_GENERIC_PLUGINS", "zozpaneldriver");
    environment.insert("ZOZEVERE_PANEL_COMMANDS", Path("commands"));
    environment.insert("ZOZEVERE_PANEL_REPLIES", Path("replies"));
    // Extra variables go in after the defaults and override any of the same name; the guard sees
    // the finished environment.
    environment.insert(extraEnvironment_);
    DeviceGuardForTests::Guard(environment);
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.setStandardOutputFile(QProcess::nullDevice());
    const bool neverRealTime = priority == Priority::NeverRealTime;
    // Runs in the child before exec: the child is killed if the test process dies, and for
    // NeverRealTime both the capability and the real-time priority limit are removed.
    process_.setChildProcessModifier([neverRealTime] {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (neverRealTime) {
            // Not even root may then raise itself to real time.
            prctl(PR_CAPBSET_DROP, CAP_SYS_NICE, 0, 0, 0);
            const rlimit none{0, 0};
            setrlimit(RLIMIT_RTPRIO, &none);
        }
    });
    process_.start(QString::fromStdString(program_), {"trace"});
    if (!process_.waitForStarted(PatienceMs))
        return Fail("the program did not start: " + process_.errorString().toStdString());
    // The trace file is polled until the main window's load has finished, or until the child ends.
    if (!WaitFor([this] { return TraceShows("Form_Load:End"); }, PatienceMs))
        return Fail("the main window did not come up");
    return true;
}

bool ChildReceiver::Click(const std::string& objectName)
{
    std::string answer;
    return Command("click " + objectName, answer);
}

bool ChildReceiver::Tick(const std::string& objectName, bool on)
{
    std::string answer;
    return Command("tick " + objectName + (on ? " on" : " off"), answer);
}

bool ChildReceiver::ChooseTab(const std::string& tabStrip, const std::string& caption)
{
    std::string answer;
    return Command("tab " + tabStrip + " " + caption, answer);
}

bool ChildReceiver::Choose(const std::string& list, const std::string& text)
{
    std::string answer;
    return Command("choose " + list + " " + text, answer);
}

bool ChildReceiver::Entries(const std::string& list, std::vector<std::string>& entries)
{
    std::string answer;
    if (!Command("entries " + list, answer))
        return false;
    entries.clear();
    for (const QString& entry : QString::fromStdString(answer).split('\t', Qt::SkipEmptyParts))
        entries.push_back(entry.toStdString());
    return true;
}

bool ChildReceiver::Command(const std::string& line, std::string& answer)
{
    // Numbers start at 1 for each receiver; command 3 waits for a replies line beginning with "3
    // ", which a line for command 13 or 31 cannot match.
    const int number = ++commands_;
    if (!WriteFile(Path("commands"), QByteArray::fromStdString(line + "\n"), QIODevice::Append))
        return Fail("cannot write the panel driver's commands");
    QByteArray reply;
    const QByteArray prefix = QByteArray::number(number) + " ";
    const bool answered = WaitFor([&] {
        for (const QByteArray& replyLine : ReadFile(Path("replies")).split('\n'))
            if (replyLine.startsWith(prefix))
                return reply = replyLine.mid(prefix.size()), true;
        return false;
    }, PatienceMs);
    if (!answered)
        return Fail("the panel driver did not answer " + line);
    if (reply != "ok" && !reply.startsWith("ok "))
        return Fail(line + ": " + reply.toStdString());
    // A plain "ok" leaves an empty answer; "ok a\tb" gives "a\tb", which Entries splits at the
    // tabs.
    answer = reply.mid(3).toStdString();
    return true;
}

void ChildReceiver::Freeze(int milliseconds)
{
    const auto pid = static_cast<pid_t>(process_.processId());
    if (pid <= 0)   // ended: a signal to 0 would reach this process's own group
        return;
    ::kill(pid, SIGSTOP);
    // SIGSTOP halts every thread of the child for the whole sleep.
    QThread::msleep(static_cast<unsigned long>(milliseconds));
    ::kill(pid, SIGCONT);
}

int ChildReceiver::Close()
{
    // An ended program's process id is 0, and a signal to 0 would reach this process's own group.
    if (!Ended()) {
        ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
        if (process_.waitForFinished(PatienceMs)) {
            NoteTheEnding();
        } else {
            // The child did not finish within the wait after SIGTERM, so it is killed and recorded
            // as killed after the wait.
            process_.kill();
            process_.waitForFinished(PatienceMs);
            ending_ = {ProcessEnding::Way::KilledAfterTheWait, SIGKILL};
        }
    }
    // Only an exit gives a code; a signal or a kill gives -1.
    return ending_.How == ProcessEnding::Way::Exited ? ending_.Code : -1;
}

bool ChildReceiver::Ended()
{
    // A zero wait lets QProcess notice an ended child without an event loop.
    if (process_.state() != QProcess::NotRunning)
        process_.waitForFinished(0);
    const bool ended = process_.state() == QProcess::NotRunning;
    // The ending is noted only once; a program that failed to start gets no ending noted here.
    if (ended && ending_.How == ProcessEnding::Way::Running && process_.error() != QProcess::FailedToStart)
        NoteTheEnding();
    return ended;
}

// Qt gives the signal that ended a process as its exit code.
void ChildReceiver::NoteTheEnding()
{
    const bool signalled = process_.exitStatus() == QProcess::CrashExit;
    ending_ = {signalled ? ProcessEnding::Way::Signalled : ProcessEnding::Way::Exited, process_.exitCode()};
}

std::vector<std::string> ChildReceiver::TraceLines() const
{
    std::vector<std::string> lines;
    for (const QByteArray& line : TraceText().split('\n'))
        lines.push_back(line.trimmed().toStdString());
    return lines;
}

QByteArray ChildReceiver::TraceText() const { return ReadFile(Path("program/ZOZEVERE.log")); }

bool ChildReceiver::TraceShows(const std::string& text) const
{
    return TraceText().contains(QByteArray::fromStdString(text));
}

double ChildReceiver::CpuSeconds() const
{
    return ProcessCpuSeconds(process_.processId());
}

int64_t ChildReceiver::WakeUps() const
{
    return ProcessWakeUps(process_.processId());
}

bool ChildReceiver::WaitFor(const std::function<bool()>& done, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        // Checked after done(), so a condition already met counts even when the child has ended;
        // otherwise an ended child fails the wait at once.
        if (clock.elapsed() > milliseconds || process_.state() == QProcess::NotRunning)
            return false;
        QThread::msleep(20);
    }
    return true;
}

bool ChildReceiver::Fail(const std::string& why)
{
    // Keeps the reason and returns false, so callers can return Fail(...) in one line.
    failure_ = why;
    return false;
}
