#pragma once

#include "support/SoundSessionJudging.h"

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A host that takes a processor away now and then: a thread of the highest real-time priority,
// pinned to the processor, that spins on it for 60 to 100 ms every 0.5 to 1.5 s, so that
// nothing else runs there meanwhile. The holds are noted by the clock given (seconds of a
// recording). Where real-time priority is refused, nothing is held and Holding() is false.
class ProcessorHolder
{
public:
    ProcessorHolder(int processor, std::function<double()> clock);
    ~ProcessorHolder();
    ProcessorHolder(const ProcessorHolder&) = delete;
    ProcessorHolder& operator=(const ProcessorHolder&) = delete;

    bool Holding() const { return holding_; }
    // Holds no more, once a hold under way has ended.
    void Stop();
    // The holds so far, in order.
    std::vector<SoundSessionJudging::Hold> Holds() const;

private:
    void Run(int processor);
    // Waits for that long, or less where the holder is stopped; false once stopped.
    bool Pause(double seconds);

    const std::function<double()> clock_;
    std::atomic<bool> holding_{false};
    bool stop_ = false;
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    std::vector<SoundSessionJudging::Hold> holds_;
    std::thread thread_;
};

// Confines every thread of the process to the processor (those started later follow the thread
// that starts them); false when it cannot.
bool ConfineToProcessor(pid_t process, int processor);
