#pragma once
// The frame loop. Engine::runFrame runs one frame in this order:
//  1. systems poll input (keys pressed this frame, touches, UI pointer events);
//  2. start() of every component not started yet, in creation order;
//  3. physics steps while the accumulator holds one step (Time::fixedDeltaTime
//     of scaled time, at most Time::maximumDeltaTime per frame): every
//     fixedUpdate(), then the systems' physics step (world step, then contact
//     and zone events);
//  4. every update();
//  5. routines whose wait is over resume;
//  6. every lateUpdate();
//  7. systems render the 3D scene, then the UI tree; onGui() overlays between
//     beginGui and endGui; present;
//  8. objects marked for destruction go; a pending scene load completes.
// Components run in creation order within each phase.
#include <string>
#include <vector>

namespace eng {

/// A module that takes part in the frame (physics, renderer, audio, input, UI).
class EngineSystem {
  public:
    virtual ~EngineSystem() = default;
    virtual void pollInput() {}
    /// After all fixedUpdate() calls of one step.
    virtual void physicsStep(float /*dt*/) {}
    /// After update(), before routines (audio listener and source placement).
    virtual void afterUpdate() {}
    virtual void render() {}
    virtual void renderUi() {}
    virtual void beginGui() {}
    virtual void endGui() {}
    virtual void present() {}
    virtual void endFrame() {}
    virtual void sceneUnloading() {}
    virtual void sceneLoaded() {}
};

/// Wall-clock split of one frame in milliseconds (development aid; measured
/// only while timing is on, see Engine::setTimingEnabled).
struct FrameTimings {
    float fixedUpdateMs = 0.0f;  ///< every fixedUpdate() of the frame's steps
    float physicsMs = 0.0f;      ///< the systems' physics steps (world step, contacts)
    float updateMs = 0.0f;       ///< update(), afterUpdate, routines, lateUpdate()
    float drawMs = 0.0f;         ///< render, UI tree, onGui overlays, present
    float totalMs = 0.0f;        ///< the whole of runFrame
    int steps = 0;
};

class Engine {
  public:
    /// Registers the engine's own JSON loaders and resets time. Call once at start.
    static void init();
    /// Systems run in ascending `order` (ties: registration order).
    static void addSystem(EngineSystem* s, int order = 0);
    static void removeSystem(EngineSystem* s);
    /// Runs one frame; `realDt` is the real time since the previous frame.
    static void runFrame(float realDt);
    static void requestQuit();
    static bool quitRequested();
    /// Application focus lost / regained: onApplicationPause on every component.
    static void applicationPause(bool paused);
    /// onApplicationQuit on every component (once).
    static void applicationQuit();
    /// Destroys every object and forgets systems, time and scenes (tests, exit).
    static void shutdown();
    /// Steps taken in the last frame.
    static int stepsLastFrame();
    /// Frame timings cost a few clock reads per frame; off by default.
    static void setTimingEnabled(bool on);
    static bool timingEnabled();
    /// Timings of the last whole frame (zeros while timing is off).
    static const FrameTimings& lastFrameTimings();
};

}  // namespace eng
