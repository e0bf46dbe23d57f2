#pragma once
// A fresh engine with the physics module for every test, plus small builders
// for boxes and a component that records contact and zone callbacks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_module.h"
#include "engine/physics/rigid_body.h"

/// Writes "enter:Other" style lines for every callback it hears.
struct EventLog : eng::Component {
    std::vector<std::string> lines;
    eng::Collision last;
    void note(const char* what, eng::Collider& other) {
        lines.push_back(std::string(what) + ":" + other.sceneObject().name());
    }
    void onCollisionEnter(const eng::Collision& c) override {
        last = c;
        note("enter", *c.collider);
    }
    void onCollisionStay(const eng::Collision& c) override {
        last = c;
        note("stay", *c.collider);
    }
    void onCollisionExit(const eng::Collision& c) override { note("exit", *c.collider); }
    void onTriggerEnter(eng::Collider& o) override { note("tenter", o); }
    void onTriggerStay(eng::Collider& o) override { note("tstay", o); }
    void onTriggerExit(eng::Collider& o) override { note("texit", o); }
    /// The lines so far with repeated neighbours folded ("stay:A" x N -> one), then cleared.
    std::vector<std::string> takeFolded() {
        std::vector<std::string> out;
        for (auto& l : lines)
            if (out.empty() || out.back() != l) out.push_back(l);
        lines.clear();
        return out;
    }
};

class PhysicsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::Log::setQuiet(true);
        eng::Log::clearKept();
        eng::Engine::shutdown();
        eng::Resources::clear();
        eng::Resources::setSearchPaths({KERBLINE_ASSET_DIR});
        eng::Engine::init();
        eng::physics::install();
        eng::Physics::resetSettings();
    }
    void TearDown() override {
        eng::Engine::shutdown();
        eng::physics::shutdown();
        eng::Physics::resetSettings();
        eng::Resources::clear();
    }
    /// An empty world again, for the next case of a table within one test.
    static void freshWorld() {
        eng::Engine::shutdown();
        eng::physics::shutdown();
        eng::Engine::init();
        eng::physics::install();
    }
    /// Runs n frames of exactly one physics step each.
    static void steps(int n) {
        for (int i = 0; i < n; ++i) eng::Engine::runFrame(eng::Time::fixedDeltaTime());
    }
    /// A box object; mass > 0 adds a dynamic rigid body, mass < 0 a kinematic one.
    static eng::SceneObject* box(const std::string& name, const eng::Vec3& pos,
                                 const eng::Vec3& size, float mass = 0.0f, bool trigger = false) {
        auto* o = eng::SceneObject::create(name);
        o->transform().setPosition(pos);
        auto* c = o->addComponent<eng::BoxCollider>();
        c->setSize(size);
        c->setIsTrigger(trigger);
        if (mass != 0.0f) {
            auto* rb = o->addComponent<eng::RigidBody>();
            if (mass > 0.0f)
                rb->setMass(mass);
            else
                rb->setIsKinematic(true);
        }
        return o;
    }
    static eng::SceneObject* ground() { return box("Ground", {0, -0.5f, 0}, {40, 1, 40}); }
};
