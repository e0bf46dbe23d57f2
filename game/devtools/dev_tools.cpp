/*
 * Keeps two file-scope switches, one for the debug lines and one for the graph, and a single
 * heap-held engine system that acts on them. In a frame, pollInput flips the switches and records
 * timings, render queues the physics lines and endGui draws the graph. The static setters work on
 * the switches alone, so they need no installed instance.
 */
#include "game/devtools/dev_tools.h"

#include <memory>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/debug_lines.h"
#include "game/devtools/debug_draw.h"
#include "game/devtools/frame_graph.h"

namespace game {
namespace {
std::unique_ptr<DevTools> gTools;
bool gDebugDraw = false;
bool gGraph = false;
FrameGraph gFrames;
}  // namespace

void DevTools::Install() {
    if (gTools) return;
    gTools = std::make_unique<DevTools>();
    eng::Engine::addSystem(gTools.get(), kOrder);
    eng::Log::info(
        "[devtools] developer tools on: F3 debug drawing, F4 frame graph, keypad pushes the car");
}

// Both switches go off first, which also stops the engine's line drawing and timing. The system is
// unregistered before it is freed, because the engine was handed the bare pointer.
void DevTools::Shutdown() {
    if (!gTools) return;
    SetDebugDraw(false);
    SetFrameGraph(false);
    eng::Engine::removeSystem(gTools.get());
    gTools.reset();
}

bool DevTools::IsInstalled() { return gTools != nullptr; }

void DevTools::SetDebugDraw(bool on) {
    gDebugDraw = on;
    eng::DebugLines::setEnabled(on);
}
bool DevTools::DebugDrawOn() { return gDebugDraw; }

void DevTools::SetFrameGraph(bool on) {
    gGraph = on;
    eng::Engine::setTimingEnabled(on);
    // Clearing on either change keeps frames from before a pause out of the next graph.
    gFrames.clear();
}
bool DevTools::FrameGraphOn() { return gGraph; }

void DevTools::pollInput() {
    if (eng::Input::getKeyDown(eng::Key::F3)) SetDebugDraw(!gDebugDraw);
    if (eng::Input::getKeyDown(eng::Key::F4)) SetFrameGraph(!gGraph);
    // The engine stored the previous frame's split at its end.
    if (gGraph && eng::Time::frameCount() > 1)
        gFrames.record(eng::Engine::lastFrameTimings(), eng::Time::unscaledDeltaTime() * 1000.0f);
}

void DevTools::render() {
    if (!gDebugDraw) return;
    const eng::Camera* cam = eng::Camera::main();
    DebugDraw::drawWorld(cam ? cam->transform().position() : eng::Vec3(0.0f));
}

void DevTools::endGui() {
    if (gGraph) gFrames.draw();
}

}  // namespace game
