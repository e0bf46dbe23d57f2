#pragma once
// The game side of the headless start-up, shared by tests, benchmarks and tools:
// the engine's headless start-up plus the game's world and vehicle component
// types (road users add registerRoadComponents()). The game itself registers
// everything in app/modules.
#include <filesystem>
#include <vector>

#include "engine/startup/startup.h"
#include "game/vehicles/vehicle_components.h"
#include "game/world/world_components.h"

namespace game::test {

/// The built assets, hand-written first.
inline std::vector<std::filesystem::path> assetPaths() {
    return {KERBLINE_ASSET_DIR, KERBLINE_GEN_ASSET_DIR};
}

/// A fresh headless engine (physics, splines, render components, null audio)
/// with the game's vehicle and world components registered.
inline void startGameHeadless(std::vector<std::filesystem::path> searchPaths = assetPaths(),
                              bool quietLog = true) {
    eng::HeadlessSetup s;
    s.searchPaths = std::move(searchPaths);
    s.quietLog = quietLog;
    eng::startHeadless(s);
    registerVehicleComponents();
    registerWorldComponents();
}

inline void stopGameHeadless() { eng::stopHeadless(); }

}  // namespace game::test
