#include "game/core/level_manager.h"

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene_manager.h"
#include "game/core/game_level.h"
#include "game/core/loading_level.h"
#include "game/core/menu_level.h"
#include "game/ui/game_port.h"
#include "game/ui/gui_manager.h"

namespace game {

namespace {
// The level as the layers below reach it: the race for the road, cameras and
// HUD, level requests and the level content for the screens.
class LevelRequests final : public LevelPort {
  public:
    void SetLevelChangeInfo(const LevelChangeInfo& info) override {
        LevelManager::GetInstance().SetLevelChangeInfo(info);
    }
    eng::SceneObject* GetCurrentLevelContent() const override {
        if (!LevelManager::mInstance) return nullptr;
        Level* level = LevelManager::GetInstance().GetCurrentLevel();
        return level ? level->GetLevelContent() : nullptr;
    }
};
LevelRequests gLevelRequests;
[[maybe_unused]] const bool gLevelPortsInstalled = [] {
    LevelPort::install(&gLevelRequests);
    RaceRun::setCurrentSource([]() -> RaceRun* {
        return LevelManager::mInstance ? LevelManager::mInstance->GetCurrentGameLevel() : nullptr;
    });
    return true;
}();
}  // namespace

LevelManager* LevelManager::mInstance = nullptr;

LevelManager& LevelManager::GetInstance() {
    if (!mInstance) mInstance = new LevelManager();
    return *mInstance;
}

void LevelManager::DestroyInstance() {
    delete mInstance;
    mInstance = nullptr;
}

void LevelManager::Init() { LoadLevelState(); }

void LevelManager::Deinit() {
    mLevelChangeInfo.reset();
    UnloadCurrentLevel();
}

void LevelManager::Update() {
    if (mLevel) mLevel->Update();
}

void LevelManager::FixedUpdate() {
    if (mLevel) mLevel->FixedUpdate();
}

void LevelManager::LateUpdate() { CheckLevelChangeInfo(); }

void LevelManager::SetLevelChangeInfo(const LevelChangeInfo& levelinfo) {
    mLevelChangeInfo = std::make_unique<LevelChangeInfo>(levelinfo);
}

void LevelManager::CheckLevelChangeInfo() {
    if (mLoading || !mLevelChangeInfo) return;
    // A missing scene would leave the game with no level and a load that never ends:
    // refuse it while the current level still stands.
    if (!eng::Resources::findFile("scenes/" + mLevelChangeInfo->levelName, {".json"})) {
        eng::Log::error("[game] no scene named \"" + mLevelChangeInfo->levelName +
                        "\"; level change dropped");
        mLevelChangeInfo.reset();
        return;
    }
    UnloadCurrentLevel();
    eng::SceneManager::loadScene(mLevelChangeInfo->levelName);
    mLoading = true;  // the request stays pending: the race level reads it
}

void LevelManager::LoadLevelState() {
    const std::string name = eng::SceneManager::activeScene();
    // Taken out first so that a request posted from a level's Init survives.
    std::unique_ptr<LevelChangeInfo> info = std::move(mLevelChangeInfo);
    mLevelChangeInfo.reset();
    mLoading = false;
    if (name == "LoadingLevel") {
        mLevel = std::make_unique<LoadingLevel>();
        mLevel->Init(nullptr);
    } else if (name == "MenuLevel") {
        mLevel = std::make_unique<MenuLevel>();
        mLevel->Init(nullptr);
    } else if (name.find("GameLevel") != std::string::npos) {
        mLevel = std::make_unique<GameLevel>(name);
        mLevel->Init(info.get());
    }
}

void LevelManager::UnloadCurrentLevel() {
    if (mLevel) {
        mLevel->Deinit();
        mLevel.reset();
        if (GuiManager::HasInstance()) GuiManager::GetInstance().UnloadCurrentState();
    }
    eng::Resources::unloadUnused();
}

GameLevel* LevelManager::GetCurrentGameLevel() const {
    return dynamic_cast<GameLevel*>(mLevel.get());
}
MenuLevel* LevelManager::GetCurrentMenuLevel() const {
    return dynamic_cast<MenuLevel*>(mLevel.get());
}
std::string LevelManager::GetCurrentLevelName() const {
    return mLevel ? mLevel->GetName() : std::string();
}

}  // namespace game
