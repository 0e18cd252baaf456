#include "support/ProcessorHoldProbe.h"

#include <latch>

#include <pthread.h>
#include <sched.h>
#include <time.h>

namespace {

int64_t Nanoseconds(const timespec& time)
{
    return static_cast<int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

timespec Timespec(int64_t nanoseconds)
{
    return {static_cast<time_t>(nanoseconds / 1'000'000'000), static_cast<long>(nanoseconds % 1'000'000'000)};
}

int64_t MonotonicNow()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return Nanoseconds(now);
}

// Pins the calling thread to the processor at the highest real-time priority; false where either
// is refused.
bool TakeProcessor(size_t processor)
{
    cpu_set_t only;
    CPU_ZERO(&only);
    CPU_SET(processor, &only);
    const sched_param highest{sched_get_priority_max(SCHED_FIFO)};
    return pthread_setaffinity_np(pthread_self(), sizeof only, &only) == 0 &&
           pthread_setschedparam(pthread_self(), SCHED_FIFO, &highest) == 0;
}

} // namespace

ProcessorHoldProbe::ProcessorHoldProbe()
    : processors_(std::thread::hardware_concurrency()),
      held_(std::make_unique<std::atomic<int64_t>[]>(processors_))
{
    // Each thread has tried its priority before the probe is asked whether it runs.
    std::latch tried(static_cast<std::ptrdiff_t>(processors_));
    for (size_t processor = 0; processor < processors_; ++processor)
        threads_.emplace_back([this, processor, &tried] {
            const bool taken = TakeProcessor(processor);
            if (!taken)
                refused_.fetch_add(1);
            tried.count_down();
            if (taken)
                Probe(processor);
        });
    tried.wait();
    // A probe of some processors only would leave holds of the others unseen: where any refused,
    // the others stop too.
    if (refused_.load() > 0)
        stop_ = true;
}

ProcessorHoldProbe::~ProcessorHoldProbe()
{
    stop_ = true;
    for (std::thread& thread : threads_)
        thread.join();
}

bool ProcessorHoldProbe::Probes() const { return processors_ > 0 && refused_.load() == 0; }

std::vector<int64_t> ProcessorHoldProbe::HeldNs() const
{
    if (!Probes())
        return {};
    std::vector<int64_t> held(processors_);
    for (size_t processor = 0; processor < processors_; ++processor)
        held[processor] = held_[processor].load(std::memory_order_relaxed);
    return held;
}

// A late wake counts from the time it was due; the next is due a period after it came.
void ProcessorHoldProbe::Probe(size_t processor)
{
    constexpr int64_t periodNs = PeriodMs * 1'000'000LL;
    constexpr auto lateNs = static_cast<int64_t>(LateSeconds * 1e9);
    int64_t due = MonotonicNow() + periodNs;
    while (!stop_.load(std::memory_order_relaxed)) {
        const timespec wake = Timespec(due);
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr);
        const int64_t now = MonotonicNow();
        if (now - due > lateNs) {
            held_[processor].fetch_add(now - due, std::memory_order_relaxed);
            due = now;
        }
        due += periodNs;
    }
}
