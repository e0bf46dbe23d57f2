#include "game/devtools/my_debug.h"

#include "engine/core/json_util.h"
#include "engine/core/scene_object.h"
#include "engine/physics/rigid_body.h"
#include "game/common/utility.h"
#include "game/vehicles/drive_input.h"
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
    // The keypad is read with the rest of the frame's drive input, before the steps.
    const DriveInput& in = DriveInput::current();
    const eng::Transform& t = Vehicle->transform();
    if (in.pushForward) mBody->addForce(t.forward() * DebugForce);
    if (in.pushBack) mBody->addForce(-t.forward() * DebugForce);
    if (in.pushLeft) mBody->addForce(-t.right() * DebugForce);
    if (in.pushRight) mBody->addForce(t.right() * DebugForce);
    if (in.pushUp) mBody->addForce(eng::Vec3(0.0f, DebugForce, 0.0f));
    if (in.pushDown) mBody->addForce(eng::Vec3(0.0f, -DebugForce, 0.0f));
    if (in.pullAlong) Vehicle->debugForward(DebugForce, MaxSpeed);
}

}  // namespace game
