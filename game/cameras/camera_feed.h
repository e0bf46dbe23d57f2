#pragma once
// What the camera controllers read from the rest of the game: the car they
// follow and the camera controls. One narrow seam, so the controllers can be
// driven by a scripted car and scripted controls in tests and tools.
#include "engine/core/math.h"

namespace game {

/// Placement of the followed car and whether it faces against the road.
struct CameraTarget {
    eng::Vec3 position{0.0f};
    eng::Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool inversed = false;
};

/// One reading of the camera controls.
struct CameraInput {
    bool up = false, down = false, left = false, right = false;  ///< arrow keys held
    float mx = 0.0f, my = 0.0f;                                  ///< mouse position, pixels
    float mz = 0.0f;               ///< Page Up / Page Down, 4 x frame time
    float dmx = 0.0f, dmy = 0.0f;  ///< "Mouse X" / "Mouse Y" movement this frame
    float dmz = 0.0f;              ///< "Mouse ScrollWheel" this frame
    bool button1 = false;          ///< secondary mouse button held (orbit drag)
};

/// Arrow keys held; mouse position (pixels); mz from Page Up / Page Down
/// (4 x frame time, Page Up first); mouse and wheel movement of this frame.
void ReadCameraControls(bool& up, bool& down, bool& left, bool& right, float& mx, float& my,
                        float& mz, float& dmx, float& dmy, float& dmz);

/// The game's own feed: the race's player car and the camera controls.
class CameraFeed {
  public:
    virtual ~CameraFeed() = default;
    /// The car to follow; false when there is none (no race, or no car yet).
    virtual bool GetTarget(CameraTarget& out);
    /// The controls of this frame.
    virtual void GetCameraInput(CameraInput& out);
};

}  // namespace game
