#pragma once
// A particle emitter: camera-facing sprites simulated on the CPU every frame
// (in update(), scaled time). World-space particles stay where they were
// emitted; local-space ones move with the emitter's object.
// JSON: { "type": "ParticleEmitter", "space": "world"|"local", "playOnAwake": true,
//         "emitting": true, "rate": 10, "burst": 0, "lifetime": 1, "speed": 2,
//         "spread": 15 (cone half-angle about +z, degrees), "gravity": 0,
//         "startSize": 0.3, "endSize": 1, "startColor": [..], "endColor": [..],
//         "maxParticles": 100, "additive": false, "stretch": 0, "seed": 1 }
#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace eng {

struct Particle {
    Vec3 position{0.0f};  ///< world or emitter-local, by the emitter's space
    Vec3 velocity{0.0f};
    float age = 0.0f;
    float lifetime = 1.0f;
    float size = 0.3f;             ///< current size (from size over life)
    Color color = Color::white();  ///< current colour (from colour over life)
};

class ParticleEmitter : public Component {
  public:
    enum class Space { World, Local };

    Space space = Space::World;
    bool playOnAwake = true;
    bool emitting = true;  ///< continuous emission on/off (a playing emitter)
    float rate = 10.0f;    ///< particles per second while emitting
    int burst = 0;         ///< particles emitted at once when play() starts
    float lifetime = 1.0f;
    float speed = 2.0f;
    float spread = 15.0f;
    float gravity = 0.0f;  ///< metres per second squared, downwards
    float startSize = 0.3f, endSize = 1.0f;
    Color startColor = Color::white();
    Color endColor{1, 1, 1, 0};
    int maxParticles = 100;
    bool additive = false;
    /// > 0: each sprite is drawn stretched along its motion over this many seconds
    /// of travel (sparks as streaks); 0: round sprites.
    float stretch = 0.0f;
    uint32_t seed = 1;

    ParticleEmitter() = default;
    ParticleEmitter(const ParticleEmitter& o);

    void play();
    /// Stops emitting; with `clear`, live particles go too.
    void stop(bool clear = false);
    void pause();
    bool isPlaying() const { return mPlaying; }
    bool isPaused() const { return mPaused; }
    /// Emits `n` particles now (up to maxParticles).
    void emit(int n);
    void clear();

    int particleCount() const { return static_cast<int>(mParticles.size()); }
    /// Copies up to `max` live particles into `out`; returns how many.
    int getParticles(Particle* out, int max) const;
    /// Replaces the live particles by `n` from `in` (at most maxParticles).
    void setParticles(const Particle* in, int n);
    const std::vector<Particle>& particles() const { return mParticles; }
    /// Every live emitter (for world-wide passes such as origin shifts).
    static const std::vector<ParticleEmitter*>& all();

    /// Advances the simulation by dt (update() calls it with Time::deltaTime()).
    void simulate(float dt);

    void read(const Json& j) override;
    void awake() override;
    void update() override;
    void onDestroy() override;

  private:
    float nextRandom();
    void spawnOne();
    void spawnOne(const Vec3& worldPos, float age);
    std::vector<Particle> mParticles;
    bool mPlaying = false;
    bool mPaused = false;
    bool mRegistered = false;
    float mEmitAccum = 0.0f;
    Vec3 mLastPos{0.0f};  // emitter position at the end of the last simulated frame
    bool mHaveLastPos = false;
    uint32_t mRng = 1;
};

}  // namespace eng
