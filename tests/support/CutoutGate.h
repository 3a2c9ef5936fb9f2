#pragma once
// Holds the cut's thread of TCutoutMode before each step until the test lets
// it go, so that requests can be made while a cut is under way, whatever the
// machine's speed. Every wait ends after 30 s, so a fault fails the test
// instead of hanging it.
#include "registration/CutoutMode.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

class TCutoutGate {
public:
    void install(TCutoutMode& mode)
    {
        mode.setStepHook([this] {
            std::unique_lock lock(m_mutex);
            ++m_entered;
            m_changed.notify_all();
            m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return !m_held; });
        });
    }
    // The steps from now on wait.
    void hold()
    {
        std::lock_guard lock(m_mutex);
        m_held = true;
    }
    void letGo()
    {
        std::lock_guard lock(m_mutex);
        m_held = false;
        m_changed.notify_all();
    }
    // Waits until a step more than `before` has begun (is being held).
    bool waitForStep(int before)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_entered > before; });
    }
    int steps()
    {
        std::lock_guard lock(m_mutex);
        return m_entered;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    int m_entered = 0;
};
