/*
 * Runs coroutines that pause for time, frames or conditions, and recycles their frames. Awaiting a
 * wait object writes what to wait for into the promise; tick() later tests it and resumes the
 * coroutine. An awaited routine hangs from its parent's promise as the child, so ticking the
 * outermost handle reaches the innermost one, and destroying it destroys the chain. The free lists
 * of frames are shared by all routines and guarded by a mutex.
 */
#include "engine/core/routine.h"

#include <cstddef>
#include <exception>
#include <mutex>
#include <new>

#include "engine/core/log.h"
#include "engine/core/time.h"

namespace eng {

// The exception ends here: the coroutine goes on to its final suspend point and counts as
// finished, so a parent awaiting it carries on.
void Routine::promise_type::unhandled_exception() {
    try {
        std::rethrow_exception(std::current_exception());
    } catch (const std::exception& e) {
        Log::error(std::string("[core] routine threw: ") + e.what());
    } catch (...) {
        Log::error("[core] routine threw");
    }
}

Routine::promise_type::~promise_type() {
    if (child) child.destroy();
}

namespace {
constexpr std::size_t kFrameStep = 64;
constexpr std::size_t kFrameClasses = 16;  // frames up to 1 KiB are kept
// The link is stored in the free block itself, so the lists need no extra memory.
struct FreeFrame {
    FreeFrame* next;
};
std::mutex gFrameLock;
FreeFrame* gFreeFrames[kFrameClasses] = {};

// Rounds up to steps of 64 bytes, counted from 0: 64 bytes give class 0, 65 give 1, 1024 give 15.
// 1025 give 16, which is past the lists and goes to the plain heap.
std::size_t frameClass(std::size_t n) { return (n + kFrameStep - 1) / kFrameStep - 1; }
}  // namespace

void* Routine::promise_type::operator new(std::size_t n) {
    const std::size_t cls = frameClass(n);
    if (cls >= kFrameClasses) return ::operator new(n);
    {
        std::lock_guard<std::mutex> g(gFrameLock);
        // Stocked with the first routine (a scene's start-up): frames for routines
        // that overlap later, such as several pedestrians hit at once.
        static const bool stocked = [] {
            for (std::size_t c = 0; c < 8; ++c)
                for (int i = 0; i < 16; ++i) {
                    auto* f = static_cast<FreeFrame*>(::operator new((c + 1) * kFrameStep));
                    f->next = gFreeFrames[c];
                    gFreeFrames[c] = f;
                }
            return true;
        }();
        (void)stocked;
        if (FreeFrame* f = gFreeFrames[cls]) {
            gFreeFrames[cls] = f->next;
            return f;
        }
    }
    // Allocates the full class size, not n, because the block may later serve a bigger frame of
    // the same class.
    return ::operator new((cls + 1) * kFrameStep);
}

void Routine::promise_type::operator delete(void* p, std::size_t n) noexcept {
    if (!p) return;
    const std::size_t cls = frameClass(n);
    if (cls >= kFrameClasses) {
        ::operator delete(p);
        return;
    }
    std::lock_guard<std::mutex> g(gFrameLock);
    auto* f = static_cast<FreeFrame*>(p);
    f->next = gFreeFrames[cls];
    gFreeFrames[cls] = f;
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (mHandle) mHandle.destroy();
        mHandle = std::exchange(o.mHandle, {});
    }
    return *this;
}

Routine::~Routine() {
    if (mHandle) mHandle.destroy();
}

bool Routine::await_suspend(Handle parent) {
    // Ownership leaves the Routine object here, so its destructor will not destroy the frame. It
    // is destroyed below if already finished, otherwise it passes to the parent's promise.
    Handle c = release();
    c.resume();
    if (c.done()) {
        c.destroy();
        return false;  // finished without waiting: carry on in the parent
    }
    parent.promise().child = c;
    parent.promise().wait = Wait::None;
    return true;
}

static bool waitOver(Routine::promise_type& p) {
    switch (p.wait) {
        case Routine::Wait::None:
            return true;
        case Routine::Wait::ScaledSeconds:
            return Time::time() >= p.until;
        case Routine::Wait::RealSeconds:
            return Time::realtimeSinceStartup() >= p.until;
        case Routine::Wait::Frame:
            // Strictly later: a wait set in frame 10 is over from frame 11 on, however often
            // tick() runs in frame 10.
            return Time::frameCount() > p.frame;
        case Routine::Wait::Condition:
            return !p.condition || p.condition();
    }
    return true;
}

// The handle must not be finished yet, since resuming a finished coroutine is undefined. After
// true the frame still exists and its owner has to destroy it, as is done for the child here. A
// parent resumes in the same tick in which its child ends.
bool Routine::tick(Handle h) {
    auto& p = h.promise();
    if (p.child) {
        if (!tick(p.child)) return false;
        p.child.destroy();
        p.child = {};
        p.wait = Wait::None;
    } else if (!waitOver(p)) {
        return false;
    }
    // Cleared before resuming, because the coroutine may store its next condition during resume().
    p.condition = nullptr;
    h.resume();
    return h.done();
}

void WaitSeconds::await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    p.wait = realtime ? Routine::Wait::RealSeconds : Routine::Wait::ScaledSeconds;
    double now = realtime ? Time::realtimeSinceStartup() : Time::time();
    p.until = now + seconds;
    // A zero (or NaN) wait still lasts until the next frame.
    if (!(seconds > 0.0f)) {
        // The negated test also catches NaN, which would make a time that is never reached.
        p.wait = Routine::Wait::Frame;
        p.frame = Time::frameCount();
    }
}

void WaitFrame::await_suspend(Routine::Handle h) const {
    h.promise().wait = Routine::Wait::Frame;
    h.promise().frame = Time::frameCount();
}

void WaitUntil::await_suspend(Routine::Handle h) const {
    h.promise().wait = Routine::Wait::Condition;
    h.promise().condition = condition;
}

}  // namespace eng
