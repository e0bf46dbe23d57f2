/*
 * Checks particle counts, ages, positions and colours by stepping simulate() by hand, so the
 * elapsed time is exact and no frame loop is involved. Each test gets an emptied, stopped emitter
 * from make(), sets what else it needs and then calls play().
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/render/particle_emitter.h"

using namespace eng;

// Shutting the engine down after each test matters to the test that expects exactly one emitter in
// ParticleEmitter::all().
class ParticleTest : public ::testing::Test {
  protected:
    void TearDown() override { Engine::shutdown(); }
    ParticleEmitter* make(int burst, float rate, bool playOnAwake = false) {
        auto* o = SceneObject::create("Emitter");
        auto* e = o->addComponent<ParticleEmitter>();
        e->playOnAwake = playOnAwake;
        e->burst = burst;
        e->rate = rate;
        e->lifetime = 1.0f;
        e->maxParticles = 50;
        // Passing true also clears the particles already emitted, so counts start from zero.
        if (!playOnAwake) e->stop(true);  // awake() already started it with the defaults
        return e;
    }
};

TEST_F(ParticleTest, BurstRateLifetimeAndCap) {
    ParticleEmitter* e = make(10, 20.0f);
    EXPECT_FALSE(e->isPlaying());
    e->play();
    EXPECT_TRUE(e->isPlaying());
    EXPECT_EQ(e->particleCount(), 10);
    e->simulate(0.5f);  // +10 from the rate
    EXPECT_EQ(e->particleCount(), 20);
    // Without this the next step would add 20 * 0.6 = 12 particles and hide the burst's deaths.
    e->emitting = false;
    e->simulate(0.6f);  // the burst has lived 1.1 s
    EXPECT_EQ(e->particleCount(), 10);
    // The cap counts living particles too: with 10 alive, only 40 of the 1000 fit.
    e->emit(1000);
    EXPECT_EQ(e->particleCount(), 50);
}

TEST_F(ParticleTest, SizeAndColourFollowLife) {
    ParticleEmitter* e = make(1, 0.0f);
    e->startSize = 1.0f;
    e->endSize = 3.0f;
    e->startColor = Color(1, 1, 1, 1);
    e->endColor = Color(1, 1, 1, 0);
    e->play();
    // Half of the one-second lifetime, so size is 1 + (3 - 1) * 0.5 = 2 and alpha is halfway from
    // 1 to 0.
    e->simulate(0.5f);
    ASSERT_EQ(e->particleCount(), 1);
    EXPECT_NEAR(e->particles()[0].size, 2.0f, 1e-5f);
    EXPECT_NEAR(e->particles()[0].color.a, 0.5f, 1e-5f);
}

TEST_F(ParticleTest, PauseFreezesStopEndsEmission) {
    ParticleEmitter* e = make(5, 10.0f);
    e->play();
    e->pause();
    EXPECT_TRUE(e->isPaused());
    // Unpaused, a rate of 10 would add five particles here.
    e->simulate(0.5f);
    EXPECT_EQ(e->particleCount(), 5);
    EXPECT_EQ(e->particles()[0].age, 0.0f);
    e->play();  // resumes without a new burst
    EXPECT_FALSE(e->isPaused());
    EXPECT_EQ(e->particleCount(), 5);
    e->stop();
    e->simulate(0.5f);
    EXPECT_EQ(e->particleCount(), 5);  // no new ones, old ones live on
    e->stop(true);
    EXPECT_EQ(e->particleCount(), 0);
}

TEST_F(ParticleTest, WorldParticlesCanBeReadShiftedAndWrittenBack) {
    ParticleEmitter* e = make(4, 0.0f);
    e->sceneObject().transform().setPosition({100, 0, 0});
    e->play();
    std::vector<Particle> buf(e->maxParticles);
    int n = e->getParticles(buf.data(), int(buf.size()));
    ASSERT_EQ(n, 4);
    EXPECT_NEAR(buf[0].position.x, 100.0f, 1e-4f);
    for (int i = 0; i < n; ++i) buf[i].position.x -= 100.0f;
    // Replaces the emitter's particles rather than adding to them, so the count stays at four.
    e->setParticles(buf.data(), n);
    EXPECT_EQ(e->particleCount(), 4);
    EXPECT_NEAR(e->particles()[0].position.x, 0.0f, 1e-4f);
    EXPECT_EQ(ParticleEmitter::all().size(), 1u);
}

// No seed is set, so both use the default. Playing one after the other would give different
// velocities if they drew from one shared random sequence.
TEST_F(ParticleTest, SameSeedSameParticles) {
    ParticleEmitter* a = make(8, 0.0f);
    ParticleEmitter* b = make(8, 0.0f);
    a->spread = b->spread = 40.0f;
    a->play();
    b->play();
    for (int i = 0; i < 8; ++i) EXPECT_EQ(a->particles()[i].velocity, b->particles()[i].velocity);
}

// A moving emitter spreads each frame's particles along its path (a sliding
// tyre leaves an even trail at any frame rate), but not across a jump.
TEST_F(ParticleTest, MovingEmitterLeavesAnEvenTrail) {
    // At 100 per second each 0.1 s step adds ten. Zero speed leaves the emitter's motion as the
    // only source of spread, and the long lifetime keeps old particles in place, so new ones start
    // at index 10, then 20.
    ParticleEmitter* e = make(0, 100.0f);
    e->speed = 0.0f;
    e->lifetime = 10.0f;
    e->maxParticles = 100;
    e->play();
    e->simulate(0.1f);  // first frame: all at the start
    ASSERT_EQ(e->particleCount(), 10);
    for (const Particle& p : e->particles()) EXPECT_NEAR(p.position.x, 0.0f, 1e-4f);
    e->sceneObject().transform().setPosition({10, 0, 0});
    e->simulate(0.1f);
    ASSERT_EQ(e->particleCount(), 20);
    // The ten units are split evenly: i = 0 lies at x = 1 with age 0.09, i = 9 at x = 10 with age
    // 0.
    for (int i = 0; i < 10; ++i) {
        const Particle& p = e->particles()[static_cast<size_t>(10 + i)];
        EXPECT_NEAR(p.position.x, static_cast<float>(i + 1), 1e-3f);
        EXPECT_NEAR(p.age, 0.1f * (1.0f - static_cast<float>(i + 1) / 10.0f), 1e-5f);
    }
    e->sceneObject().transform().setPosition({500, 0, 0});  // a teleport
    e->simulate(0.1f);
    for (int i = 20; i < e->particleCount(); ++i)
        EXPECT_NEAR(e->particles()[static_cast<size_t>(i)].position.x, 500.0f, 1e-3f);
    // Emission off and on again: the trail restarts where the emitter is.
    e->emitting = false;
    e->simulate(0.1f);
    // If the trail were kept across the gap, the new particles would be strung out between 500 and
    // 520.
    e->sceneObject().transform().setPosition({520, 0, 0});
    e->emitting = true;
    const int before = e->particleCount();
    e->simulate(0.1f);
    for (int i = before; i < e->particleCount(); ++i)
        EXPECT_NEAR(e->particles()[static_cast<size_t>(i)].position.x, 520.0f, 1e-3f);
}
