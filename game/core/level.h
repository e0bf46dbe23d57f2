#pragma once
// The object that belongs to a loaded scene: built when the scene has loaded,
// torn down before the next one loads.
#include <string>

#include "game/common/level_change_info.h"

namespace eng {
class SceneObject;
}

namespace game {

class Level {
  public:
    /// Finds the content object named `name` + "Content" (nullptr when the scene has none).
    explicit Level(std::string name);
    virtual ~Level() = default;
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

    /// `info` may be null.
    virtual void Init(const LevelChangeInfo* info);
    /// Destroys the content object.
    virtual void Deinit();
    /// Every rendered frame while not paused.
    virtual void Update() {}
    /// Every physics step.
    virtual void FixedUpdate() {}

    const std::string& GetName() const { return mName; }
    eng::SceneObject* GetLevelContent() const { return mLevelContent; }

  protected:
    std::string mName;
    eng::SceneObject* mLevelContent = nullptr;
};

}  // namespace game
