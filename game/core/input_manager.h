#pragma once
// The keyboard and mouse reader: Escape (and a gamepad's Start or Back) goes to
// the current screen, C switches the race camera, and one call reads the
// camera controls. Touch, tilt and the on-screen controls are read by the
// in-game screen itself; this reader only switches those inputs on.
namespace game {

class InputManager {
  public:
    /// Built on first use: turns on multi-touch and the gyroscope.
    static InputManager& GetInstance();
    static bool HasInstance() { return mInstance != nullptr; }
    /// Drops the singleton (tests).
    static void DestroyInstance();

    /// Every rendered frame, paused or not.
    void Update();
    /// A hook that does nothing.
    void UpdateAlways() {}
    /// Arrow keys held; mouse position (pixels); mz from Page Up / Page Down
    /// (4 x frame time, Page Up first); mouse and wheel movement of this frame.
    void GetCameraInput(bool& up, bool& down, bool& left, bool& right, float& mx, float& my,
                        float& mz, float& dmx, float& dmy, float& dmz) const;

    static InputManager* mInstance;

  private:
    InputManager();
};

}  // namespace game
