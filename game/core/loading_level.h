#pragma once
// The start-up scene's level: waits 0.1 s, then asks for the menu.
#include <optional>

#include "engine/core/routine.h"
#include "game/core/level.h"

namespace game {

class LoadingLevel : public Level {
  public:
    LoadingLevel() : Level("LoadingLevel") {}
    /// Starts the wait on the root component.
    void Init(const LevelChangeInfo* info) override;

  private:
    static eng::Routine setLevelChangeInfo(std::optional<LevelChangeInfo> info);
};

}  // namespace game
