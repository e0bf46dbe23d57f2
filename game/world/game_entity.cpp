/*
 * Ties an entity to its scene object: bindModel() caches object and transform once, and deinit()
 * destroys the object and clears both.
 */
#include "game/world/game_entity.h"

#include "engine/core/scene_object.h"

namespace game {

void GameEntity::awake() { bindModel(); }

void GameEntity::bindModel() {
    if (mModel) return;
    mModel = &sceneObject();
    mTrans = &mModel->transform();
}

void GameEntity::init(const eng::Vec3& position) {
    bindModel();
    mTrans->setPosition(position);
}

void GameEntity::deinit() {
    if (mModel) eng::SceneObject::destroy(mModel);
    mModel = nullptr;
    mTrans = nullptr;
}

eng::Vec3 GameEntity::getPosition() const {
    // Before binding and after deinit() mTrans is null, so the component's own transform answers.
    return mTrans ? mTrans->position() : transform().position();
}
eng::Quat GameEntity::getRotation() const {
    return mTrans ? mTrans->rotation() : transform().rotation();
}

}  // namespace game
