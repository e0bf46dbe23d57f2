#pragma once
// Base of every screen: binds its panel in Init, lets go of it in Deinit.
#include <memory>
#include <string>

#include "game/common/level_change_info.h"

namespace game {

struct GuiStateChangeInfo;

class GuiState {
  public:
    enum StateType : int32_t {
        ST_MAINMENU = 0,
        ST_OPTIONSMENU = 1,
        ST_CARSELECT = 2,
        ST_ROADSELECT = 3,
        ST_INGAME = 4,
        ST_CREDITS = 5,
        ST_COUNT = 6,
    };

    explicit GuiState(StateType type) : mType(type) {}
    virtual ~GuiState() = default;

    /// Stores `info`; subclasses call this first.
    virtual void Init(std::shared_ptr<GuiStateChangeInfo> info);
    /// Clears the change info.
    virtual void Deinit();
    /// Every rendered frame, also while paused.
    virtual void Update() {}
    /// Overlay pass.
    virtual void GuiUpdate() {}
    /// Application pause while this in-game screen is current.
    virtual void SetPaused(bool /*pause*/) {}
    virtual void escPressed() {}
    virtual void AdShown(bool /*rewarded*/) {}
    virtual void AdFinished(bool /*rewarded*/) {}

    StateType GetStateType() const { return mType; }
    const std::shared_ptr<GuiStateChangeInfo>& GetChangeInfo() const { return mInfo; }
    void SetChangeInfo(std::shared_ptr<GuiStateChangeInfo> info) { mInfo = std::move(info); }

  protected:
    StateType mType;
    std::shared_ptr<GuiStateChangeInfo> mInfo;
};

/// Optional request that accompanies a screen change.
struct GuiStateChangeInfo {
    /// The screen the opened one returns to.
    GuiState::StateType nextState = GuiState::ST_COUNT;
    std::shared_ptr<LevelChangeInfo> levelInfo;
    std::string message;
};

}  // namespace game
