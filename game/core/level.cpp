/*
 * Ties a scene's content object to a level, from the lookup at construction to its destruction in
 * Deinit.
 */
#include "game/core/level.h"

#include "engine/core/scene_object.h"

namespace game {

Level::Level(std::string name) : mName(std::move(name)) {
    mLevelContent = eng::SceneObject::find(mName + "Content");
}

void Level::Init(const LevelChangeInfo* /*info*/) {}

void Level::Deinit() {
    if (mLevelContent) eng::SceneObject::destroy(mLevelContent);
    // Cleared so that a repeated Deinit destroys nothing.
    mLevelContent = nullptr;
}

}  // namespace game
