#pragma once
// Synthetic input for the script harness and tests. Injected events go through
// the same queue as SDL ones and take effect in the next input phase.
#include <string_view>

#include "engine/core/math.h"
#include "engine/input/input.h"

namespace eng::input {

/// Screen size used to flip y when no SDL window exists (default 1280x720).
void setScreenSize(int w, int h);

/// Key down/up by SDL key name; false (and a log line) for an unknown name.
bool injectKeyDown(std::string_view name);
bool injectKeyUp(std::string_view name);
void injectKey(Key k, bool down);
/// Mouse moved to a position in pixels, bottom-left origin (the first move is not movement).
void injectMouseMove(Vec2 pos);
void injectMouseButton(MouseButton b, bool down);
/// Wheel steps (positive away from the user).
void injectMouseWheel(float steps);
/// Touch events; positions in pixels, bottom-left origin.
void injectTouchBegin(int fingerId, Vec2 pos);
void injectTouchMove(int fingerId, Vec2 pos);
void injectTouchEnd(int fingerId, Vec2 pos);
void injectTouchCancel(int fingerId);
/// Acceleration in g (as if from a sensor).
void injectAcceleration(Vec3 g);

/// Forgets every held key, button, touch and pending event (tests, scene restarts).
void reset();

}  // namespace eng::input
