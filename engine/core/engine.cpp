/*
 * Drives the frame: runFrame calls the registered systems and the world's components phase by
 * phase, with a fixed-step loop fed by an accumulator of scaled time. All state sits in one
 * EngineState, which init partly resets and shutdown replaces whole. Scene listeners set up by
 * init pass load and unload events on to the systems, and a load also schedules a heap trim that a
 * later runFrame carries out.
 */
#include "engine/core/engine.h"

#include <algorithm>
#include <chrono>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <cmath>
#include <memory>

#include "engine/core/component.h"
#include "engine/core/detail/time_internal.h"
#include "engine/core/log.h"
#include "engine/core/model.h"
#include "engine/core/resources.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

namespace eng {
namespace {
// The pointer is not owned; whoever adds a system keeps it alive until it is removed.
struct SysEntry {
    EngineSystem* sys;
    int order;
};
struct EngineState {
    // Replaced (not changed) by add/remove, so a pass holds its own copy
    // without allocating every phase.
    std::shared_ptr<const std::vector<SysEntry>> systems =
        std::make_shared<const std::vector<SysEntry>>();
    // Scaled time not yet used up by physics steps, carried from frame to frame.
    double accumulator = 0.0;
    bool quit = false;
    bool quitDelivered = false;
    int steps = 0;
    bool timing = false;
    FrameTimings timings;
    std::string lastScene;
    int unloadListener = 0, loadListener = 0;
    // Frame count from which the heap is trimmed; -1 when no trim is due.
    long long trimAtFrame = -1;
};
EngineState& es() {
    static EngineState s;
    return s;
}
using Clock = std::chrono::steady_clock;
// A clock read only while timing is on; otherwise a default time point.
Clock::time_point stamp(bool on) { return on ? Clock::now() : Clock::time_point(); }
float ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<float, std::milli>(b - a).count();
}
template <class F>
void eachSystem(F&& f) {
    // Holding the old list keeps the loop valid when a system adds or removes one during the pass.
    // The change shows from the next pass on.
    auto snapshot = es().systems;
    for (auto& e : *snapshot) f(*e.sys);
}
}  // namespace

void Engine::init() {
    registerModelLoader();
    Time::Internal::reset();
    es().accumulator = 0.0;
    es().quit = false;
    es().quitDelivered = false;
    // A second init without shutdown must not hear every scene twice.
    if (es().unloadListener) SceneManager::removeLoadedListener(es().unloadListener);
    if (es().loadListener) SceneManager::removeLoadedListener(es().loadListener);
    es().unloadListener = SceneManager::addUnloadingListener(
        [](const std::string&) { eachSystem([](EngineSystem& s) { s.sceneUnloading(); }); });
    es().loadListener = SceneManager::addLoadedListener([](const std::string&) {
        eachSystem([](EngineSystem& s) { s.sceneLoaded(); });
        // Another load before the trim pushes it back to 90 frames after that load.
        es().trimAtFrame = Time::frameCount() + 90;
    });
}

void Engine::addSystem(EngineSystem* s, int order) {
    auto v = std::make_shared<std::vector<SysEntry>>(*es().systems);
    // upper_bound finds the place after all equal orders, which keeps ties in registration order:
    // adding 10 to 0, 10, 20 inserts before the 20.
    auto it = std::upper_bound(v->begin(), v->end(), order,
                               [](int o, const SysEntry& e) { return o < e.order; });
    v->insert(it, SysEntry{s, order});
    es().systems = std::move(v);
}

// A pass already running may still call the removed system from its own copy of the list, so the
// system must outlive that pass.
void Engine::removeSystem(EngineSystem* s) {
    auto v = std::make_shared<std::vector<SysEntry>>(*es().systems);
    std::erase_if(*v, [&](const SysEntry& e) { return e.sys == s; });
    es().systems = std::move(v);
}

void Engine::runFrame(float realDt) {
    // The negated comparison also catches NaN. Such a frame still runs, with no time passing.
    if (!(realDt >= 0.0f) || !std::isfinite(realDt)) realDt = 0.0f;
    World& w = World::get();
    // The cap applies before the time scale, so one long stall adds at most maximumDeltaTime times
    // the scale to the accumulator.
    float scaled = std::min(realDt, Time::maximumDeltaTime()) * Time::timeScale();
    Time::Internal::beginFrame(realDt, scaled);
    // Read once for the whole frame: a switch halfway would subtract a default time point from a
    // real one.
    const bool timing = es().timing;
    FrameTimings t;
    const Clock::time_point frameStart = stamp(timing);

    // 1. input
    eachSystem([](EngineSystem& s) { s.pollInput(); });
    // 2. start
    w.startPending();
    // 3. physics steps
    auto& st = es();
    st.accumulator += scaled;
    const float step = Time::fixedDeltaTime();
    // At least one step per frame, even with a step longer than the cap.
    int maxSteps =
        std::max(1, static_cast<int>(std::floor(Time::maximumDeltaTime() / step + 1e-6)));
    st.steps = 0;
    // The small slack lets a step run when rounded frame times add up to just under it. The
    // subtraction may then leave a tiny negative rest, which is zeroed after the loop.
    while (st.accumulator >= step - 1e-7 && st.steps < maxSteps) {
        Time::Internal::setInFixedStep(true);
        const Clock::time_point a = stamp(timing);
        w.forEachInPhase(World::PhaseFixed, [](Component& c) { c.fixedUpdate(); });
        const Clock::time_point b = stamp(timing);
        eachSystem([&](EngineSystem& s) { s.physicsStep(step); });
        if (timing) {
            const Clock::time_point c = Clock::now();
            t.fixedUpdateMs += ms(a, b);
            t.physicsMs += ms(b, c);
        }
        Time::Internal::advanceFixed(step);
        Time::Internal::setInFixedStep(false);
        st.accumulator -= step;
        ++st.steps;
    }
    // Reached when the step limit ended the loop. Whole steps still owed are dropped and only the
    // fraction stays, so a backlog cannot grow: with a step of 0.02, a rest of 0.05 becomes 0.01.
    if (st.accumulator >= step)
        st.accumulator = std::fmod(st.accumulator, static_cast<double>(step));
    if (st.accumulator < 0.0) st.accumulator = 0.0;
    const Clock::time_point updateStart = stamp(timing);
    // 4. update
    w.forEachInPhase(World::PhaseUpdate, [](Component& c) { c.update(); });
    eachSystem([](EngineSystem& s) { s.afterUpdate(); });
    // 5. routines
    w.runRoutines();
    // 6. late update
    w.forEachInPhase(World::PhaseLate, [](Component& c) { c.lateUpdate(); });
    const Clock::time_point drawStart = stamp(timing);
    // 7. render
    eachSystem([](EngineSystem& s) { s.render(); });
    eachSystem([](EngineSystem& s) { s.renderUi(); });
    eachSystem([](EngineSystem& s) { s.beginGui(); });
    w.forEachInPhase(World::PhaseGui, [](Component& c) { c.onGui(); });
    eachSystem([](EngineSystem& s) { s.endGui(); });
    eachSystem([](EngineSystem& s) { s.present(); });
    const Clock::time_point drawEnd = stamp(timing);
    // 8. destruction, scene load
    w.flushDestroyed();
    // Follows the flush, so objects marked during this frame are dealt with before a pending scene
    // load completes.
    SceneManager::endOfFrame();
    eachSystem([](EngineSystem& s) { s.endFrame(); });
    if (timing) {
        t.updateMs = ms(updateStart, drawStart);
        t.drawMs = ms(drawStart, drawEnd);
        t.totalMs = ms(frameStart, Clock::now());
        t.steps = st.steps;
        // Timing may have been switched on during this frame.
        if (es().timing) es().timings = t;
    }
    if (st.trimAtFrame >= 0 && Time::frameCount() >= st.trimAtFrame) {
        // A scene load and its first frames (models, meshes, shader builds in
        // the GL driver) leave megabytes of freed heap behind: give them back.
        st.trimAtFrame = -1;
#ifdef __GLIBC__
        malloc_trim(0);
#endif
    }
}

void Engine::requestQuit() { es().quit = true; }
bool Engine::quitRequested() { return es().quit; }
int Engine::stepsLastFrame() { return es().steps; }

void Engine::setTimingEnabled(bool on) {
    es().timing = on;
    // runFrame checks the flag again before it stores its result, so switching off inside a frame
    // leaves these zeros in place.
    if (!on) es().timings = FrameTimings{};
}
bool Engine::timingEnabled() { return es().timing; }
const FrameTimings& Engine::lastFrameTimings() { return es().timings; }

void Engine::applicationPause(bool paused) {
    World::get().forEachLive([&](Component& c) {
        // Checked at each visit, because an earlier component's callback may have destroyed or
        // disabled this one.
        if (!c.destroyed() && c.isActiveAndEnabled()) c.onApplicationPause(paused);
    });
}

void Engine::applicationQuit() {
    if (es().quitDelivered) return;
    // Set before the callbacks, so a component that calls applicationQuit from its own handler
    // does not start a second round. init clears it again.
    es().quitDelivered = true;
    World::get().forEachLive([](Component& c) {
        if (!c.destroyed() && c.isActiveAndEnabled()) c.onApplicationQuit();
    });
}

void Engine::shutdown() {
    World::get().clear();
    SceneManager::reset();
    // Comes after the world and the scenes are cleared, so the systems stay listed until then. It
    // also zeroes the listener ids, so the next init has none to remove.
    es() = EngineState{};
    Time::Internal::reset();
}

}  // namespace eng
