#pragma once

#include <QElapsedTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

// Milliseconds a piece of work took; ok is cleared when the work reports a failure.
inline double MillisecondsOf(const std::function<bool()> &work, bool &ok)
{
    const auto start = std::chrono::steady_clock::now();
    ok = work() && ok;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The elapsed and the processor time of each piece of work of a run, in microseconds or
// milliseconds. The processor time is the calling thread's: on a busy machine it tells the
// work apart from the wait for a processor. Report gives the median and the worst piece as
// the counters median_<unit>, worst_<unit>, median_cpu_<unit> and worst_cpu_<unit>.
class TPieceTimes
{
public:
    enum TUnit { Microseconds, Milliseconds };

    explicit TPieceTimes(TUnit unit)
        : m_nsPerUnit(unit == Microseconds ? 1e3 : 1e6)
        , m_unit(unit == Microseconds ? "us" : "ms")
    {
    }

    template <class Work>
    void Time(Work &&work)
    {
        QElapsedTimer timer;
        timer.start();
        const double cpu0 = ThreadCpu();
        work();
        m_cpu.push_back(ThreadCpu() - cpu0);
        m_wall.push_back(double(timer.nsecsElapsed()) / m_nsPerUnit);
    }

    void Report(benchmark::State &state)
    {
        std::sort(m_wall.begin(), m_wall.end());
        std::sort(m_cpu.begin(), m_cpu.end());
        if (m_wall.empty())
            return;
        state.counters["median_" + m_unit] = m_wall[m_wall.size() / 2];
        state.counters["worst_" + m_unit] = m_wall.back();
        state.counters["median_cpu_" + m_unit] = m_cpu[m_cpu.size() / 2];
        state.counters["worst_cpu_" + m_unit] = m_cpu.back();
    }

private:
    double ThreadCpu() const
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * (1e9 / m_nsPerUnit) + double(t.tv_nsec) / m_nsPerUnit;
    }

    double m_nsPerUnit;
    std::string m_unit;
    std::vector<double> m_wall, m_cpu;
};
