#pragma once
// Drives the player's car for demos and scenario runs through its drive input
// only (throttle, brake, steer of the step), following the lanes along the road's spline group,
// changing lane or easing off behind traffic it sees ahead.
#include "engine/core/math.h"

namespace game {

class PlayerCar;
struct DriveInput;

class Autopilot {
  public:
    /// Switches the autopilot on or off for every player car (off clears the fields it set).
    static void SetEnabled(bool on);
    static bool IsEnabled() { return sEnabled; }
    /// Lane offset from the road's centre line in metres (positive right). NaN (the
    /// default) holds the offset the car had when the autopilot took over.
    static void SetLaneOffset(float metres) { sLaneOffset = metres; }
    static float GetLaneOffset() { return sLaneOffset; }
    /// Wanted speed in km/h on straights (slower in turns).
    static void SetCruiseSpeed(float kmh) { sCruise = kmh; }
    static float GetCruiseSpeed() { return sCruise; }

    /// One physics step: sets the controls' throttle, brake and steer of `in` for `car`.
    static void step(const PlayerCar& car, DriveInput& in);

  private:
    static bool sEnabled;
    static float sLaneOffset;
    static float sCruise;
    // Run state: the held lane, and backing out when stuck against something.
    static bool sCaptured;
    static float sHeldOffset;
    static float sStuckTime;
    static float sBackTime;
    static float sBackSteer;
    static float sLaneChangeWait;
};

}  // namespace game
