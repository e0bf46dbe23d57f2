// Per-frame cost of placing sound sources and of applying a frame of input,
// and the decode time of a music-length WAV.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_module.h"
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/input/input_inject.h"
#include "engine/input/input_module.h"

namespace {
using namespace eng;

// A race has about 40 sources (player car, traffic horns and engines, music).
void BM_AudioFrame(benchmark::State& state) {
    Log::setQuiet(true);
    Engine::init();
    audio::install(true);
    auto clip = AudioClip::create("loop", 44100, 1, 44100);
    SceneObject::create("camera")->addComponent<AudioListener>();
    std::vector<SceneObject*> objs;
    // The argument is the number of sources; at 0 the loop times a frame with the listener alone.
    for (int i = 0; i < state.range(0); ++i) {
        auto* o = SceneObject::create("car");
        o->transform().setPosition(Vec3(float(i), 0.0f, float(i) * 3.0f));
        auto* s = o->addComponent<AudioSource>();
        s->setClip(clip);
        s->loop = true;
        s->spatialBlend = 1.0f;
        s->play();
        objs.push_back(o);
    }
    float z = 0.0f;
    for (auto _ : state) {
        z += 0.5f;
        // Every source gets a new position before each frame, so the timed frames include moving
        // all of them. The spread set up above lasts only until the first pass.
        for (auto* o : objs) o->transform().setPosition(Vec3(0.0f, 0.0f, z));
        Engine::runFrame(1.0f / 60.0f);
    }
    // The benchmark library may call this function several times, for each argument and while it
    // settles the iteration count, so each call takes down what it set up.
    Engine::shutdown();
    audio::shutdown();
}
// The run with 0 is the base to subtract: the time at 200 less the time at 0, divided by 200,
// gives the cost per source.
BENCHMARK(BM_AudioFrame)->Arg(0)->Arg(40)->Arg(200);

void BM_InputFrame(benchmark::State& state) {
    Log::setQuiet(true);
    Engine::init();
    input::install();
    int f = 0;
    for (auto _ : state) {
        ++f;
        // Odd frames press the key and even ones release it, so each frame carries a real change,
        // along with a mouse move and a whole touch from begin to end.
        input::injectKey(Key::Up, (f & 1) != 0);
        input::injectMouseMove(Vec2(float(f % 800), 300.0f));
        input::injectTouchBegin(0, Vec2(10.0f, 10.0f));
        input::injectTouchMove(0, Vec2(12.0f, 10.0f));
        input::injectTouchEnd(0, Vec2(12.0f, 10.0f));
        Engine::runFrame(1.0f / 60.0f);
    }
    input::shutdown();
    Engine::shutdown();
}
BENCHMARK(BM_InputFrame);

void BM_DecodeWav60s(benchmark::State& state) {
    Log::setQuiet(true);
    const int rate = 44100, frames = rate * 60;
    // A 44-byte header, then 4 bytes per frame of 16-bit stereo: 2,646,000 frames make 10,584,000
    // bytes of silence.
    std::vector<unsigned char> b(44 + size_t(frames) * 4);
    auto put32 = [&](size_t at, unsigned v) { std::memcpy(&b[at], &v, 4); };
    auto put16 = [&](size_t at, unsigned short v) { std::memcpy(&b[at], &v, 2); };
    std::memcpy(&b[0], "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 10,584,044 - 8 = 10,584,036.
    put32(4, unsigned(b.size() - 8));
    std::memcpy(&b[8], "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 2);
    put32(24, rate);
    put32(28, rate * 4);
    put16(32, 4);
    put16(34, 16);
    std::memcpy(&b[36], "data", 4);
    put32(40, unsigned(frames) * 4);
    for (auto _ : state) benchmark::DoNotOptimize(AudioClip::fromWavBytes(b, "music"));
}
BENCHMARK(BM_DecodeWav60s)->Unit(benchmark::kMillisecond);

}  // namespace
