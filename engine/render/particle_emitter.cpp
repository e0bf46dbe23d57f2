/*
 * Ages, moves and spawns the particles of an emitter on the CPU, in a vector that other code can
 * read or replace. update() passes the frame time to simulate(), which first ages and compacts the
 * live particles, then turns the rate into whole new ones; play() may add a burst at once. Births
 * go through spawnOne(), which enforces maxParticles and draws on the emitter's own random state.
 * awake() seeds that state and enters the emitter in the shared registry; onDestroy() takes it
 * out.
 */
#include "engine/render/particle_emitter.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/json_util.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/render/detail/render_internal.h"
#include "engine/render/renderer.h"

namespace eng {
using render_detail::registry;

// Copies the settings only: particles, play state, random state and registration start at their
// defaults, so a copy enters the registry through its own awake().
ParticleEmitter::ParticleEmitter(const ParticleEmitter& o)
    : Component(o),
      space(o.space),
      playOnAwake(o.playOnAwake),
      emitting(o.emitting),
      rate(o.rate),
      burst(o.burst),
      lifetime(o.lifetime),
      speed(o.speed),
      spread(o.spread),
      gravity(o.gravity),
      startSize(o.startSize),
      endSize(o.endSize),
      startColor(o.startColor),
      endColor(o.endColor),
      maxParticles(o.maxParticles),
      additive(o.additive),
      stretch(o.stretch),
      seed(o.seed) {}

const std::vector<ParticleEmitter*>& ParticleEmitter::all() { return registry().emitters; }

void ParticleEmitter::awake() {
    // Xorshift maps zero to zero, so a zero seed would make every draw 0.
    mRng = seed ? seed : 1;
    maxParticles = std::max(0, maxParticles);
    mParticles.reserve(static_cast<size_t>(maxParticles));
    render_detail::addUnique(registry().emitters, this);
    mRegistered = true;
    if (playOnAwake) play();
}

void ParticleEmitter::onDestroy() {
    if (mRegistered) render_detail::removeOne(registry().emitters, this);
    mRegistered = false;
}

void ParticleEmitter::play() {
    // pause() leaves mPlaying set, so this case comes first; resuming keeps the accumulator and
    // fires no second burst.
    if (mPaused) {
        mPaused = false;
        mPlaying = true;
        return;
    }
    if (!mPlaying) {
        mPlaying = true;
        mEmitAccum = 0.0f;
        if (burst > 0) emit(burst);
    }
}

void ParticleEmitter::stop(bool clearParticles) {
    mPlaying = false;
    mPaused = false;
    if (clearParticles) clear();
}

void ParticleEmitter::pause() {
    if (mPlaying) mPaused = true;
}

void ParticleEmitter::clear() { mParticles.clear(); }

float ParticleEmitter::nextRandom() {
    // xorshift32: deterministic per emitter, no shared state.
    mRng ^= mRng << 13;
    mRng ^= mRng >> 17;
    mRng ^= mRng << 5;
    // 24 bits fit a float exactly, so the result stays in [0, 1) and cannot round up to 1.
    return (mRng & 0xFFFFFF) / float(0x1000000);
}

void ParticleEmitter::spawnOne() { spawnOne(transform().position(), 0.0f); }

void ParticleEmitter::spawnOne(const Vec3& worldPos, float age) {
    if (static_cast<int>(mParticles.size()) >= maxParticles) return;
    Particle p;
    // Direction in a cone about local +z.
    float a = glm::radians(std::clamp(spread, 0.0f, 180.0f));
    // Uniform in the cosine, which spreads directions evenly over the cone's solid angle instead
    // of crowding them at the axis. A spread of 90 gives cosines from 1 down towards 0, a half
    // sphere.
    float cosT = 1.0f - nextRandom() * (1.0f - std::cos(a));
    float sinT = std::sqrt(std::max(0.0f, 1.0f - cosT * cosT));
    float phi = nextRandom() * 2.0f * kPi;
    Vec3 dir(sinT * std::cos(phi), sinT * std::sin(phi), cosT);
    // Keeps the division by lifetime in simulate() away from zero.
    p.lifetime = std::max(lifetime, 0.001f);
    p.size = startSize;
    p.color = startColor;
    if (space == Space::World) {
        p.velocity = transform().rotation() * dir * speed;
        p.position = worldPos + p.velocity * age;
        p.age = std::min(age, p.lifetime * 0.99f);
    } else {
        p.position = Vec3(0.0f);
        p.velocity = dir * speed;
    }
    mParticles.push_back(p);
}

void ParticleEmitter::emit(int n) {
    for (int i = 0; i < n; ++i) spawnOne();
}

int ParticleEmitter::getParticles(Particle* out, int max) const {
    int n = std::min(max, particleCount());
    if (!out || n <= 0) return 0;
    std::copy_n(mParticles.begin(), n, out);
    return n;
}

void ParticleEmitter::setParticles(const Particle* in, int n) {
    n = std::clamp(n, 0, maxParticles);
    // A null `in` gives an empty range, so it clears the particles.
    mParticles.assign(in, in + (in ? n : 0));
}

void ParticleEmitter::simulate(float dt) {
    if (mPaused || dt <= 0.0f) return;
    const Vec3 g(0.0f, -gravity, 0.0f);
    // w never passes i, so survivors are packed to the front in order, without a second buffer.
    size_t w = 0;
    for (size_t i = 0; i < mParticles.size(); ++i) {
        Particle p = mParticles[i];
        p.age += dt;
        if (p.age >= p.lifetime) continue;
        p.velocity += g * dt;
        p.position += p.velocity * dt;
        float t = p.age / p.lifetime;
        p.size = startSize + (endSize - startSize) * t;
        p.color = lerp(startColor, endColor, t);
        mParticles[w++] = p;
    }
    mParticles.resize(w);
    const Vec3 here = transform().position();
    // Spawning follows the ageing loop, so new particles are not advanced twice in one step.
    if (mPlaying && emitting && rate > 0.0f) {
        mEmitAccum += rate * dt;
        int n = static_cast<int>(mEmitAccum);
        // The fraction carries over: at rate 10 and dt 0.25, 2.5 emits 2 and keeps 0.5, so the
        // next such step emits 3.
        mEmitAccum -= n;
        // Not across a jump (a teleport, a world shift): that is no path.
        if (space == Space::World && mHaveLastPos && sqrMagnitude(here - mLastPos) < 900.0f) {
            // Spread the frame's particles along the path the emitter took, each
            // as old as the time since it would have left: a moving emitter (a
            // sliding tyre) leaves an even trail, not a clump per frame.
            for (int i = 0; i < n; ++i) {
                // With n = 4, f runs 0.25, 0.5, 0.75, 1: the first is born a quarter along the
                // path with age 0.75 dt, the last at the present position with age 0.
                const float f = (static_cast<float>(i) + 1.0f) / static_cast<float>(n);
                spawnOne(mLastPos + (here - mLastPos) * f, (1.0f - f) * dt);
            }
        } else {
            emit(n);
        }
    }
    mLastPos = here;
    // After a step without emission the next one spawns at the current position, not along the
    // path covered meanwhile.
    mHaveLastPos = mPlaying && emitting;
}

void ParticleEmitter::update() {
    // Particles are only ever drawn (their random numbers are their own):
    // headless they are not simulated.
    if (Renderer::headless()) return;
    simulate(Time::deltaTime());
}

void ParticleEmitter::read(const Json& j) {
    std::string s;
    if (json::read(j, "space", s)) space = s == "local" ? Space::Local : Space::World;
    json::read(j, "playOnAwake", playOnAwake);
    json::read(j, "emitting", emitting);
    json::read(j, "rate", rate);
    json::read(j, "burst", burst);
    json::read(j, "lifetime", lifetime);
    json::read(j, "speed", speed);
    json::read(j, "spread", spread);
    json::read(j, "gravity", gravity);
    json::read(j, "startSize", startSize);
    json::read(j, "endSize", endSize);
    json::read(j, "startColor", startColor);
    json::read(j, "endColor", endColor);
    json::read(j, "maxParticles", maxParticles);
    json::read(j, "additive", additive);
    json::read(j, "stretch", stretch);
    stretch = std::max(0.0f, stretch);
    int sd = static_cast<int>(seed);
    if (json::read(j, "seed", sd)) seed = static_cast<uint32_t>(sd);
    maxParticles = std::clamp(maxParticles, 0, 100000);
}

}  // namespace eng
