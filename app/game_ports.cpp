#include "app/game_ports.h"

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/draw2d.h"
#include "engine/ui/gui.h"
#include "game/common/audio_port.h"
#include "game/common/overlay_port.h"
#include "game/core/data_manager.h"
#include "game/core/game_manager.h"

namespace app {
namespace {

// The music plays on the sound source of the root object.
eng::AudioSource* musicSource() {
    game::GameManager* gm = game::GameManager::GetInstance();
    return gm ? gm->sceneObject().getComponent<eng::AudioSource>() : nullptr;
}

// Interface sounds play on the surviving main camera (a child of the root
// object), not on a camera a scene brings along without a sound source.
eng::AudioSource* uiSource() {
    game::GameManager* gm = game::GameManager::GetInstance();
    if (gm)
        for (eng::Transform* ch : gm->sceneObject().transform().children())
            if (ch->sceneObject().name() == "Main Camera")
                if (auto* s = ch->sceneObject().getComponent<eng::AudioSource>()) return s;
    eng::SceneObject* cam = eng::SceneObject::find("Main Camera");
    return cam ? cam->getComponent<eng::AudioSource>() : nullptr;
}

class EngineAudioPort : public game::AudioPort {
  public:
    void setListenerPause(bool paused) override { eng::AudioListener::setPause(paused); }
    void setListenerVolume(float volume) override { eng::AudioListener::setVolume(volume); }
    void setMusicIgnoreListener(bool ignore) override {
        if (auto* m = musicSource()) {
            m->ignoreListenerPause = ignore;
            m->ignoreListenerVolume = ignore;
        }
    }
    void setMusicVolume(float volume) override {
        if (auto* m = musicSource()) m->volume = volume;
    }
    std::string musicClipName() const override {
        auto* m = musicSource();
        return m && m->clip() ? m->clip()->name : std::string();
    }
    void playUiSound(const std::string& path) override {
        // Interface sounds play on the listener's object, flat, at the sound volume.
        // They carry that volume themselves rather than taking the listener's, and
        // ignore its pause: the pause panel's buttons click, and a button that
        // leaves the level is not cut off when the level mutes the listener.
        eng::AudioSource* src = uiSource();
        auto clip = eng::Resources::load<eng::AudioClip>(path);
        if (!src || !clip) return;
        src->ignoreListenerPause = true;
        src->ignoreListenerVolume = true;
        src->playOneShot(clip, game::DataManager::mSoundVolume);
    }
    bool playMusic(const std::string& path) override {
        auto* m = musicSource();
        auto clip = eng::Resources::load<eng::AudioClip>(path);
        if (!m || !clip) return false;
        m->setClip(clip);
        m->play();
        return true;
    }
};

class EngineOverlayPort : public game::OverlayPort {
  public:
    float screenWidth() const override { return eng::Draw2D::screenSize().x; }
    float screenHeight() const override { return eng::Draw2D::screenSize().y; }
    void setLabelStyle(const LabelStyle& s) override {
        auto& label = eng::Gui::skin().label;
        label.alignment =
            s.middleCenter ? eng::ui::TextAnchor::MiddleCenter : eng::ui::TextAnchor::UpperLeft;
        label.fontSize = s.fontSize;
        label.textColor = s.textColor;
    }
    void label(const eng::Rect& r, const std::string& text) override { eng::Gui::label(r, text); }
};

EngineAudioPort gAudio;
EngineOverlayPort gOverlay;
}  // namespace

void installGamePorts() {
    game::AudioPort::install(&gAudio);
    game::OverlayPort::install(&gOverlay);
}

void shutdownGamePorts() {
    game::AudioPort::install(nullptr);
    game::OverlayPort::install(nullptr);
}

}  // namespace app
