/*
 * Gives a vehicle its common setup and state changes. init() places the object through GameEntity,
 * refreshes the car layer mask, looks up the lamps and measures the collision shape. Later
 * showLight() turns signal, front and rear states into one colour per lamp through two code
 * tables, and roadBlockChanged() derives the road direction from two children of the block. The
 * mask and the parking position are static, so a change to them reaches all vehicles at once.
 */
#include "game/world/base_vehicle.h"

#include <nlohmann/json.hpp>

#include "engine/audio/audio_source.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/mesh_collider.h"
#include "engine/render/camera.h"
#include "engine/render/lamp_flare.h"
#include "game/common/utility.h"

namespace game {

// A missing key returns silently, so the caller's preset acts as the default. With `out` at 1, a
// value of 7 logs "unknown driveType 7, DT_FWD kept".
void BaseVehicle::readDriveType(const eng::Json& j, int& out, const char* tag) {
    auto it = j.find("driveType");
    if (it == j.end()) return;
    static const char* const kNames[3] = {"DT_4WD", "DT_FWD", "DT_RWD"};
    // Only JSON integers pass: 2 is taken, while 2.0 is a float and ends in the warning.
    if (it->is_number_integer()) {
        const int v = it->get<int>();
        if (v >= 0 && v <= 2) {
            out = v;
            return;
        }
    } else if (it->is_string()) {
        for (int v = 0; v < 3; ++v)
            if (*it == kNames[v]) {
                out = v;
                return;
            }
    }
    // The index falls back to 0 so that an `out` beyond 0..2 cannot read past kNames; `out` itself
    // is not changed.
    eng::Log::warning(std::string(tag) + " unknown driveType " + it->dump() + ", " +
                      kNames[out >= 0 && out <= 2 ? out : 0] + " kept");
}

eng::Vec3 BaseVehicle::carDeadPos{0.0f, 50.0f, 0.0f};
float BaseVehicle::killY = -6.0f;
// Bit 0 stands for layer 0 until init() finds the "carz" layer.
int BaseVehicle::carzMask = 1;
const eng::Color BaseVehicle::low{0.5f, 0.5f, 0.5f, 1.0f};
const eng::Color BaseVehicle::orange{1.0f, 0.7f, 0.0f, 1.0f};
const eng::Color BaseVehicle::redLow{0.5f, 0.05f, 0.0f, 1.0f};
const eng::Color BaseVehicle::redHigh{1.0f, 0.1f, 0.0f, 1.0f};

namespace {

eng::LampFlare* flareOf(eng::SceneObject* model, const char* name) {
    eng::SceneObject* o = Utility::FindChild(model, name);
    return o ? o->getComponent<eng::LampFlare>() : nullptr;
}

// Accepts null, so callers need not check which lamps the model has.
void paint(eng::LampFlare* lamp, const eng::Color& c, float brightness) {
    if (!lamp) return;
    lamp->color = c;
    lamp->brightness = brightness;
}

eng::Color frontColor(int code) {
    switch (code) {
        case 1:
            return BaseVehicle::low;
        case 2:
            return eng::Color::white();
        case 3:
        case 4:
            return BaseVehicle::orange;
        default:
            return eng::Color::black();
    }
}

// Not the same codes as frontColor(): here 3 is the turn signal and 4 the white reverse lamp.
eng::Color rearColor(int code) {
    switch (code) {
        case 1:
            return BaseVehicle::redLow;
        case 2:
            return BaseVehicle::redHigh;
        case 3:
            return BaseVehicle::orange;
        case 4:
            return eng::Color::white();
        default:
            return eng::Color::black();
    }
}

}  // namespace

// The base init must come first: it binds mModel, which the searches below use, and sets the
// position from which showLight() measures brightness.
void BaseVehicle::init(const eng::Vec3& position) {
    GameEntity::init(position);
    int layer = eng::Layers::nameToLayer("carz");
    // An unnamed layer leaves the default: the wheels then see layer 0 only.
    if (layer >= 0) carzMask = 1 << layer;

    // "flLight" decides for the whole set: without it the other three are not looked up and the
    // lamp pointers stay as they were.
    if (Utility::FindChild(mModel, "flLight")) {
        mFLL = flareOf(mModel, "flLight");
        mFRL = flareOf(mModel, "frLight");
        mRLL = flareOf(mModel, "rlLight");
        mRRL = flareOf(mModel, "rrLight");
        showLight(0, 1, 1);
    }
    if (eng::SceneObject* col = Utility::FindChild(mModel, "collision")) {
        if (auto* box = col->getComponent<eng::BoxCollider>())
            mHalfExtents = 0.5f * box->size();
        else if (auto* mesh = col->getComponent<eng::MeshCollider>(); mesh && mesh->hasGeometry()) {
            // The box that bounds the hull, as the overlap checks and the autopilot use it.
            eng::Vec3 lo(1e30f), hi(-1e30f);
            // lo and hi start inverted, so the first vertex replaces both.
            for (const eng::Vec3& v : mesh->vertices()) {
                lo = glm::min(lo, v);
                hi = glm::max(hi, v);
            }
            // abs() keeps the half size positive on a mirrored hull: x from -0.9 to 0.9 at scale
            // -1 gives 0.9.
            mHalfExtents = 0.5f * (hi - lo) * glm::abs(col->transform().localScale());
        }
    }
}

// Only moves the object, so pointers to the vehicle stay valid. mTrans is null before binding,
// hence the fallback to the component's own transform.
void BaseVehicle::kill() {
    eng::Transform& t = mTrans ? *mTrans : transform();
    t.setPositionAndRotation(carDeadPos, eng::Quat(1.0f, 0.0f, 0.0f, 0.0f));
}

void BaseVehicle::roadBlockChanged(eng::SceneObject* road) {
    mCurrentRoad = road;
    if (!road) return;
    eng::SceneObject* cp0 = Utility::FindChild(road, "CP000");
    eng::SceneObject* cp1 = Utility::FindChild(road, "CP003");
    if (!cp1) cp1 = Utility::FindChild(road, "CP002");
    if (!cp0 || !cp1) return;  // not a road block: keep the last direction
    eng::Vec3 d = cp1->transform().position() - cp0->transform().position();
    float len = glm::length(d);
    // Points that coincide would divide by zero, so the last direction stays. From (0,0,0) to
    // (0,0,40) the result is (0,0,1).
    if (len > 1e-6f) mRoadDir = d / len;
}

// A turn signal overrides the front and rear state on its side only. showLight(1, 2, 2) paints
// both left lamps orange, the right front white and the right rear redHigh.
void BaseVehicle::showLight(int signals, int front, int rear) {
    const bool leftSig = signals == 1 || signals == 3;
    const bool rightSig = signals == 2 || signals == 3;
    const int frontCode = (front == 1 || front == 2) ? front : 0;
    // Reverse moves from 3 to 4 because rearColor() uses 3 for the turn signal.
    const int rearCode = rear == 1 ? 1 : rear == 2 ? 2 : rear == 3 ? 4 : 0;

    const eng::Vec3 pos = getPosition();
    // Fades by 0.01 per unit of distance: 0.6 at 40, 0 at 100. Without a camera the distance is 0
    // and the lamps get 1. The value is fixed at the call and follows the camera only when
    // showLight() runs again.
    const float brightness = 1.0f - 0.01f * glm::length(pos - cameraPosition(pos));

    paint(mFLL, frontColor(leftSig ? 3 : frontCode), brightness);
    paint(mRLL, rearColor(leftSig ? 3 : rearCode), brightness);
    paint(mFRL, frontColor(rightSig ? 3 : frontCode), brightness);
    paint(mRRL, rearColor(rightSig ? 3 : rearCode), brightness);
}

void BaseVehicle::setLightsActive(bool active) {
    for (eng::LampFlare* l : {mFLL, mFRL, mRLL, mRRL})
        if (l) l->sceneObject().setActive(active);
}

eng::Vec3 BaseVehicle::cameraPosition(const eng::Vec3& fallback) {
    eng::Camera* cam = eng::Camera::main();
    return cam ? cam->transform().position() : fallback;
}

// Each call adds another source and sets no clip, so the caller has to supply one before playing
// it.
eng::AudioSource* BaseVehicle::addPositionalSound(float dopplerLevel, float volume) {
    eng::AudioSource* s = sceneObject().addComponent<eng::AudioSource>();
    s->playOnAwake = false;
    s->spatialBlend = 1.0f;
    s->dopplerLevel = dopplerLevel;
    s->volume = volume;
    s->pitch = 1.0f;
    s->minDistance = 5.0f;
    s->maxDistance = 500.0f;
    s->loop = false;
    return s;
}

}  // namespace game
