#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

// The time the machine took each processor away from every thread of its own, as a thread of the
// highest real-time priority pinned to it sees it: the thread asks to wake every PeriodMs, and
// nothing that runs in the machine at a lower priority can keep it waiting, so a wake later than
// LateSeconds means the processor was held: by the host of a virtual machine that does not count
// the time it takes as stolen (/proc/stat shows none), or by the kernel's own work on it. Every
// thread ready to run on that processor meanwhile was held at least as long. Where real-time
// priority is refused on any processor, no processor is probed and Probes() is false.
class ProcessorHoldProbe
{
public:
    static constexpr int PeriodMs = 4;
    static constexpr double LateSeconds = 0.002;

    // One probing thread for each processor, for as long as the object lives.
    ProcessorHoldProbe();
    ~ProcessorHoldProbe();
    ProcessorHoldProbe(const ProcessorHoldProbe&) = delete;
    ProcessorHoldProbe& operator=(const ProcessorHoldProbe&) = delete;

    bool Probes() const;
    // The time each processor was seen held so far, in nanoseconds, by processor number; empty
    // where none is probed.
    std::vector<int64_t> HeldNs() const;

private:
    // The loop of the thread pinned to the processor.
    void Probe(size_t processor);

    size_t processors_ = 0;
    std::unique_ptr<std::atomic<int64_t>[]> held_;
    std::atomic<bool> stop_{false};
    std::atomic<int> refused_{0};
    std::vector<std::thread> threads_;
};
