/*
 * Simulates one wheel as a ray with a spring, a tyre model and its own spin, and applies the
 * result to the car's rigid body. Each fixed step reads the pose, then suspension() finds the
 * ground and the load, slip() compares body speed with rim speed, frictionForces() turns slip and
 * load into grip, and applyForcesAndSpin() pushes the body and updates rpm. The order matters,
 * because later stages read members that earlier ones have written, and the middle two run only on
 * contact. update() runs per frame and poses the visual wheel from the last step's results.
 */
#include "game/vehicles/universal_wheel.h"

#include <algorithm>
#include <cmath>

#include "engine/core/json_util.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/debug_lines.h"
#include "game/world/base_vehicle.h"

namespace game {

namespace {

inline float signOf(float x) { return x < 0.0f ? -1.0f : 1.0f; }

inline eng::Vec3 clampLength(const eng::Vec3& v, float maxLen) {
    float len2 = glm::dot(v, v);
    if (len2 > maxLen * maxLen && len2 > 0.0f) return v * (maxLen / std::sqrt(len2));
    return v;
}

// Lower bound tested first: a value below lo becomes lo, else one above hi becomes hi.
inline float clampLoFirst(float v, float lo, float hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

// Key i sits at time i, and the last table entry is left out: four entries give keys at 0, 1 and
// 2. The table must not be empty, as size() - 1 is unsigned and would wrap.
Curve tableCurve(const std::vector<float>& table) {
    std::vector<Curve::Key> keys;
    keys.reserve(table.size() - 1);
    for (size_t i = 0; i + 1 < table.size(); ++i) keys.push_back({static_cast<float>(i), table[i]});
    return Curve(std::move(keys));
}

}  // namespace

UniversalWheel::UniversalWheel() { mHits.reserve(16); }

// Copies settings only. The body, the visual wheel and the curves belong to one car, so a copy
// finds or builds its own in start().
UniversalWheel::UniversalWheel(const UniversalWheel& o)
    : eng::Component(o),
      drawDebugLines(o.drawDebugLines),
      collisionMask(o.collisionMask),
      affectOtherRigidbodies(o.affectOtherRigidbodies),
      fluentWheelMovement(o.fluentWheelMovement),
      visualWheelMoveSpeed(o.visualWheelMoveSpeed),
      mass(o.mass),
      radius(o.radius),
      suspensionTravel(o.suspensionTravel),
      springRate(o.springRate),
      springPreload(o.springPreload),
      damping(o.damping),
      forwardFrictionCoef(o.forwardFrictionCoef),
      forwardSlipCoef(o.forwardSlipCoef),
      sidewayFrictionCoef(o.sidewayFrictionCoef),
      sidewaySlipCoef(o.sidewaySlipCoef),
      maxSideForce(o.maxSideForce),
      maxForwardForce(o.maxForwardForce),
      axisTorque(o.axisTorque),
      axisBrake(o.axisBrake),
      forwardFrictionVars(o.forwardFrictionVars),
      sidewaysFrictionVars(o.sidewaysFrictionVars),
      findRigidBody(o.findRigidBody),
      visualWheelName(o.visualWheelName) {
    mHits.reserve(16);
}

UniversalWheel::~UniversalWheel() = default;

void UniversalWheel::read(const eng::Json& j) {
    namespace js = eng::json;
    js::read(j, "drawDebugLines", drawDebugLines);
    // Takes a ready bit mask or an array of layer names; names on layers 0 and 8 give 1 | 256 =
    // 257. A list with no known name leaves the mask 0.
    if (auto it = j.find("collisionMask"); it != j.end()) {
        if (it->is_number_integer()) {
            collisionMask = it->get<unsigned>();
        } else if (it->is_array()) {
            unsigned m = 0;
            for (auto& n : *it) {
                int layer = n.is_string() ? eng::Layers::nameToLayer(n.get<std::string>()) : -1;
                if (layer >= 0)
                    m |= 1u << layer;
                else
                    eng::Log::warning("[vehicles] wheel collision layer unknown: " + n.dump());
            }
            collisionMask = m;
        }
    }
    js::read(j, "rigidBody", findRigidBody);
    js::read(j, "visualWheel", visualWheelName);
    js::read(j, "affectOtherRigidbodies", affectOtherRigidbodies);
    js::read(j, "fluentWheelMovement", fluentWheelMovement);
    js::read(j, "visualWheelMoveSpeed", visualWheelMoveSpeed);
    js::read(j, "mass", mass);
    js::read(j, "radius", radius);
    js::read(j, "suspensionTravel", suspensionTravel);
    js::read(j, "springRate", springRate);
    js::read(j, "springPreload", springPreload);
    js::read(j, "damping", damping);
    js::read(j, "forwardFrictionCoef", forwardFrictionCoef);
    js::read(j, "forwardSlipCoef", forwardSlipCoef);
    js::read(j, "sidewayFrictionCoef", sidewayFrictionCoef);
    js::read(j, "sidewaySlipCoef", sidewaySlipCoef);
    js::read(j, "maxSideForce", maxSideForce);
    js::read(j, "maxForwardForce", maxForwardForce);
    js::read(j, "forwardFrictionVars", forwardFrictionVars);
    js::read(j, "sidewaysFrictionVars", sidewaysFrictionVars);
    springPreload = std::clamp(springPreload, 0.0f, 0.5f);
    // Both are divisors later on, and the negated test also catches NaN.
    if (!(radius > 0.0f) || !(suspensionTravel > 0.0f)) {
        eng::Log::warning(
            "[vehicles] wheel radius and suspensionTravel must be positive; defaults kept");
        if (!(radius > 0.0f)) radius = 0.35f;
        if (!(suspensionTravel > 0.0f)) suspensionTravel = 0.2f;
    }
}

void UniversalWheel::start() {
    if (!rigidBody && findRigidBody) rigidBody = getComponentInParent<eng::RigidBody>();
    UpdateFrictionCurves(false);
    if (!visualWheel) {
        eng::Transform* t = nullptr;
        if (!visualWheelName.empty()) t = transform().find(visualWheelName);
        if (!t) t = transform().child(0);
        visualWheel = t;
    }
}

void UniversalWheel::UpdateFrictionCurves(bool defaultValues) {
    if (defaultValues) {
        forwardFrictionVars = eng::Vec4(Xfor, Yfor, Zfor, Wfor);
        sidewaysFrictionVars = eng::Vec4(Xside, Yside, Zside, Wside);
    }
    forwardFrictionCurve = std::make_unique<FrictionCurve>(forwardFrictionVars);
    sidewayFrictionCurve = std::make_unique<FrictionCurve>(sidewaysFrictionVars);
    // These point into the curve objects just built, so they must be set again on every rebuild;
    // the old targets are gone.
    forwardFrictionCurveArray = &forwardFrictionCurve->curve;
    sidewayFrictionCurveArray = &sidewayFrictionCurve->curve;
    forwardAnimCurve = tableCurve(forwardFrictionCurve->curve);
    sidewaysAnimCurve = tableCurve(sidewayFrictionCurve->curve);
}

// Layer 0 stays in the mask either way. Adding the car layer also moves castGround() to the path
// that can skip the car's own body.
void UniversalWheel::setRideOnCars(bool enable) {
    collisionMask = enable ? (static_cast<unsigned>(BaseVehicle::carzMask) | 1u) : 1u;
}

// out is written whether or not there is contact, so it describes the ground only when the result
// is true.
bool UniversalWheel::GetGroundHit(eng::RaycastHit& out) const {
    out = hit;
    return contact;
}

void UniversalWheel::fixedUpdate() {
    if (!rigidBody) return;
    if (!forwardFrictionCurve) UpdateFrictionCurves(false);
    if (mass < 0.1f) mass = 0.1f;
    deltaTime = eng::Time::fixedDeltaTime();
    const eng::Transform& t = transform();
    transPos = t.position();
    const eng::Quat q = t.rotation();
    myUp = q * eng::Vec3(0.0f, 1.0f, 0.0f);
    myRight = q * eng::Vec3(1.0f, 0.0f, 0.0f);
    myForward = q * eng::Vec3(0.0f, 0.0f, 1.0f);

    suspension();
    if (contact) {
        slip();
        frictionForces();
    }
    applyForcesAndSpin();
}

bool UniversalWheel::castGround() {
    rayOrigin = transPos;
    rayDirection = -myUp;
    const float maxDist = radius + suspensionTravel;
    // Layer 0 never holds the car's own body; other layers (the car layer) may,
    // so skip our own body there.
    if ((collisionMask & ~1u) == 0u)
        return eng::Physics::raycast(rayOrigin, rayDirection, maxDist, hit, collisionMask);
    int n = eng::Physics::raycastAll(rayOrigin, rayDirection, maxDist, mHits, collisionMask);
    for (int i = 0; i < n; ++i) {
        // The first hit on another body wins, so mHits has to be in order of distance.
        if (mHits[static_cast<size_t>(i)].rigidbody == rigidBody) continue;
        hit = mHits[static_cast<size_t>(i)];
        return true;
    }
    return false;
}

void UniversalWheel::suspension() {
    if (castGround()) {
        const float dist = hit.distance;
        const eng::Vec3 n = hit.normal;
        contact = true;
        wheelPos = transPos - myUp * (dist - radius);
        // With radius 0.35, travel 0.2 and a hit at 0.45, the wheel hangs 0.1 down and the spring
        // is half compressed. A hit closer than radius gives a compression above 1.
        wheelDownTravel = dist - radius;
        lastPercentOfSpringCompression = percentOfSpringCompression;
        percentOfSpringCompression = 1.0f - (dist - radius) / suspensionTravel;
        compressionSpeed =
            (percentOfSpringCompression - lastPercentOfSpringCompression) / deltaTime;
        compressedSpringRate = percentOfSpringCompression * springRate + springRate * springPreload;
        springForce = n * compressedSpringRate;
        dampingForce = n * (compressionSpeed * damping / 10.0f);
        suspensionTotalForce = totalForce = springForce + dampingForce;
        // Extension makes the damping term negative, so the load can fall below zero;
        // frictionForces() floors it for grip.
        onGroundPressureForce = compressedSpringRate + compressionSpeed * damping / 10.0f;
        if (affectOtherRigidbodies && hit.rigidbody && !hit.rigidbody->isKinematic())
            hit.rigidbody->addForceAtPosition(-myUp * onGroundPressureForce, hit.point);
    } else {
        contact = false;
        wheelPos = transPos - myUp * suspensionTravel;
        percentOfSpringCompression = 0.0f;
        wheelDownTravel = suspensionTravel;
        sidewaySlip = forwardSlip = 0.0f;
        totalForce = eng::Vec3(0.0f);
    }
    rotationAngle += rpm * deltaTime;
    // Keep the angle small so the visual spin stays precise on long runs.
    if (rotationAngle > 360.0f || rotationAngle < -360.0f)
        rotationAngle = std::fmod(rotationAngle, 360.0f);
    lastRealRPM = realRPM;
    // rpm is in degrees per second, as its use in rotationAngle shows; a sixth of it is
    // revolutions per minute, so 600 becomes 100.
    realRPM = rpm * 0.1666667f;
    RPMacc = (realRPM - lastRealRPM) / deltaTime;
}

void UniversalWheel::slip() {
    const eng::Vec3 v = rigidBody->getPointVelocity(transPos);
    forwardVelocity = glm::dot(v, myForward);
    sidewayVelocity = glm::dot(v, myRight);
    sidewaySlip = sidewayVelocity * sidewaySlipCoef * 2.0f;
    // Body speed less rim speed, where 0.10471976 is 2 * pi / 60. At realRPM 100 and radius 0.35
    // the rim does 3.67, so a wheel moving at 5 slips by 1.33 before the factors. With a positive
    // coefficient, a negative slip means wheelspin.
    forwardSlip = forwardSlipCoef * (forwardVelocity - realRPM * 0.10471976f * radius) * 2.0f;
}

void UniversalWheel::frictionForces() {
    if (!(onGroundPressureForce > 0.0f)) onGroundPressureForce = 0.0f;
    sidewayForce = myRight * (signOf(sidewaySlip) * sidewayFrictionCurve->GetFriction(sidewaySlip) *
                              onGroundPressureForce);
    if (maxSideForce > 0.0f) sidewayForce = clampLength(sidewayForce, maxSideForce);
    forwardForce =
        myForward * (signOf(forwardSlip) * forwardFrictionCurve->GetFriction(forwardSlip) *
                     onGroundPressureForce);
    if (maxForwardForce > 0.0f) forwardForce = clampLength(forwardForce, maxForwardForce);
    // The forces are turned round to oppose the slide, and together may not exceed the load: 2400
    // on each axis at a load of 3000 is scaled to about 2121 each. The coefficients come after
    // this limit, so values above 1 can exceed it.
    const eng::Vec3 f = clampLength(-forwardForce - sidewayForce, onGroundPressureForce);
    sidewayForce = myRight * (glm::dot(f, myRight) * sidewayFrictionCoef);
    forwardForce = myForward * (glm::dot(f, myForward) * forwardFrictionCoef);
    totalForce = totalForce + sidewayForce + forwardForce;
}

void UniversalWheel::applyForcesAndSpin() {
    if (contact) {
        rigidBody->addForceAtPosition(totalForce, wheelPos);
        float delta = deltaTime * signOf(forwardSlip) * glm::length(forwardForce) * 50.0f / mass;
        // Spin, in degrees per second, at which the tyre would roll without slip: 10 forward at
        // radius 0.35 gives about 1637.
        const float roll = forwardVelocity * 60.0f / (radius * 2.0f * 3.1415927f) / 0.1666667f;
        const float bound = roll - rpm;
        // Friction can bring the spin up to rolling speed but not past it: a bound of 50 cuts a
        // delta of 80 to 50. If delta and bound differ in sign, the result is bound.
        delta = delta < 0.0f ? clampLoFirst(delta, bound, 0.0f) : clampLoFirst(delta, 0.0f, bound);
        rpm += delta;
    } else if (RPMacc != 0.0f) {
        // In the air a change in spin turns the body the other way; RPMacc was worked out in
        // suspension() from the last two spin values.
        rigidBody->addTorque(-myRight * (deltaTime * RPMacc * mass * radius * 2.0f));
    }
    rpm += axisTorque / radius / mass * deltaTime;
    // The brake takes off at most the spin that is left, so it stops the wheel and never drives it
    // backwards: 30 less a step of 50 gives 0.
    rpm -= signOf(rpm) * std::min(std::fabs(rpm), axisBrake / radius / mass * deltaTime);
}

void UniversalWheel::update() {
    if (visualWheel) {
        if (fluentWheelMovement) {
            // A setting of 0.5 gives a rate of 24, and a frame of 0.02 s then closes 0.48 of the
            // gap. k stops at 1 so that a long frame cannot overshoot.
            const float rate = 8.0f + (40.0f - 8.0f) * std::clamp(visualWheelMoveSpeed, 0.0f, 1.0f);
            eng::Vec3 cur = visualWheel->localPosition();
            eng::Vec3 target = cur;
            target.y = -wheelDownTravel;
            const float k = std::clamp(rate * eng::Time::deltaTime(), 0.0f, 1.0f);
            visualWheel->setLocalPosition(cur + (target - cur) * k);
        } else {
            visualWheel->setLocalPosition(eng::Vec3(0.0f));
            visualWheel->translate(-myUp * std::min(suspensionTravel, wheelDownTravel), true);
        }
        visualWheel->setLocalEulerAngles(eng::Vec3(rotationAngle, 0.0f, 0.0f));
    }
    if (drawDebugLines && eng::DebugLines::enabled()) drawDebug();
}

void UniversalWheel::drawDebug() const {
    const float comp = percentOfSpringCompression;
    // Green for no compression, blue for part, red when the wheel is at or past the top of its
    // travel.
    const eng::Color col = comp == 0.0f  ? eng::Color::green()
                           : comp < 1.0f ? eng::Color::blue()
                                         : eng::Color::red();
    const eng::Transform& t = transform();
    const eng::Vec3 mount = t.position();
    eng::DebugLines::line(mount, mount - t.up() * ((1.0f - comp) * suspensionTravel), col);
    const eng::Vec3 centre(0.0f, -(1.0f - comp) * suspensionTravel, 0.0f);
    eng::Vec3 prev = t.transformPoint(centre + radius * eng::Vec3(0.0f, 0.0f, 1.0f));
    for (int i = 1; i <= 20; ++i) {
        const float a = 2.0f * 3.1415927f * static_cast<float>(i) / 20.0f;
        eng::Vec3 p = t.transformPoint(centre + radius * eng::Vec3(0.0f, std::sin(a), std::cos(a)));
        eng::DebugLines::line(prev, p, col);
        prev = p;
    }
}

}  // namespace game
