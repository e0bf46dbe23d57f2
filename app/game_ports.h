#pragma once
// Connects the game core's sound and overlay ports to the engine's audio and
// immediate-mode GUI. The game's tests run against the recording null ports.
namespace app {

void installGamePorts();
void shutdownGamePorts();

}  // namespace app
