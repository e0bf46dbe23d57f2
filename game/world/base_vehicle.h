#pragma once
// Common base of the player's car and the traffic car: the road block it is on,
// the road's spline group, four lamps, the collision half size and the hooks
// through which the road, the limits and pedestrians reach a vehicle.
#include "game/world/game_entity.h"

namespace eng {
class AudioSource;
class LampFlare;
class SplineGroup;
}  // namespace eng

namespace game {

class BaseVehicle : public GameEntity {
  public:
    BaseVehicle() = default;
    /// Copies settings only; lamps, road and spline are bound again by init and start.
    BaseVehicle(const BaseVehicle& other) : GameEntity(other), mSignalTime(other.mSignalTime) {}

    /// Places the vehicle, refreshes carzMask, binds the lamps and the collision half size.
    void init(const eng::Vec3& position) override;

    virtual bool isAI() const { return false; }
    /// Parks the vehicle out of play at carDeadPos.
    virtual void kill();
    /// Records the road block just entered and its direction (CP000 -> CP003, or CP002).
    virtual void roadBlockChanged(eng::SceneObject* road);
    virtual void hitLimit(bool /*back*/) {}
    virtual void hitLastRoad() {}
    virtual void hitPedestrian() {}
    virtual void setRideOnCars(bool /*enable*/) {}
    /// signals: 1 left, 2 right, 3 both; front: 1 low, 2 high; rear: 1 tail, 2 brake, 3 reverse.
    virtual void showLight(int signals, int front, int rear);

    eng::SplineGroup* getSpline() const { return mSpline; }
    /// Shows or hides the four lamp objects (unset lamps skipped).
    void setLightsActive(bool active);

    /// Where lamp brightness is measured from: the main camera, or `fallback` without one.
    static eng::Vec3 cameraPosition(const eng::Vec3& fallback);

    eng::SceneObject* mCurrentRoad = nullptr;
    eng::SplineGroup* mSpline = nullptr;
    eng::LampFlare* mFLL = nullptr;
    eng::LampFlare* mFRL = nullptr;
    eng::LampFlare* mRLL = nullptr;
    eng::LampFlare* mRRL = nullptr;
    eng::Vec3 mRoadDir{0.0f, 0.0f, 1.0f};
    eng::Vec3 mHalfExtents{1.0f, 1.0f, 1.0f};

    /// Reads a model's "driveType" ("DT_4WD", "DT_FWD", "DT_RWD" or 0..2: all, front or
    /// rear wheels driven) into `out`; anything else logs under `tag` and keeps `out`.
    static void readDriveType(const eng::Json& j, int& out, const char* tag);
    /// A positional one-shot source added to this vehicle's object, heard in full
    /// within 5 m and fading out to 500 m; stopped until played.
    eng::AudioSource* addPositionalSound(float dopplerLevel, float volume);
    static eng::Vec3 carDeadPos;
    static float killY;
    static int carzMask;
    static const eng::Color low;
    static const eng::Color orange;
    static const eng::Color redLow;
    static const eng::Color redHigh;

    float mSignalTime = 0.0f;
};

}  // namespace game
