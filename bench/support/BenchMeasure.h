#pragma once
// What benchmarks measure beside Google Benchmark's own time: wall-clock seconds of a
// piece of work, CPU seconds of this thread, this process or its finished children,
// and resident memory (now, at its peak, and the peak of a finished child).
#include <chrono>

struct rusage;

namespace benchmeasure {

// Wall-clock seconds since it was made (steady clock).
class TStopwatch {
public:
    TStopwatch();
    double Seconds() const;

private:
    std::chrono::steady_clock::time_point FStart;
};

// CPU seconds (user plus system) used so far by the calling thread.
double ThreadCpuSeconds();
// CPU seconds (user plus system) used so far by this process.
double ProcessCpuSeconds();
// CPU seconds (user plus system) used so far by the finished children of this process.
double ChildrenCpuSeconds();

// The process's peak resident memory since it started, in MiB (never reset).
double PeakMemoryMB();
// The peak resident memory a process's usage reports (as wait4 gives it for a child), in MiB.
double PeakMemoryMB(const rusage& usage);

// The process's resident memory now, in MiB.
double ResidentMB();
// The process's peak resident memory since the last ResetPeakResident, in MiB
// (Linux keeps that peak in VmHWM).
double PeakResidentMB();
// Starts a new peak at the resident memory of now.
void ResetPeakResident();

} // namespace benchmeasure
