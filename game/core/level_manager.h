#pragma once
// Owns the current level and carries out level changes after the frame's
// updates: Idle (level, no request) -> Requested (request pending) -> Loading
// (no level, scene load running) -> Idle.
#include <memory>
#include <string>

#include "game/common/level_change_info.h"
#include "game/core/level.h"

namespace game {

class GameLevel;
class MenuLevel;

class LevelManager {
  public:
    /// Built on first use.
    static LevelManager& GetInstance();
    /// Drops the singleton without unloading (tests).
    static void DestroyInstance();

    /// Builds the level of the scene loaded at start-up.
    void Init();
    /// Drops the pending request, then unloads the current level.
    void Deinit();
    void Update();
    void FixedUpdate();
    /// Carries out a pending change; runs after all per-frame work.
    void LateUpdate();
    /// Posts a request, replacing any pending one.
    void SetLevelChangeInfo(const LevelChangeInfo& levelinfo);
    void CheckLevelChangeInfo();
    /// Builds the level of the scene that has just finished loading.
    void LoadLevelState();
    void UnloadCurrentLevel();

    Level* GetCurrentLevel() const { return mLevel.get(); }
    GameLevel* GetCurrentGameLevel() const;
    MenuLevel* GetCurrentMenuLevel() const;
    std::string GetCurrentLevelName() const;
    const LevelChangeInfo* GetPendingLevelChangeInfo() const { return mLevelChangeInfo.get(); }
    bool IsLoading() const { return mLoading; }

    static LevelManager* mInstance;

  private:
    LevelManager() = default;
    std::unique_ptr<Level> mLevel;
    std::unique_ptr<LevelChangeInfo> mLevelChangeInfo;
    bool mLoading = false;
};

}  // namespace game
