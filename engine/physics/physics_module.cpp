#include "engine/physics/physics_module.h"

#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/layers.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/detail/bullet_pool.h"
#include "engine/physics/detail/physics_world.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics_material.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"
#include "engine/physics/wheel_collider.h"

namespace eng::physics {
namespace {

using physics_detail::PhysicsWorld;

// Runs the world step after every fixedUpdate of a step, then the events.
class PhysicsSystem : public EngineSystem {
  public:
    void physicsStep(float dt) override {
        if (auto* w = PhysicsWorld::get()) w->step(dt);
    }
    void sceneUnloading() override {
        if (auto* w = PhysicsWorld::get()) w->setUnloading(true);
    }
    void sceneLoaded() override {
        if (auto* w = PhysicsWorld::get()) {
            w->setUnloading(false);
            w->flush();
            physics_detail::stockBulletPool();
        }
    }
};

PhysicsSystem& physicsSystem() {
    static PhysicsSystem s;
    return s;
}

}  // namespace

void registerPhysicsComponents() {
    ComponentRegistry::add<RigidBody>("RigidBody");
    ComponentRegistry::add<BoxCollider>("BoxCollider");
    ComponentRegistry::add<SphereCollider>("SphereCollider");
    ComponentRegistry::add<CapsuleCollider>("CapsuleCollider");
    ComponentRegistry::add<MeshCollider>("MeshCollider");
    ComponentRegistry::add<WheelCollider>("WheelCollider");
}

void install() {
    registerPhysicsComponents();
    Resources::registerJsonLoader("physicsMaterial",
                                  [](const nlohmann::json& doc) -> std::shared_ptr<Resource> {
                                      return PhysicsMaterial::fromJson(doc);
                                  });
    Layers::add("wheelCollider");
    bool fresh = PhysicsWorld::get() == nullptr;
    PhysicsWorld::create();
    if (fresh) {
        // Components enabled before the world existed join it now.
        World::get().forEachLive([](Component& c) {
            if (c.destroyed() || !c.isActiveAndEnabled()) return;
            if (auto* b = dynamic_cast<RigidBody*>(&c))
                PhysicsWorld::get()->addBody(*b);
            else if (auto* col = dynamic_cast<Collider*>(&c))
                PhysicsWorld::get()->addCollider(*col);
            else if (auto* wh = dynamic_cast<WheelCollider*>(&c))
                PhysicsWorld::get()->addWheel(*wh);
        });
    }
    Engine::removeSystem(&physicsSystem());
    Engine::addSystem(&physicsSystem(), 0);
}

void shutdown() {
    Engine::removeSystem(&physicsSystem());
    PhysicsWorld::destroy();
    // The next world starts as a fresh process's would: a layer pair left apart
    // here would skip the flush its first change makes, and bodies would be built
    // at other poses (so with other rounding) than in the first world.
    physics_detail::layerMatrix().fill(0xffffffffu);
    physics_detail::globalGravity() = Vec3(0.0f, -9.81f, 0.0f);
}

}  // namespace eng::physics
