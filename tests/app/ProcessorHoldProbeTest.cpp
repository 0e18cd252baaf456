#include "support/ProcessorHoldProbe.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <thread>

namespace {

// Runs on processor 0 for 150 ms without a pause, at a real-time priority or, for 0, a normal one.
void RunOnProcessorZero(int realTimePriority)
{
    std::thread([realTimePriority] {
        cpu_set_t only;
        CPU_ZERO(&only);
        CPU_SET(0, &only);
        pthread_setaffinity_np(pthread_self(), sizeof only, &only);
        const sched_param priority{realTimePriority};
        if (realTimePriority > 0)
            pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority);
        timespec start{}, now{};
        clock_gettime(CLOCK_MONOTONIC, &start);
        do
            clock_gettime(CLOCK_MONOTONIC, &now);
        while (static_cast<double>(now.tv_sec - start.tv_sec) + static_cast<double>(now.tv_nsec - start.tv_nsec) / 1e9 < 0.15);
    }).join();
}

// How long the probe saw processor 0 held during the run, read a little after it, as the probe
// notes a hold at its next wake.
double SecondsHeldBy(const ProcessorHoldProbe& probe, int realTimePriority)
{
    const int64_t before = probe.HeldNs().at(0);
    RunOnProcessorZero(realTimePriority);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return static_cast<double>(probe.HeldNs().at(0) - before) / 1e9;
}

// A thread of any lower priority, normal or real-time (as a sound server's), never holds the probe
// up, however long it runs: a thread it keeps waiting shows that wait on its own run queue. One
// that takes the processor at the probe's own priority holds it for as long as it runs.
TEST(ProcessorHoldProbe, SeesAProcessorHeldOnlyByWhatOutranksEveryThreadOfTheMachine)
{
    ProcessorHoldProbe probe;
    if (!probe.Probes())
        GTEST_SKIP() << "real-time priority is refused here, so no processor is probed";
    ASSERT_EQ(probe.HeldNs().size(), std::thread::hardware_concurrency());
    const int highest = sched_get_priority_max(SCHED_FIFO);

    EXPECT_LT(SecondsHeldBy(probe, 0), 0.05);
    EXPECT_LT(SecondsHeldBy(probe, highest - 1), 0.05);
    EXPECT_GT(SecondsHeldBy(probe, highest), 0.12);
}

// Without the right to real-time priority (no rtprio limit, and not root) a probe at a normal
// priority would take every wait of its own on a busy machine for a held processor: none runs.
TEST(ProcessorHoldProbe, ProbesNothingWhereRealTimePriorityIsRefused)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit none{0, 0};
        if (setrlimit(RLIMIT_RTPRIO, &none) != 0 || (geteuid() == 0 && setuid(65534) != 0))
            _exit(2);
        const ProcessorHoldProbe probe;
        _exit(probe.Probes() || !probe.HeldNs().empty() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2)
        GTEST_SKIP() << "a child of this test cannot give up the right to real-time priority here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a probe ran without real-time priority";
}

} // namespace
