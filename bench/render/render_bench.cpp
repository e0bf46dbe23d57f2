// Rendered frame of a race-sized scene: 30 car-sized meshes (~30k triangles),
// two particle emitters, 1280x720, medium shadows (hard, no cascades, 60 m,
// medium resolution). Reports frame time, start to first frame, resident memory.
//   SDL_VIDEODRIVER=offscreen build/bench/render/bench_render [frames]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/gl_window.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/platform/platform_module.h"
#include "engine/platform/window.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_builder.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/render_module.h"
#include "engine/render/render_settings.h"
#include "engine/render/renderer.h"

using namespace eng;
using Clock = std::chrono::steady_clock;

namespace {
double ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Scans the kernel's status text for the VmRSS line. The prefix is six characters long, so atol
// starts on the padding, skips it and stops at the unit. Returns -1 when the file cannot be read
// or holds no such line.
long rssKb() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// Builds a new mesh on every call, so the 30 cars in main share no geometry and differ in paint. A
// colour set on the builder is meant for the shapes added after it, which makes the order of the
// calls matter.
std::shared_ptr<Mesh> carMesh(const Color& paint) {
    MeshBuilder b;
    b.setColor(paint);
    b.addBox({0, 0.55f, 0}, {1.8f, 0.6f, 4.2f});
    b.addWedge({0, 1.1f, -0.3f}, {1.6f, 0.5f, 2.2f}, 0.4f);
    b.setColor({0.15f, 0.15f, 0.18f});
    b.addBox({0, 0.3f, 2.1f}, {1.85f, 0.25f, 0.2f});
    b.addBox({0, 0.3f, -2.1f}, {1.85f, 0.25f, 0.2f});
    b.setColor({0.08f, 0.08f, 0.08f});
    // One wheel per corner. KL_BENCH_SEG replaces the 36 segments, which changes the triangle load
    // without touching the rest of the car.
    for (float x : {-0.85f, 0.85f})
        for (float z : {-1.35f, 1.35f})
            b.addCylinder(
                {x, 0.35f, z}, 0.35f, 0.25f, 0,
                std::getenv("KL_BENCH_SEG") ? std::atoi(std::getenv("KL_BENCH_SEG")) : 36);
    b.setColor({1, 1, 0.85f});
    for (float x : {-0.6f, 0.6f}) b.addSphere({x, 0.6f, 2.1f}, 0.12f, 10, 6);
    b.setColor({0.9f, 0.1f, 0.1f});
    for (float x : {-0.6f, 0.6f}) b.addSphere({x, 0.6f, -2.1f}, 0.1f, 10, 6);
    return b.build();
}
}  // namespace

int main(int argc, char** argv) {
    // The floor of 10 keeps the sample list non-empty for the divisions and indices at the end.
    // Text that is not a number parses as 0 and so also gives 10.
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    // Taken before the window opens, so the time to the first frame includes creating the GL
    // context and building the scene.
    const auto t0 = Clock::now();
    Log::setQuiet(true);
    if (!bench_support::openHiddenGlWindow()) {
        std::fprintf(stderr, "bench_render: no OpenGL window\n");
        return 1;
    }
    // The resident size is sampled at each stage. The figures are running totals, so the cost of a
    // stage is the difference between two of them.
    const long rssWindow = rssKb();
    Engine::init();
    Vec2 d = Window::drawableSize();
    render::install(true, int(d.x), int(d.y));
    const long rssRenderer = rssKb();
    RenderSettings& rs = RenderSettings::get();
    rs.shadowCascades = 0;
    rs.shadowDistance = 60.0f;
    rs.fog = true;
    rs.fogStart = 60.0f;
    rs.fogEnd = 250.0f;

    auto* cam = SceneObject::create("Camera");
    cam->transform().setPosition({0, 4.0f, -9.0f});
    cam->transform().setEulerAngles({12, 0, 0});
    cam->addComponent<Camera>()->farClip = 500.0f;
    auto* sun = SceneObject::create("Sun");
    sun->transform().setEulerAngles({50, 30, 0});
    auto* light = sun->addComponent<Light>();
    light->shadows = ShadowType::Hard;
    light->shadowResolution = ShadowResolution::Medium;

    MeshBuilder g;
    g.setColor({0.4f, 0.55f, 0.3f});
    g.addPlane({0, 0, 150}, {200, 400});
    g.setColor({0.3f, 0.3f, 0.32f});
    g.addBox({0, 0.01f, 150}, {14, 0.02f, 400});
    auto* ground = SceneObject::create("Ground")->addComponent<MeshRenderer>();
    ground->mesh = g.build();
    ground->castShadows = false;

    int tris = 0;
    std::vector<SceneObject*> cars;
    for (int i = 0; i < 30; ++i) {
        auto* car = SceneObject::create("Car");
        cars.push_back(car);
        // Four lanes at x = -4.5, -1.5, 1.5 and 4.5, in rows 9 apart, with i % 3 breaking up the
        // rows. Car 7 gets x = 4.5 and z = 4 + 9 + 1 = 14.
        float lane = -4.5f + 3.0f * (i % 4);
        car->transform().setPosition({lane, 0, 4.0f + (i / 4) * 9.0f + (i % 3)});
        auto* r = car->addComponent<MeshRenderer>();
        r->mesh = carMesh(
            Color(0.3f + 0.02f * i, 0.2f + 0.6f * ((i * 7) % 10) / 10.0f, 0.8f - 0.02f * i));
        tris += int(r->mesh->triangleCount());
    }
    for (float x : {-1.0f, 1.0f}) {
        auto* o = SceneObject::create("Smoke");
        o->transform().setPosition({x, 0.3f, 2.0f});
        o->transform().setEulerAngles({-60, 180, 0});
        auto* e = o->addComponent<ParticleEmitter>();
        // 60 particles a second living 1.5 s settle at about 90 per emitter, just under the cap of
        // 100, so the cap does not shape the load.
        e->rate = 60;
        e->lifetime = 1.5f;
        e->maxParticles = 100;
        e->startSize = 0.5f;
        e->endSize = 2.0f;
        e->startColor = Color(0.9f, 0.9f, 0.9f, 0.6f);
        e->endColor = Color(0.8f, 0.8f, 0.8f, 0.0f);
    }

    // The "High" shadow option: soft, two cascades, 70 m, very high resolution.
    const bool high = std::getenv("KL_BENCH_HIGH") != nullptr;
    // Applied over the medium set-up above and before the knobs below, so KL_BENCH_NO_SHADOWS
    // still wins when both are set. Only the presence of the variable counts, not its value.
    if (high) {
        light->shadows = ShadowType::Soft;
        light->shadowResolution = ShadowResolution::VeryHigh;
        rs.shadowCascades = 2;
        rs.shadowDistance = 70.0f;
    }
    // Knobs for finding where the time goes (not part of the reported set-up).
    if (std::getenv("KL_BENCH_NO_SHADOWS")) light->shadows = ShadowType::None;
    if (std::getenv("KL_BENCH_NO_PARTICLES"))
        for (ParticleEmitter* e : ParticleEmitter::all()) e->sceneObject().setActive(false);
    if (std::getenv("KL_BENCH_NO_FOG")) rs.fog = false;
    if (std::getenv("KL_BENCH_NO_CARS"))
        for (auto* o : cars) o->setActive(false);

    // The fixed 1/60 s step makes the simulated time independent of how fast the machine draws.
    // The finish call comes before the time stamp so that queued drawing is part of the
    // first-frame figure.
    Engine::runFrame(1.0f / 60.0f);
    Renderer::finish();
    Window::swap();
    const auto tFirst = Clock::now();

    // Unmeasured frames let first-use costs settle. The finish call after them drains pending
    // work, which would otherwise be charged to the first sample.
    for (int i = 0; i < 30; ++i) {
        Engine::runFrame(1.0f / 60.0f);
        Window::swap();
    }
    Renderer::finish();
    std::vector<double> times;
    times.reserve(frames);
    // Each sample covers the engine frame, the wait for the renderer and the swap, so work queued
    // by one frame does not leak into the next.
    for (int i = 0; i < frames; ++i) {
        auto a = Clock::now();
        Engine::runFrame(1.0f / 60.0f);
        Renderer::finish();
        Window::swap();
        times.push_back(ms(a, Clock::now()));
    }
    // Copied before the optional screenshot, because that runs one more frame and would replace
    // the figures of the last measured one.
    const RenderStats st = Renderer::stats();
    if (const char* shot = std::getenv("KL_BENCH_SHOT")) {
        Engine::runFrame(1.0f / 60.0f);
        Renderer::saveScreenshot(shot);
    }
    // Sorting in place lets the percentiles be read by index: with 300 frames the median is entry
    // 150 and p95 is entry 285.
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (double t : times) sum += t;
    std::printf("render bench on %s, %dx%d, %s shadows (%s, %d cascade(s), %d px, %.0f m)\n",
                Renderer::deviceName().c_str(), int(d.x), int(d.y), high ? "high" : "medium",
                light->shadows == ShadowType::Soft ? "soft" : "hard",
                rs.shadowCascades == 2 ? 2 : 1, Light::shadowMapSize(light->shadowResolution),
                rs.shadowDistance);
    std::printf(
        "  scene: 30 cars, %d car triangles, %d triangles drawn, %d draw calls, %d shadow casters, "
        "%d particles\n",
        tris, st.triangles, st.drawCalls, st.shadowCasters, st.particles);
    std::printf("  frame: mean %.2f ms, median %.2f ms, p95 %.2f ms (%d frames)\n",
                sum / times.size(), times[times.size() / 2], times[times.size() * 95 / 100],
                frames);
    std::printf("  start to first frame: %.0f ms\n", ms(t0, tFirst));
    std::printf(
        "  resident memory: %.1f MB (window and GL context %.1f MB, renderer ready %.1f MB)\n",
        rssKb() / 1024.0, rssWindow / 1024.0, rssRenderer / 1024.0);
    // Torn down in the reverse order of set-up: the engine first, then the renderer it draws with,
    // then the platform that owns the window.
    Engine::shutdown();
    render::shutdown();
    platform::shutdown();
    return 0;
}
