#pragma once
// Straight-line figures of a car model on flat ground: top speed, 0-100 km/h
// and the braking distance from 100 km/h. Each call builds its own headless
// world (engine, physics, splines, null audio) and tears it down again.
#include <string>

namespace game::bench {

struct CarFigures {
    bool ok = false;            ///< the model loaded and drove
    float topSpeedKmh = 0.0f;   ///< highest forward speed in `seconds` of full throttle
    float zeroTo100s = 0.0f;    ///< from standstill; 0 when 100 km/h is never reached
    float brake100to0m = 0.0f;  ///< metres from 100 km/h to a stop with the brake held
};

/// Drives "Entity/" + `carName` (for example "PlayerCar" or "1Sport").
CarFigures measureCar(const std::string& carName, float seconds = 90.0f);

/// 16 km of flat ground along z (from -8000 to 8000), top at y = 0.
void makeStraightGround();
/// Brings up the engine modules the car needs (also used by the step benchmark).
void startWorld();
void stopWorld();

}  // namespace game::bench
