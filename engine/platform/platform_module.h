#pragma once
// Entry points of engine/platform for the application.
namespace eng::platform {

/// SDL start-up (events, timers; video only when `window`). Returns false when
/// SDL cannot start.
bool install(bool window);
void shutdown();

}  // namespace eng::platform
