#include "game/core/menu_level.h"

#include <algorithm>

#include "engine/core/random.h"
#include "engine/render/render_settings.h"
#include "game/cameras/camera_manager.h"
#include "game/common/audio_port.h"
#include "game/core/data_manager.h"
#include "game/core/game_manager.h"
#include "game/ui/gui_manager.h"

namespace game {
namespace {
constexpr float kShowroomShadowDistance = 20.0f;  // metres
}  // namespace

void MenuLevel::Init(const LevelChangeInfo* /*info*/) {
    GuiManager& gui = GuiManager::GetInstance();
    gui.LoadState(GuiState::ST_CARSELECT, nullptr);
    CameraManager::GetInstance().SetController(CameraController::CT_MENU);
    gui.ResetMenuSelections();

    AudioPort& audio = AudioPort::get();
    audio.setListenerVolume(DataManager::mSoundVolume);
    audio.setMusicIgnoreListener(true);
    audio.setMusicVolume(DataManager::mMusicVolume);
    int n = eng::Random::range(0, 2);
    std::string path = "Music/music" + std::to_string(n);
    if (audio.musicClipName() != path.substr(6)) audio.playMusic(path);

    gui.ApplyShadowSettings();
    // The showroom camera stays within a few metres of the turntable: a short
    // shadow range keeps the other cars out of the shadow map and gives the
    // car on show finer shadow texels.
    eng::RenderSettings& rs = eng::RenderSettings::get();
    rs.shadowDistance = std::min(rs.shadowDistance, kShowroomShadowDistance);
    gui.SetScreenAlpha(1.0f);
    gui.SetScreenFade(false, 2.0f);

    if (GameManager* gm = GameManager::GetInstance()) {
        if (GameManager::RunCount++ > 0) gm->ShowAd("video");
        gm->ShowBanner("menu1", true);
    } else {
        ++GameManager::RunCount;
    }
}

void MenuLevel::Deinit() {
    Level::Deinit();
    AudioPort::get().setListenerVolume(0.0f);
    if (GameManager* gm = GameManager::GetInstance()) gm->ShowBanner("menu1", false);
}

}  // namespace game
