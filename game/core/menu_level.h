#pragma once
// The menu scene's level: opens the car selection, places the menu camera,
// starts a menu track and the menu adverts.
#include "game/core/level.h"

namespace game {

class MenuLevel : public Level {
  public:
    MenuLevel() : Level("MenuLevel") {}
    void Init(const LevelChangeInfo* info) override;
    void Deinit() override;
};

}  // namespace game
