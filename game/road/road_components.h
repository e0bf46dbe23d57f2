#pragma once
// Entry point of game/road: registers its component types and connects the
// player's car to the road (checkpoint marker, origin shifter, sky dome).
namespace game {

/// Registers "PathGenerator", "RoadCollision", "LimitCollision", "StartRoadLeave",
/// "OriginFixer", "PosKeeperBlob", "PosKeeperDome" and "RoadMesh", and installs the
/// player car's road hooks once. Safe to call more than once.
void registerRoadComponents();

}  // namespace game
