// Driving effects: the skid-mark ring and its mesh, marks, smoke and squeal on
// the ten-per-second tick, the engine pitch, the hit sound and sparks, and the
// backfire decisions.
#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/random.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_emitter.h"
#include "game/common/game_ticks.h"
#include "game/vehicles/skidmark.h"
#include "vehicle_fixture.h"

using namespace game;
using eng::Vec3;
using game::test::VehicleTest;

namespace {

constexpr Vec3 kUp{0.0f, 1.0f, 0.0f};

Skidmark* newMarks(const char* name = "m1", eng::SceneObject* parent = nullptr) {
    auto* o = eng::SceneObject::create(name, parent);
    o->addComponent<eng::MeshRenderer>();
    auto* s = o->addComponent<Skidmark>();
    s->skidmarksMaterial = eng::Material::make(eng::Material::Shader::Transparent);
    return s;
}

bool near(const Vec3& a, const Vec3& b, float eps = 1e-4f) { return glm::distance(a, b) < eps; }

class SkidmarkTest : public VehicleTest {};

// Each row adds one section (or tries to) and checks what the ring made of it.
TEST_F(SkidmarkTest, SectionsJoinIntoMarks) {
    Skidmark* s = newMarks();
    struct Step {
        Vec3 pos;
        int last;      // lastIndex passed in
        int expected;  // slot returned
        const char* what;
    };
    const Step steps[] = {
        {{0, 0, 0}, -1, 0, "a new mark starts in slot 0"},
        {{0, 0, 0.5f}, 0, 1, "slot 0 is not distance-tested: a second section on the spot"},
        {{0, 0, 2}, 1, 2, "moved 1.5 m: joins"},
        {{0, 0, 2.9f}, 2, 2, "0.9 m: too close, nothing added"},
        {{0, 0, 4}, 2, 3, "2 m: joins"},
        {{5, 0, 0}, -1, 4, "a second mark"},
    };
    for (const Step& st : steps) {
        const int next = s->nextIndex();
        EXPECT_EQ(s->AddSkidMark(st.pos, kUp, 0.5f, st.last), st.expected) << st.what;
        EXPECT_EQ(s->nextIndex(), st.expected == st.last ? next : (next + 1) % 128) << st.what;
        if (st.expected != st.last) {
            const auto& sec = s->section(st.expected);
            EXPECT_TRUE(near(sec.Pos, st.pos + kUp * Skidmark::GROUND_OFFSET)) << st.what;
            EXPECT_EQ(sec.LastIndex, st.last) << st.what;
        }
    }
    // The start of a mark takes its edges from its second section (no NaN from the
    // section on the spot either), so the first quad has no area.
    const auto& s0 = s->section(0);
    const auto& s1 = s->section(1);
    EXPECT_TRUE(near(s0.Posl, s1.Posl) && near(s0.Posr, s1.Posr));
    EXPECT_FALSE(std::isnan(s1.Posl.x)) << "a section on the spot keeps a direction";
    EXPECT_TRUE(near(s->vertex(4), s->vertex(6)) && near(s->vertex(5), s->vertex(7)));
    // Slot 2 draws from slot 1 to slot 2: 0.35 m wide across a mark running along +z.
    const auto& s2 = s->section(2);
    EXPECT_NEAR(glm::distance(s2.Posl, s2.Posr), Skidmark::MARK_WIDTH, 1e-5f);
    EXPECT_NEAR(s2.Posl.x, -Skidmark::MARK_WIDTH * 0.5f, 1e-5f);
    EXPECT_EQ(s2.Tangent.w, 1.0f);
    EXPECT_TRUE(near(s->vertex(8), s1.Posl) && near(s->vertex(9), s1.Posr));
    EXPECT_TRUE(near(s->vertex(10), s2.Posl) && near(s->vertex(11), s2.Posr));
    const uint32_t tri[6] = {8, 10, 9, 10, 11, 9};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(s->triangleIndex(12 + i), tri[i]);
    // A one-section mark (slot 4) writes no quad.
    for (int v = 16; v < 20; ++v) EXPECT_EQ(s->vertex(v), Vec3(0.0f));
}

TEST_F(SkidmarkTest, IntensityIsClampedToAByte) {
    struct Case {
        float intensity;
        int alpha;  // -1: rejected
    } cases[] = {{0.5f, 127}, {2.0f, 255}, {1.0f, 255}, {0.0f, 0}, {-0.1f, -1}};
    for (const Case& c : cases) {
        Skidmark* s = newMarks();
        const int a = s->AddSkidMark({0, 0, 0}, kUp, c.intensity, -1);
        if (c.alpha < 0) {
            EXPECT_EQ(a, -1);
            EXPECT_EQ(s->nextIndex(), 0) << "nothing added";
            continue;
        }
        const int b = s->AddSkidMark({0, 0, 2}, kUp, c.intensity, a);
        EXPECT_EQ(s->section(b).Intensity, c.alpha) << c.intensity;
        EXPECT_EQ(s->color(4 * b + 2).a, c.alpha);
        EXPECT_EQ(s->color(4 * b).r + s->color(4 * b).g + s->color(4 * b).b, 0) << "black";
    }
}

TEST_F(SkidmarkTest, RingWrapsAndKeepsOldQuadsUntilReused) {
    Skidmark* s = newMarks();
    int last = -1;
    for (int i = 0; i < 128; ++i) last = s->AddSkidMark({0, 0, 2.0f * i}, kUp, 0.5f, last);
    EXPECT_EQ(last, 127);
    const Vec3 quad1 = s->vertex(4);  // slot 1: from slot 0 to slot 1
    // The 129th section overwrites slot 0 and draws from slot 127.
    last = s->AddSkidMark({0, 0, 256}, kUp, 0.5f, last);
    EXPECT_EQ(last, 0);
    EXPECT_EQ(s->section(0).LastIndex, 127);
    EXPECT_TRUE(near(s->vertex(0), s->section(127).Posl));
    EXPECT_TRUE(near(s->vertex(2), s->section(0).Posl));
    // A new mark starting in slot 1 leaves slot 1's old quad drawn.
    EXPECT_EQ(s->AddSkidMark({9, 0, 0}, kUp, 0.5f, -1), 1);
    EXPECT_EQ(s->vertex(4), quad1);
}

TEST_F(SkidmarkTest, MeshIsRefreshedInPlaceOnlyInFramesThatAddedASection) {
    Skidmark* s = newMarks();
    steps(1);  // start: the mesh at full capacity
    ASSERT_TRUE(s->mesh());
    auto* mr = s->sceneObject().getComponent<eng::MeshRenderer>();
    EXPECT_EQ(mr->mesh, s->mesh());
    EXPECT_EQ(mr->material, s->skidmarksMaterial);
    EXPECT_FALSE(mr->castShadows || mr->receiveShadows);
    EXPECT_TRUE(s->mesh()->dynamic());
    const Vec3* data = s->mesh()->positions.data();
    int last = s->AddSkidMark({0, 0, 0}, kUp, 0.5f, -1);
    steps(1);
    EXPECT_EQ(s->uploads(), 0) << "a mark's first section draws nothing";
    last = s->AddSkidMark({0, 0, 2}, kUp, 0.5f, last);
    last = s->AddSkidMark({0, 0, 4}, kUp, 0.5f, last);
    steps(1);
    EXPECT_EQ(s->uploads(), 1) << "one refresh for the frame, however many sections";
    steps(3);
    EXPECT_EQ(s->uploads(), 1);
    const eng::Mesh& m = *s->mesh();
    EXPECT_EQ(m.positions.data(), data) << "same arrays, no reallocation";
    EXPECT_EQ(m.vertexCount(), 512u);
    EXPECT_EQ(m.triangles.size(), 768u);
    EXPECT_EQ(m.bounds().size, Vec3(10000.0f));
    EXPECT_TRUE(near(m.positions[10], s->section(last).Posl));
    EXPECT_NEAR(m.colors[10].a, 127.0f / 255.0f, 1e-6f);
}

// A car on flat ground with the race scene's effect objects.
class EffectsTest : public VehicleTest {
  protected:
    void SetUp() override {
        VehicleTest::SetUp();
        GameTicks::tick10 = false;
        ground();
        straightTrack(400.0f);
        auto* holder = eng::SceneObject::create("Skidmarks");
        for (const char* n : {"m1", "m2", "m3", "m4"}) newMarks(n, holder);
        for (const char* n : {"Smoke1", "Smoke2", "Smoke3", "Smoke4", "Burst"}) {
            auto* e = eng::SceneObject::create(n)->addComponent<eng::ParticleEmitter>();
            e->playOnAwake = false;
            e->emitting = false;
            e->rate = 30.0f;
            e->burst = std::string(n) == "Burst" ? 12 : 0;
            e->maxParticles = 60;
        }
        car = readyCar();
        ASSERT_TRUE(car);
    }
    void TearDown() override {
        GameTicks::tick10 = false;
        VehicleTest::TearDown();
    }
    void setSlips(const std::array<float, 4>& s) {
        car->slipFL = s[0];
        car->slipFR = s[1];
        car->slipRL = s[2];
        car->slipRR = s[3];
    }
    /// One rendered frame's effects work, on a tick or not.
    void effectsFrame(bool tick) {
        GameTicks::tick10 = tick;
        car->visualUpdate();
        GameTicks::tick10 = false;
    }
    std::array<int, 4> skids() const {
        return {PlayerCar::skidFL, PlayerCar::skidFR, PlayerCar::skidRL, PlayerCar::skidRR};
    }
    std::array<eng::ParticleEmitter*, 4> smokes() const {
        return {car->mSmokeFL, car->mSmokeFR, car->mSmokeRL, car->mSmokeRR};
    }
    PlayerCar* car = nullptr;
};

TEST_F(EffectsTest, SetUpFindsTheSceneEffects) {
    ASSERT_TRUE(car->smarkFL && car->smarkFR && car->smarkRL && car->smarkRR);
    EXPECT_NE(car->smarkFL, car->smarkRR);
    ASSERT_TRUE(car->mBurst);
    EXPECT_FALSE(car->mBurst->isPlaying());
    for (int i = 0; i < 4; ++i) {
        eng::ParticleEmitter* e = smokes()[static_cast<size_t>(i)];
        ASSERT_TRUE(e);
        EXPECT_EQ(e->transform().parent(), &car->wheel(i)->transform());
        EXPECT_EQ(e->transform().localPosition(), Vec3(0.0f));
        EXPECT_TRUE(e->isPlaying());
        EXPECT_FALSE(e->emitting);
    }
    ASSERT_TRUE(car->Muzzles) << "the model's flame object";
    EXPECT_FALSE(car->Muzzles->sceneObject().activeSelf());
    ASSERT_TRUE(car->mMuzzleSound);
    EXPECT_EQ(car->mMuzzleSound->clip(), car->MuzzleClip);
    EXPECT_EQ(car->mMuzzleSound->spatialBlend, 1.0f);
    EXPECT_EQ(car->mMuzzleSound->dopplerLevel, 1.0f);
    EXPECT_FALSE(car->mMuzzleSound->loop || car->mMuzzleSound->isPlaying());
}

// Marks and smoke on exactly the wheels that slip above the threshold.
TEST_F(EffectsTest, MarksAndSmokeOnExactlyTheSlippingWheels) {
    const std::array<float, 4> cases[] = {
        {0, 0, 0, 0}, {3, 0, 0, 0}, {0, 0, 2.5f, 2.5f}, {1.0f, 1.01f, 0, 5}, {2, 2, 2, 2}};
    for (const auto& slips : cases) {
        setSlips(slips);
        effectsFrame(false);
        for (int s : skids()) EXPECT_EQ(s, -1) << "nothing between ticks";
        effectsFrame(true);
        for (size_t i = 0; i < 4; ++i) {
            const bool slipping = slips[i] > car->slipThreshold;
            EXPECT_EQ(skids()[i] != -1, slipping) << "wheel " << i << " slip " << slips[i];
            EXPECT_EQ(smokes()[i]->emitting, slipping) << "wheel " << i;
        }
        setSlips({0, 0, 0, 0});
        effectsFrame(true);  // every mark ends
    }
    // The section sits under the wheel, 7 cm above its bottom, in the marks' frame.
    setSlips({0, 0, 0, 4});
    effectsFrame(true);
    const auto& sec = car->smarkRR->section(PlayerCar::skidRR);
    const Vec3 w = car->mRR->WheelPos();
    EXPECT_NEAR(sec.Pos.y, w.y - car->mFL->radius + 0.05f + Skidmark::GROUND_OFFSET, 0.02f);
    EXPECT_NEAR(sec.Pos.x, w.x, 0.05f);
}

TEST_F(EffectsTest, SquealStartsOnTheSecondMarkingTickAndStops) {
    ASSERT_TRUE(car->mSkidSnd);
    setSlips({0, 0, 4, 2});
    effectsFrame(true);
    EXPECT_EQ(car->mSkidCt, 1);
    EXPECT_FALSE(car->mSkidSnd->isPlaying()) << "one tick is not yet a skid";
    effectsFrame(false);
    EXPECT_FALSE(car->mSkidSnd->isPlaying());
    effectsFrame(true);
    EXPECT_EQ(car->mSkidCt, 2);
    EXPECT_TRUE(car->mSkidSnd->isPlaying());
    EXPECT_FLOAT_EQ(car->mSkidSnd->pitch, 0.8f) << "0.4 + 0.1 x the largest slip";
    EXPECT_FLOAT_EQ(car->mSkidSnd->volume, 0.04f);
    // Louder with every tick up to 0.2; higher with the slip up to 0.9.
    setSlips({30, 0, 0, 0});
    for (int i = 0; i < 20; ++i) effectsFrame(true);
    EXPECT_FLOAT_EQ(car->mSkidSnd->volume, 0.2f);
    EXPECT_FLOAT_EQ(car->mSkidSnd->pitch, 0.9f);
    // All four gripping: the count drops to 0 and the squeal stops.
    setSlips({0.5f, 0.5f, 0.5f, 0.5f});
    effectsFrame(true);
    EXPECT_EQ(car->mSkidCt, 0);
    EXPECT_FALSE(car->mSkidSnd->isPlaying());
}

TEST_F(EffectsTest, EnginePitchFollowsTheEngineSpeed) {
    ASSERT_TRUE(car->mEngineSnd);
    car->refRpm = 5000.0f;
    const struct {
        float rpm, pitch;
    } cases[] = {{900, 0.78f}, {2500, 1.1f}, {5000, 1.6f}, {6500, 1.9f}};
    for (const auto& c : cases) {
        car->curRpm = c.rpm;
        car->engineSoundUpdate();
        EXPECT_NEAR(car->mEngineSnd->pitch, c.pitch, 1e-5f) << c.rpm;
    }
}

TEST_F(EffectsTest, HitSoundChoiceVolumeAndSparks) {
    ASSERT_TRUE(car->mHitSound && car->mHitClip1 && car->mHitClip2 && car->mBurst);
    ASSERT_NE(car->mHitClip1, car->mHitClip2);
    eng::Collision c;
    c.relativeVelocity = {0.0f, 0.0f, 12.0f};
    c.contactCount = 1;
    c.contacts[0].point = {1.0f, 0.5f, 3.0f};
    int heavy = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        // The same draws the callback makes: clip, then pitch.
        eng::Random::seed(seed);
        const bool second = eng::Random::range(0, 10) > 4;
        const float pitch = eng::Random::range(0.75f, 1.25f);
        eng::Random::seed(seed);
        car->mHitSound->stop();
        car->onCollisionEnter(c);
        ASSERT_TRUE(car->mHitSound->isPlaying());
        EXPECT_EQ(car->mHitSound->clip(), second ? car->mHitClip2 : car->mHitClip1) << seed;
        EXPECT_FLOAT_EQ(car->mHitSound->pitch, pitch);
        EXPECT_FLOAT_EQ(car->mHitSound->volume, 0.12f) << "m x 0.01";
        heavy += second;
    }
    EXPECT_GT(heavy, 10);
    EXPECT_LT(heavy, 30);
    // While it plays a new hit does not restart it, but sparks again where it hit.
    car->mBurst->clear();
    c.relativeVelocity = {0.0f, 0.0f, 40.0f};
    c.contacts[0].point = {-2.0f, 0.4f, 6.0f};
    car->onCollisionEnter(c);
    EXPECT_FLOAT_EQ(car->mHitSound->volume, 0.12f);
    EXPECT_EQ(car->mBurst->particleCount(), 12) << "a fresh burst per hit";
    const Vec3 v = car->body()->velocity();
    EXPECT_TRUE(near(car->mBurst->transform().position(),
                     c.contacts[0].point + eng::Time::deltaTime() * v, 1e-3f));
    // A touch at 1 m/s or less: no sound, no sparks.
    car->mHitSound->stop();
    car->mBurst->clear();
    c.relativeVelocity = {0.0f, 1.0f, 0.0f};
    car->onCollisionEnter(c);
    EXPECT_FALSE(car->mHitSound->isPlaying());
    EXPECT_EQ(car->mBurst->particleCount(), 0);
}

class BackfireTest : public EffectsTest {
  protected:
    static constexpr float kStep = 0.02f;
    /// One physics step's backfire work with the engine at `ratio` of maxRpm.
    void stepAt(float ratio, bool gas, bool limiter = false) {
        car->curRpm = ratio * car->maxRpm;
        car->gasOn = gas;
        car->limiter = limiter;
        car->muzzleUpdate();
    }
    bool flames() const { return car->Muzzles->sceneObject().activeSelf(); }
};

// From a decision point (timer run out), one step: what shows.
TEST_F(BackfireTest, DecisionTable) {
    ASSERT_EQ(eng::Time::fixedDeltaTime(), kStep);
    struct Case {
        float from, to;  // engine speed fraction before and at the step
        bool gas, limiter, show;
        const char* what;
    } cases[] = {
        {0.9f, 0.7f, true, false, true, "upshift on the throttle"},
        {0.9f, 0.7f, false, false, false, "lift-off: no flames"},
        {0.9f, 0.899f, true, false, false, "a drop of 0.05 / s is not enough"},
        {0.9f, 0.897f, true, false, true, "0.15 / s is"},
        {0.5f, 0.6f, true, false, false, "revving up"},
        {0.95f, 0.96f, true, true, true, "at the limiter"},
        {0.95f, 0.96f, false, true, true, "limiter without throttle"},
    };
    for (const Case& c : cases) {
        car->mLastRpm = c.from;
        car->mLastTime = 0.0f;
        car->mMuzzleSound->stop();
        stepAt(c.to, c.gas, c.limiter);
        EXPECT_EQ(flames(), c.show) << c.what;
        EXPECT_EQ(car->mMuzzleSound->isPlaying(), c.show) << c.what;
        if (c.show) {
            EXPECT_GE(car->mMuzzleSound->volume, car->MuzzleVolume);
            EXPECT_LE(car->mMuzzleSound->volume, 2.0f * car->MuzzleVolume);
            EXPECT_GE(car->mMuzzleSound->pitch, car->MuzzlePitch);
            EXPECT_LE(car->mMuzzleSound->pitch, 2.0f * car->MuzzlePitch);
        }
        EXPECT_FLOAT_EQ(car->mLastRpm, c.to);
        EXPECT_GE(car->mLastTime, 0.75f * car->MuzzleInterval) << c.what;
        EXPECT_LE(car->mLastTime, 1.25f * car->MuzzleInterval) << c.what;
    }
}

TEST_F(BackfireTest, DecisionsHoldForAboutTheInterval) {
    car->mLastRpm = 0.9f;
    car->mLastTime = 0.0f;
    stepAt(0.8f, true);
    ASSERT_TRUE(flames());
    const float held = car->mLastTime;
    // The engine stops dropping: the flames stay until the timer runs out.
    stepAt(0.81f, true);
    EXPECT_TRUE(flames());
    EXPECT_FLOAT_EQ(car->mLastTime, held - kStep);
    // An unchanged engine speed leaves even the timer alone.
    stepAt(0.81f, true);
    EXPECT_FLOAT_EQ(car->mLastTime, held - kStep);
    // Over 2 s of a slowly rising engine, a decision every 0.08 ... 0.14 s.
    int decisions = 0;
    float r = 0.81f;
    for (int i = 0; i < 100; ++i) {
        const float before = car->mLastTime;
        stepAt(r += 0.001f, true);
        if (car->mLastTime > before) ++decisions;
    }
    EXPECT_GE(decisions, 14);
    EXPECT_LE(decisions, 21);
    EXPECT_FALSE(flames()) << "no drop, no flames";
}

TEST_F(BackfireTest, WithoutFlameObjectNothingHappensWithoutClipNoSound) {
    eng::Transform* m = car->Muzzles;
    car->Muzzles = nullptr;
    car->mLastRpm = 0.9f;
    car->mLastTime = 0.0f;
    stepAt(0.5f, true, true);
    EXPECT_FLOAT_EQ(car->mLastRpm, 0.9f) << "no flame object: no backfire logic at all";
    EXPECT_EQ(car->mLastTime, 0.0f);
    EXPECT_FALSE(m->sceneObject().activeSelf());

    // A model with flames but no clip: the flames show, there is no sound source.
    eng::SceneObject::destroy(&car->sceneObject());
    steps(1);
    auto model = eng::Resources::load<eng::Model>("Entity/PlayerCar");
    ASSERT_TRUE(model);
    eng::SceneObject* obj = eng::instantiate(*model, {5, 0.05f, 0}, eng::Quat(1, 0, 0, 0));
    auto* silent = obj->getComponent<PlayerCar>();
    silent->MuzzleClip.reset();
    silent->init({5, 0.05f, 0});
    steps(1);
    ASSERT_TRUE(silent->Muzzles);
    EXPECT_EQ(silent->mMuzzleSound, nullptr);
    silent->mLastRpm = 0.9f;
    silent->mLastTime = 0.0f;
    silent->curRpm = 0.95f * silent->maxRpm;
    silent->limiter = true;
    silent->muzzleUpdate();
    EXPECT_TRUE(silent->Muzzles->sceneObject().activeSelf());
}

}  // namespace
