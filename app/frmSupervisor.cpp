/*
 * Runs the program's life: Run sets up the application and a supervisor, whose Form_Load runs the
 * start-up steps in Initialise and opens the main window. Once a second Timer1 looks for that
 * window by object name, and when it is gone EndProgram closes the windows, releases the services
 * and calls EndProcess, at most once because of ended_. A stop signal sets stopping_ and ends the
 * event loops. CloseDown then closes the main window, flushes deferred deletions so that window
 * destructors store their settings, ends the program and flushes again.
 */
#include "app/frmSupervisor.h"

#include "app/SharedObjects.h"
#include "bandplan/BandRecord.h"
#include "core/DebugTools.h"
#include "core/DoEvents.h"
#include "core/Globals.h"
#include "core/PublicVars.h"
#include "core/Settings.h"
#include "core/TryStep.h"
#include "core/frmLog.h"
#include "core/modIsProcessRunning.h"
#include "platform/AppPaths.h"
#include "platform/FolderListing.h"
#include "platform/MessageBoxes.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"
#include "ui/bandplan/frmSplash1.h"
#include "ui/config/frmConfig.h"
#include "ui/main/frmMain.h"

#include <QApplication>
#include <QWidget>

#include <cerrno>
#include <cstring>

namespace {

const std::string routine = "frmSupervisor.Initialise";

void Trace(const std::string& stepText) { AddLog(routine + stepText); }

} // namespace

// By default EndProcess only leaves the event loop with status 0; Run then goes on to CloseDown.
frmSupervisor::frmSupervisor(std::string commandLine, QObject* parent)
    : QObject(parent), EndProcess([] { QCoreApplication::exit(0); }), commandLine_(std::move(commandLine))
{
    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &frmSupervisor::Timer1_Timer);
}

frmSupervisor::~frmSupervisor() = default;

int frmSupervisor::Run(const std::string& commandLine)
{
    QApplication::setApplicationName(AppPaths::ProductName);
    QApplication::setQuitOnLastWindowClosed(false);  // the supervisor decides when the program ends
    MessageBoxes::SetLog([](const std::string& line) { AddLog(line); });
    // The signal watcher lives for the whole of Run, so a stop signal during start-up or the loop
    // reaches StopRequested.
    TerminationSignals stopRequests;
    frmSupervisor supervisor(commandLine);
    connect(&stopRequests, &TerminationSignals::requested, &supervisor, &frmSupervisor::StopRequested);
    // Another instance was running, or no band plan was found: the program ends without entering
    // the loop.
    if (!supervisor.Form_Load())
        return 0;
    // QCoreApplication::exit only ends loops that are already running, so a loop entered after an
    // early stop signal would not end; it is skipped instead.
    if (!supervisor.Stopping())
        QCoreApplication::exec();
    // Reached after a normal end too, when EndProgram has already run; its ended_ flag keeps its
    // steps from running twice.
    supervisor.CloseDown();
    MessageBoxes::SetLog(nullptr);
    return 0;
}

void frmSupervisor::StopRequested()
{
    // Later signals change nothing once the first has started the close.
    if (stopping_)
        return;
    stopping_ = true;
    AddLog("frmSupervisor.StopRequested:a stop signal arrived, closing down");
    MessageBoxes::SetUnattended(true);
    QCoreApplication::exit(0);  // every running loop ends, those of open boxes and dialogs too
}

void frmSupervisor::CloseDown()
{
    if (QWidget* window = MainWindow())
        window->close();
    // The first flush lets the main window's destructor save its settings before EndProgram
    // releases the services; the second deletes the windows that CloseAllWindows queued with
    // deleteLater.
    DeleteClosedWindows();
    EndProgram();
    DeleteClosedWindows();
    // Every setting has been saved by now, the deleted windows' included.
    TryStep(Settings::ReportChangesHeldBack);
}

// A closed window is deleted later, by the event loop; once the loops have ended nothing
// would, and what a window's destruction stores (the recorder's settings and its open
// recording) would never reach the disk.
void frmSupervisor::DeleteClosedWindows()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool frmSupervisor::Form_Load()
{
    // AlreadyRunning or NoBandPlans: Run returns without opening a window.
    if (Initialise() != Completed)
        return false;
    frmMain::OpenConfiguration = frmConfig::cmdConfig_Click;
    (new frmMain)->show();
    Timer1.start();
    return true;
}

int32_t frmSupervisor::Initialise()
{
    // Any occurrence of "trace" in the command line turns tracing on, for example "-trace" or
    // "/traceall".
    TraceOn = commandLine_.find("trace") != std::string::npos;
    // The log window is always created, so AddLog has somewhere to write, but it is shown only
    // when tracing.
    ShowTraceLog();
    InIDE = DebugTools::InIDE();
    if (AnotherInstanceRuns())
        return AlreadyRunning;

    ShowSplash();
    Trace(" : Start");
    Trace(" : Initialising Objects");
    TryStep(SharedObjects::CreateHardwareObjects);
    IFCentreHz = 12000;
    Trace(" : QELVO.INIT");
    TryStep(SharedObjects::InitialiseSignalProcessing);
    Trace(" : PublicVars.SDRColourSchemes.Defaults");
    TryStep(PublicVars::SetColourSchemeDefaults);
    // Starts true, so only an explicit false from FindBandPlans ends the start-up here.
    bool bandPlansFound = true;
    TryStep([&] { bandPlansFound = FindBandPlans(); });
    if (!bandPlansFound) {
        // FindBandPlans has already closed the splash; CloseSplash sets splash_ to null, so this
        // second call deletes a null pointer.
        CloseSplash();
        return NoBandPlans;
    }
    Trace(":Initialising Digital Filter Objects");
    TryStep(SharedObjects::CreateFilterObjects);
    Trace(":Creating Profiler Object");
    TryStep(SharedObjects::CreateProfilers);
    Trace(":Initialising Tuning Step Array");
    FillTuningSteps();
    PublicVars::PathToDream.clear();
    PublicVars::DreamProgArgs.clear();
    TryStep(SharedObjects::FillReceiverModelTable);
    Trace(":End");
    CloseSplash();
    Trace(" :Initialisation Completed");
    return Completed;
}

void frmSupervisor::ShowTraceLog()
{
    // An existing log window is reused rather than opened a second time.
    auto* log = frmLog::Current() ? frmLog::Current() : new frmLog;
    if (TraceOn) {
        log->show();
        DoEvents();
    }
}

bool frmSupervisor::AnotherInstanceRuns()
{
    // Kept in a member so that the instance claim outlives this call.
    instance_ = std::make_unique<SingleInstance>();
    if (instance_->Acquire())
        return false;
    const std::string product = AppPaths::ProductName;
    MessageBoxes::MsgBox(product + " is already running", MessageBoxes::vbOKOnly, product);
    return true;
}

void frmSupervisor::ShowSplash()
{
    splash_ = new frmSplash1;
    splash_->show();
    DoEvents();
}

void frmSupervisor::CloseSplash()
{
    delete splash_;
    splash_ = nullptr;
}

// Every "*.bpl" in the program folder becomes a band, whatever the encoding of its
// name. The listing is sorted by name without regard to case, since the selected band
// is remembered by index.
bool frmSupervisor::FindBandPlans()
{
    Trace(":Initialising BandPlans");
    const std::string folder = AppPaths::ProgramFolder();
    const FolderListing listing = FolderListing::FilesEndingIn(folder, ".bpl");
    if (listing.names.empty()) {
        Trace(":No BandPlans found in " + folder);
        CloseSplash();  // it would cover the message
        ShowNoBandPlans(folder, listing.error);
        return false;
    }
    BandPlans.clear();
    for (const std::string& file : listing.names) {
        Trace(":Processing " + file);
        BandRecord band;
        // The last four characters are the ".bpl" suffix: "40m.bpl" becomes Name "40m". Index is
        // the file's position in the sorted listing.
        band.Name = file.substr(0, file.size() - 4);
        band.Index = static_cast<int32_t>(BandPlans.size());
        band.Caption = band.Name;
        band.Description = band.Name;
        band.Active = false;
        band.ActiveSubBand = 0;
        band.SubBandCount = 18;
        band.PresetCount = 12;
        // The full path is joined with "/" whatever the platform.
        band.FileName = folder + "/" + file;
        BandPlans.push_back(band);
    }
    return true;
}

// The fixed text, and a line naming the folder, where it comes from and what to do.
void frmSupervisor::ShowNoBandPlans(const std::string& folder, int listingError)
{
    const bool fromVariable = qEnvironmentVariableIsSet(AppPaths::ProgramFolderVariable);
    std::string where = "The program folder " + folder;
    if (fromVariable)
        where.append(" (from ").append(AppPaths::ProgramFolderVariable).append(")");
    // Each listing error gets its own wording; an error of 0 means the folder was read and simply
    // held no .bpl file.
    if (listingError == ENOENT)
        where += " does not exist";
    else if (listingError == ENOTDIR)
        where += " is a file, not a folder";
    else if (listingError != 0)
        where.append(" cannot be read (").append(std::strerror(listingError)).append(")");
    else
        where += " holds no .bpl file";
    const std::string variable = AppPaths::ProgramFolderVariable;
    const std::string fix =
        fromVariable ? ": point " + variable + " at a folder that holds at least one .bpl file, or unset it."
                     : ": copy a .bpl file there (samples come with the program), or point " + variable +
                           " at a folder that holds one.";
    const std::string product = AppPaths::ProductName;
    MessageBoxes::MsgBox("No Bandplan (.bpl) files found - You must have at least 1 Bandplan \r\n"
                         "Please Re-Install Application or find a .BPL file\r\n" + where + fix,
                         MessageBoxes::vbOKOnly | MessageBoxes::vbCritical, product + " - No Bandplan found");
}

void frmSupervisor::FillTuningSteps()
{
    PublicVars::TuningSteps = PublicVars::DefaultTuningSteps;
}

QWidget* frmSupervisor::MainWindow()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Compared in upper case, so "frmMain", "FrmMain" or "FRMMAIN" all match.
        if (window->objectName().toUpper() == "FRMMAIN")
            return window;
    }
    return nullptr;
}

void frmSupervisor::Timer1_Timer()
{
    // The watchdog: once the main window has been closed and deleted, the program ends.
    if (!MainWindow())
        EndProgram();
}

void frmSupervisor::EndProgram()
{
    // Both the watchdog and CloseDown call this; only the first call runs the steps.
    if (ended_)
        return;
    ended_ = true;
    // Stopped first, so that no tick arrives while the windows are being closed.
    Timer1.stop();
    if (PublicVars::DreamCloseOnExit)
        TryStep(modIsProcessRunning::CloseProcessWindows);
    // Windows are closed now, but they are deleted only by the event loop or by a later
    // DeleteClosedWindows.
    CloseAllWindows();
    TryStep(SharedObjects::ReleaseServices);
    // Last, after the services are released, so that nothing still running refers to them when the
    // process ends.
    EndProcess();
}

void frmSupervisor::CloseAllWindows()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        TryStep([window] {
            window->close();
            window->deleteLater();
        });
    }
}
