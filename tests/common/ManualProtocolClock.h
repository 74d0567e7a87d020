#pragma once

#include "device/Testprotocolunit.h"

#include <algorithm>
#include <vector>

// A protocol clock the test moves by hand: Advance fires the due step timers in time order,
// as the event loop would, without sleeping.
class TManualProtocolClock : public TProtocolClock
{
public:
    TDateTime Now() const override { return m_base + m_ms / 86400000.0; }
    int64_t Ms() const { return m_ms; }

    std::unique_ptr<TProtocolTimer> MakeTimer() override
    {
        auto timer = std::make_unique<TTimer>(*this);
        m_timers.push_back(timer.get());
        return timer;
    }

    void Advance(int64_t ms)
    {
        const int64_t end = m_ms + ms;
        for (;;) {
            TTimer *next = nullptr;
            for (TTimer *t : m_timers)
                if (t->m_active && t->m_due <= end && (!next || t->m_due < next->m_due))
                    next = t;
            if (!next)
                break;
            m_ms = next->m_due;
            // A periodic timer runs on unless its handler restarts or stops it.
            next->m_due += next->m_interval;
            if (next->OnTimeout)
                next->OnTimeout();
        }
        m_ms = end;
    }

private:
    class TTimer : public TProtocolTimer
    {
    public:
        explicit TTimer(TManualProtocolClock &clock) : m_clock(clock) {}
        ~TTimer() override
        {
            auto &v = m_clock.m_timers;
            v.erase(std::remove(v.begin(), v.end(), this), v.end());
        }
        void Start(int ms) override
        {
            if (ms <= 0) {
                m_active = false;
                return;
            }
            m_active = true;
            m_interval = ms;
            m_due = m_clock.m_ms + ms;
        }
        void Stop() override { m_active = false; }
        bool IsActive() const override { return m_active; }
        int Interval() const override { return m_active ? m_interval : 0; }

        TManualProtocolClock &m_clock;
        bool m_active = false;
        int m_interval = 0;
        int64_t m_due = 0;
    };

    TDateTime m_base = 46000.5;
    int64_t m_ms = 0;
    std::vector<TTimer *> m_timers;
};
