/*
 * Takes a processor away now and then: the constructor starts a thread that pins itself there at
 * the highest SCHED_FIFO priority, and waits for it to report success or failure. The thread then
 * alternates random pauses with busy spins, logging each spin's clock times under the mutex, until
 * Stop ends a pause and joins it.
 */
#include "ProcessorHolder.h"

#include <pthread.h>
#include <sched.h>

#include <QDir>

#include <chrono>
#include <random>

namespace {

constexpr double ShortestHold = 0.060, LongestHold = 0.100;    // seconds
constexpr double ShortestPause = 0.5, LongestPause = 1.5;

// Pid 0 means the calling thread; a thread id from /proc pins just that one thread.
bool PinTo(pid_t thread, int processor)
{
    cpu_set_t only;
    CPU_ZERO(&only);
    CPU_SET(processor, &only);
    return sched_setaffinity(thread, sizeof(only), &only) == 0;
}

} // namespace

ProcessorHolder::ProcessorHolder(int processor, std::function<double()> clock) : clock_(std::move(clock))
{
    thread_ = std::thread([this, processor] { Run(processor); });
    // The thread says at once whether it may hold.
    std::unique_lock lock(mutex_);
    // After a second without word the constructor returns anyway, and Holding() may still be
    // false.
    stopped_.wait_for(lock, std::chrono::seconds(1), [this] { return holding_ || stop_; });
}

ProcessorHolder::~ProcessorHolder()
{
    Stop();
}

void ProcessorHolder::Stop()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    stopped_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

std::vector<SoundSessionJudging::Hold> ProcessorHolder::Holds() const
{
    std::lock_guard lock(mutex_);
    return holds_;
}

bool ProcessorHolder::Pause(double seconds)
{
    std::unique_lock lock(mutex_);
    return !stopped_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return stop_; });
}

void ProcessorHolder::Run(int processor)
{
    const sched_param highest{sched_get_priority_max(SCHED_FIFO)};
    if (!PinTo(0, processor) || pthread_setschedparam(pthread_self(), SCHED_FIFO, &highest) != 0) {
        std::lock_guard lock(mutex_);
        stop_ = true;
        stopped_.notify_all();
        return;
    }
    holding_ = true;
    stopped_.notify_all();
    // A seed fixed by the processor repeats the same pauses and holds on every run.
    std::mt19937 random(static_cast<unsigned>(processor) * 7919u + 1u);
    std::uniform_real_distribution<double> pause(ShortestPause, LongestPause), hold(ShortestHold, LongestHold);
    while (Pause(pause(random))) {
        const double start = clock_();
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(hold(random));
        // Spinning, not sleeping, keeps the processor busy; the length is wall time, not the
        // recording clock.
        while (std::chrono::steady_clock::now() < end) {
        }
        std::lock_guard lock(mutex_);
        holds_.push_back({start, clock_()});
    }
}

bool ConfineToProcessor(pid_t process, int processor)
{
    const QStringList threads = QDir(QString("/proc/%1/task").arg(process)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    bool confined = !threads.isEmpty();
    for (const QString& thread : threads)
        confined = PinTo(thread.toInt(), processor) && confined;
    return confined;
}
