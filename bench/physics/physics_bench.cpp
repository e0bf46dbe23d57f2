// One physics step of a full race: 25 traffic bodies of 1200 kg on four wheel
// colliders each, plus one body carried by four ray casts per step, on a road
// of triangle meshes. Also counts heap allocations (global operator new and
// what Bullet takes from the heap past its pool) per warmed-up step: the
// target is zero.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "bench/support/counting_new.h"
#include "engine/core/engine.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_module.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"

using namespace eng;

namespace {

// The player-style wheel: four ground rays, spring forces at the contacts.
struct RayWheels : Component {
    RigidBody* body = nullptr;
    RaycastHit hit;
    void start() override { body = getComponent<RigidBody>(); }
    void fixedUpdate() override {
        const Vec3 mounts[4] = {
            {-0.8f, 0, 1.4f}, {0.8f, 0, 1.4f}, {-0.8f, 0, -1.4f}, {0.8f, 0, -1.4f}};
        Transform& t = transform();
        for (const Vec3& m : mounts) {
            Vec3 origin = t.transformPoint(m);
            Vec3 down = -t.up();
            if (!Physics::raycast(origin, down, 0.65f, hit, 1u)) continue;
            float compression = 0.65f - hit.distance;
            Vec3 pv = body->getPointVelocity(hit.point);
            float v = glm::dot(pv, t.up());
            Vec3 f = t.up() * std::max(0.0f, 40000.0f * compression - 4000.0f * v);
            f -= (pv - t.up() * v) * 2000.0f;  // crude tyre grip keeps it in place
            body->addForceAtPosition(f, hit.point);
        }
    }
};

// Drives a traffic body along its lane with a varying throttle; at the end of the
// road it is put back at the start (a teleport), so the run can last any time.
struct Driver : Component {
    WheelCollider* wheels[4] = {};
    RigidBody* body = nullptr;
    float phase = 0.0f;
    float lane = 0.0f;
    int stepCount = 0;
    void start() override {
        body = getComponent<RigidBody>();
        lane = transform().position().x;
        int i = 0;
        for (Transform* ch : transform().children())
            if (auto* w = ch->sceneObject().getComponent<WheelCollider>(); w && i < 4)
                wheels[i++] = w;
    }
    void fixedUpdate() override {
        float t = static_cast<float>(stepCount++) * Time::fixedDeltaTime() * 0.3f + phase;
        float torque = 150.0f + 250.0f * std::sin(t);
        Transform& tr = transform();
        if (tr.position().z > 950.0f) tr.setPosition(tr.position() - Vec3(0, 0, 900.0f));
        float steer =
            std::clamp(-(tr.position().x - lane) * 4.0f - tr.forward().x * 40.0f, -15.0f, 15.0f);
        for (int i = 0; i < 4; ++i) {
            if (!wheels[i]) continue;
            if (i >= 2)
                wheels[i]->setMotorTorque(torque);
            else
                wheels[i]->setSteerAngle(steer);
        }
    }
};

void buildRoad() {
    // Ten blocks of 20 m x 100 m, gently rolling, 2 m cells.
    for (int block = 0; block < 10; ++block) {
        std::vector<Vec3> v;
        std::vector<uint32_t> idx;
        const int nx = 10, nz = 50;
        for (int z = 0; z <= nz; ++z)
            for (int x = 0; x <= nx; ++x) {
                float wz = block * 100.0f + z * 2.0f;
                v.push_back({-10.0f + x * 2.0f, 0.15f * std::sin(wz * 0.05f), wz});
            }
        for (int z = 0; z < nz; ++z)
            for (int x = 0; x < nx; ++x) {
                uint32_t a = z * (nx + 1) + x, b = a + 1, c = a + nx + 1, d = c + 1;
                idx.insert(idx.end(), {a, c, b, b, c, d});
            }
        auto* o = SceneObject::create("Block" + std::to_string(block));
        o->addComponent<MeshCollider>()->setTriangles(v, idx);
    }
}

SceneObject* trafficCar(const Vec3& pos, int carz, float phase) {
    auto* car = SceneObject::create("Traffic");
    car->transform().setPosition(pos);
    car->setLayer(carz);
    auto* rb = car->addComponent<RigidBody>();
    rb->setMass(1200.0f);
    rb->setDrag(0.05f);
    rb->setSleepingAllowed(false);
    auto* shell = SceneObject::create("collision", car);
    shell->setLayer(carz);
    shell->transform().setLocalPosition({0, 0.4f, 0});
    shell->addComponent<BoxCollider>()->setSize({1.8f, 0.8f, 4.2f});
    const Vec3 mounts[4] = {{-0.8f, 0, 1.4f}, {0.8f, 0, 1.4f}, {-0.8f, 0, -1.4f}, {0.8f, 0, -1.4f}};
    for (const Vec3& m : mounts) {
        auto* w = SceneObject::create("Wheel", car);
        w->transform().setLocalPosition(m);
        auto* wc = w->addComponent<WheelCollider>();
        wc->radius = 0.35f;
        wc->suspensionDistance = 0.3f;
    }
    rb->setCenterOfMass(rb->centerOfMass() + Vec3(0, -0.3f, 0));
    car->addComponent<Driver>()->phase = phase;
    return car;
}

void buildRace() {
    Log::setQuiet(true);
    Engine::shutdown();
    Engine::init();
    physics::install();
    int carz = Layers::add("carz");
    buildRoad();
    for (int i = 0; i < 25; ++i) {
        float lane = -7.5f + (i % 4) * 5.0f;
        trafficCar({lane, 0.7f, 20.0f + i * 35.0f}, carz, i * 0.7f);
    }
    auto* player = SceneObject::create("Player");
    player->transform().setPosition({0, 0.8f, 10.0f});
    player->addComponent<RigidBody>()->setMass(1300.0f);
    auto* shell = SceneObject::create("collision", player);
    shell->transform().setLocalPosition({0, 0.4f, 0});
    shell->addComponent<BoxCollider>()->setSize({1.8f, 0.8f, 4.2f});
    player->addComponent<RayWheels>();
}

void BM_PhysicsStep25Vehicles(benchmark::State& state) {
    buildRace();
    const float dt = Time::fixedDeltaTime();
    // Warm up over a full lap of the road: contacts, pools and Bullet's arrays reach their
    // high-water marks.
    for (int i = 0; i < 20000; ++i) Engine::runFrame(dt);
    auto grounded = [] {
        int n = 0;
        for (auto& o : World::get().objects())
            if (auto* w = o->getComponent<WheelCollider>()) n += w->isGrounded();
        return n;
    };
    state.counters["wheels_grounded_start"] = grounded();
    long long news0 = bench_support::newCount(), bullet0 = eng::Physics::heapAllocations();
    long long steps = 0;
    for (auto _ : state) {
        Engine::runFrame(dt);
        ++steps;
    }
    state.counters["allocs_per_step"] =
        benchmark::Counter(static_cast<double>(bench_support::newCount() - news0) /
                           static_cast<double>(std::max(1LL, steps)));
    state.counters["bullet_allocs_per_step"] =
        benchmark::Counter(static_cast<double>(eng::Physics::heapAllocations() - bullet0) /
                           static_cast<double>(std::max(1LL, steps)));
    state.counters["wheels_grounded_end"] = grounded();
    Engine::shutdown();
    physics::shutdown();
}
BENCHMARK(BM_PhysicsStep25Vehicles)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
