/*
 * Polls the keyboard and gamepads once per Update and turns presses into calls on other managers.
 * Update reads the current level from LevelManager, then sends C to CameraManager and Escape to
 * the current GuiState; the reader keeps no input state of its own. GetCameraInput is a separate
 * path that hands its references straight to ReadCameraControls.
 */
#include "game/core/input_manager.h"

#include "engine/core/time.h"
#include "engine/input/input.h"
#include "game/cameras/camera_feed.h"
#include "game/cameras/camera_manager.h"
#include "game/core/level_manager.h"
#include "game/ui/gui_manager.h"

namespace game {

InputManager* InputManager::mInstance = nullptr;

namespace {
bool escapeDown() {
    using eng::Input;
    if (Input::getKeyDown(eng::Key::Escape)) return true;
    // A gamepad's Start and Back act as Escape (pause in a race, back in the menus).
    for (int pad = 0; pad < Input::gamepadCount(); ++pad)
        if (Input::gamepadButtonDown(eng::PadButton::Start, pad) ||
            Input::gamepadButtonDown(eng::PadButton::Back, pad))
            return true;
    return false;
}
}  // namespace

InputManager& InputManager::GetInstance() {
    if (!mInstance) mInstance = new InputManager();
    return *mInstance;
}

void InputManager::DestroyInstance() {
    delete mInstance;
    mInstance = nullptr;
}

InputManager::InputManager() {
    eng::Input::setMultiTouchEnabled(true);
    eng::Input::setGyroEnabled(true);
}

void InputManager::Update() {
    // Tests the pointer because GetInstance would build a LevelManager here.
    if (!LevelManager::mInstance) return;
    LevelManager& levels = LevelManager::GetInstance();
    // GetCurrentGameLevel is a dynamic cast, so C does nothing in the menu or during a load.
    if (levels.GetCurrentGameLevel() && eng::Input::getKeyDown(eng::Key::C))
        CameraManager::GetInstance().NextController();
    // No current level during a scene load: Escape then reaches no screen.
    if (levels.GetCurrentLevel() && escapeDown() && GuiManager::HasInstance()) {
        // With no current screen the press is dropped.
        if (GuiState* s = GuiManager::GetInstance().GetCurrentState()) s->escPressed();
    }
}

void InputManager::GetCameraInput(bool& up, bool& down, bool& left, bool& right, float& mx,
                                  float& my, float& mz, float& dmx, float& dmy, float& dmz) const {
    ReadCameraControls(up, down, left, right, mx, my, mz, dmx, dmy, dmz);
}

}  // namespace game
