#pragma once
// Waiting routines as C++20 coroutines. A member function returning Routine
// can `co_await waitForSeconds(0.25f)`, `co_await waitFrame()` or another
// Routine. Start one with Component::startRoutine; it runs at once up to its
// first wait, then resumes in the frame loop's routine phase (after update).
// Routines die with their component or when its object is deactivated.
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

namespace eng {

class Routine {
  public:
    enum class Wait { None, ScaledSeconds, RealSeconds, Frame, Condition };

    struct promise_type {
        Wait wait = Wait::None;
        double until = 0.0;   // time to resume at (scaled or real)
        long long frame = 0;  // frame count to resume after
        std::function<bool()> condition;
        std::coroutine_handle<promise_type> child;  // awaited routine, owned

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
        ~promise_type();
        // Frames come from free lists kept per size: starting a routine in a
        // running scene reuses the frame of one that ended.
        static void* operator new(std::size_t n);
        static void operator delete(void* p, std::size_t n) noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : mHandle(h) {}
    Routine(Routine&& o) noexcept : mHandle(std::exchange(o.mHandle, {})) {}
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool valid() const { return static_cast<bool>(mHandle); }
    Handle release() { return std::exchange(mHandle, {}); }

    // Awaiting a routine runs it as a nested routine.
    bool await_ready() const noexcept { return !mHandle; }
    bool await_suspend(Handle parent);
    void await_resume() noexcept {}

    /// Resumes h (and its nested routine) when its wait is over. Returns true when finished.
    static bool tick(Handle h);

  private:
    Handle mHandle;
};

struct WaitSeconds {
    float seconds;
    bool realtime;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
struct WaitFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const { return condition && condition(); }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

/// Resumes once `seconds` of scaled time have passed (never while the time scale is 0).
inline WaitSeconds waitForSeconds(float seconds) { return {seconds, false}; }
/// Resumes once `seconds` of real time have passed.
inline WaitSeconds waitForSecondsRealtime(float seconds) { return {seconds, true}; }
/// Resumes in the next frame's routine phase.
inline WaitFrame waitFrame() { return {}; }
/// Resumes in the first routine phase where the condition holds.
inline WaitUntil waitUntil(std::function<bool()> c) { return {std::move(c)}; }

/// Identifies a started routine; 0 is "none".
using RoutineId = uint64_t;

}  // namespace eng
