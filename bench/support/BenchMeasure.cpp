/*
 * Reads the clocks and counters behind the header's measurements: the steady clock, the thread CPU
 * clock, getrusage for process, child and peak figures, and /proc/self/status for resident memory.
 * Only the stopwatch keeps state, its start. ResetPeakResident writes to /proc/self/clear_refs so
 * that a later PeakResidentMB reads a new VmHWM.
 */
#include "support/BenchMeasure.h"

#include <ctime>
#include <fstream>
#include <string>
#include <sys/resource.h>

namespace benchmeasure {

namespace {

double RusageCpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A field of /proc/self/status ("VmRSS:", "VmHWM:") in MiB; the file gives kB.
double StatusMB(const char* field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::string(field).size())) / 1024.0;
    return 0;
}

} // namespace

TStopwatch::TStopwatch() : FStart(std::chrono::steady_clock::now()) { }

double TStopwatch::Seconds() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - FStart).count();
}

double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double ProcessCpuSeconds() { return RusageCpuSeconds(RUSAGE_SELF); }

double ChildrenCpuSeconds() { return RusageCpuSeconds(RUSAGE_CHILDREN); }

double PeakMemoryMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return PeakMemoryMB(usage);
}

double PeakMemoryMB(const rusage& usage) { return double(usage.ru_maxrss) / 1024.0; }

double ResidentMB() { return StatusMB("VmRSS:"); }

double PeakResidentMB() { return StatusMB("VmHWM:"); }

// Writing 5 there makes the kernel set VmHWM back to the resident size of now.
void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

} // namespace benchmeasure
