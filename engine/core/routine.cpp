#include "engine/core/routine.h"

#include <exception>

#include "engine/core/log.h"
#include "engine/core/time.h"

namespace eng {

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
            return Time::frameCount() > p.frame;
        case Routine::Wait::Condition:
            return !p.condition || p.condition();
    }
    return true;
}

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
