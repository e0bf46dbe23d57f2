/*
 * Each late update polls the GUI state and passes the car or road choice to show(), which swaps
 * the pair found in start(). show() also disables whatever other camera is main and collects it in
 * mSwitchedOff, the list onDisable() uses to restore them.
 */
#include "game/ui/showroom_view.h"

#include "engine/core/scene_object.h"
#include "engine/render/camera.h"
#include "game/ui/gui_manager.h"

namespace game {

void ShowroomView::start() {
    eng::SceneObject* car = eng::SceneObject::find("showCamera");
    eng::SceneObject* road = eng::SceneObject::find("showCamera2");
    mCarCamera = car ? car->getComponent<eng::Camera>() : nullptr;
    mRoadCamera = road ? road->getComponent<eng::Camera>() : nullptr;
    show(mRoad);
}

void ShowroomView::lateUpdate() {
    GuiState* s = GuiManager::HasInstance() ? GuiManager::GetInstance().GetCurrentState() : nullptr;
    if (s && s->GetStateType() == GuiState::ST_CARSELECT) show(false);
    if (s && s->GetStateType() == GuiState::ST_ROADSELECT) show(true);
}

void ShowroomView::show(bool road) {
    mRoad = road;
    eng::Camera* want = road ? mRoadCamera : mCarCamera;
    eng::Camera* other = road ? mCarCamera : mRoadCamera;
    // A missing wanted camera leaves the picture as it is, though mRoad already holds the new
    // choice.
    if (!want) return;
    // Done before the loop below, so the partner camera never lands in mSwitchedOff and is not
    // switched back on by onDisable().
    if (other) other->setEnabled(false);
    want->isMain = true;
    want->setEnabled(true);
    // Any earlier main camera (the one that survives scene loads) would win: switch it off for now.
    for (eng::Camera* c = eng::Camera::main(); c && c != want; c = eng::Camera::main()) {
        c->setEnabled(false);
        mSwitchedOff.push_back(c);
    }
}

void ShowroomView::onDisable() {
    for (eng::Camera* c : mSwitchedOff) c->setEnabled(true);
    mSwitchedOff.clear();
}

}  // namespace game
