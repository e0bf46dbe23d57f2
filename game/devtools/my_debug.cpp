#include "game/devtools/my_debug.h"

#include "engine/core/json_util.h"
#include "engine/core/scene_object.h"
#include "engine/input/input.h"
#include "engine/physics/rigid_body.h"
#include "game/common/utility.h"
#include "game/vehicles/player_car.h"

namespace game {

MyDebug::MyDebug(const MyDebug& o)
    : eng::Component(o), DebugForce(o.DebugForce), MaxSpeed(o.MaxSpeed) {}

void MyDebug::read(const eng::Json& j) {
    eng::json::read(j, "DebugForce", DebugForce);
    eng::json::read(j, "MaxSpeed", MaxSpeed);
}

void MyDebug::start() {
    // Pushing the car about is a developer tool, never part of normal play.
    if (!Utility::showStatics) {
        setEnabled(false);
        return;
    }
    if (!Vehicle) Vehicle = getComponentInParent<PlayerCar>();
    if (Vehicle) mBody = Vehicle->getComponent<eng::RigidBody>();
}

void MyDebug::fixedUpdate() {
    if (!Vehicle || !mBody) return;
    using eng::Input;
    using eng::Key;
    const eng::Transform& t = Vehicle->transform();
    if (Input::getKey(Key::Keypad8)) mBody->addForce(t.forward() * DebugForce);
    if (Input::getKey(Key::Keypad5)) mBody->addForce(-t.forward() * DebugForce);
    if (Input::getKey(Key::Keypad4)) mBody->addForce(-t.right() * DebugForce);
    if (Input::getKey(Key::Keypad6)) mBody->addForce(t.right() * DebugForce);
    if (Input::getKey(Key::Keypad7)) mBody->addForce(eng::Vec3(0.0f, DebugForce, 0.0f));
    if (Input::getKey(Key::Keypad1)) mBody->addForce(eng::Vec3(0.0f, -DebugForce, 0.0f));
    if (Input::getKey(Key::Keypad9)) Vehicle->debugForward(DebugForce, MaxSpeed);
}

}  // namespace game
