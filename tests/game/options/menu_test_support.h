#pragma once
// A screen that records what the game tells it, for the tests of this folder.
#include <vector>

#include "game/ui/gui_state.h"

namespace game::test {

class RecordingState : public GuiState {
  public:
    explicit RecordingState(StateType t) : GuiState(t) {}
    void Init(std::shared_ptr<GuiStateChangeInfo> info) override {
        GuiState::Init(std::move(info));
        ++inits;
    }
    void escPressed() override { ++escapes; }
    void AdShown(bool rewarded) override { shown.push_back(rewarded); }
    void AdFinished(bool rewarded) override { finished.push_back(rewarded); }

    int inits = 0;
    int escapes = 0;
    std::vector<bool> shown, finished;
};

}  // namespace game::test
