// The two sound categories through the engine's own audio (null backend):
// every effect, interface clicks included, follows the sound volume, and the
// music alone follows the music volume. Clicks are heard while paused too.
#include "app/game_ports.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_module.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "game/ui/options_menu_state.h"
#include "tests/game/ui/menu_test_support.h"

namespace game::test {
namespace {

class SoundCategoriesTest : public MenuFixture {
  protected:
    void SetUp() override {
        MenuFixture::SetUp();
        eng::audio::install(true);
        app::installGamePorts();
        openMenu();
        eng::Engine::runFrame(0.02f);
    }
    void TearDown() override {
        app::shutdownGamePorts();
        MenuFixture::TearDown();
        eng::audio::shutdown();
    }
    static eng::AudioSource* musicSource() {
        return GameManager::GetInstance()->sceneObject().getComponent<eng::AudioSource>();
    }
    static eng::AudioSource* uiSource() {
        eng::SceneObject* cam = eng::SceneObject::find("Main Camera");
        return cam ? cam->getComponent<eng::AudioSource>() : nullptr;
    }
    // The interface sound that is playing (one at a time in these tests).
    static int lastClickVoice() {
        eng::AudioSource* s = uiSource();
        if (!s || !s->runtime()) return -1;
        int v = -1;
        for (int id : s->runtime()->oneShots)
            if (id >= 0) v = id;
        return v;
    }
    // Sets both volumes as the options sliders do.
    static void setVolumes(float music, float sound) {
        OptionsMenuState options;
        options.onMusicSlider(music * 100.0f);
        options.onSoundSlider(sound * 100.0f);
    }
};

TEST_F(SoundCategoriesTest, ClicksFollowTheSoundVolumeAndTheMusicItsOwn) {
    ASSERT_NE(uiSource(), nullptr);
    ASSERT_NE(musicSource(), nullptr);
    ASSERT_TRUE(musicSource()->isPlaying());
    struct Case {
        float music, sound;
    };
    for (Case c : {Case{0.0f, 0.75f}, Case{0.5f, 0.0f}, Case{0.4f, 0.6f}, Case{1.0f, 1.0f}}) {
        SCOPED_TRACE(testing::Message() << "music " << c.music << " sound " << c.sound);
        setVolumes(c.music, c.sound);
        for (int i = 0; i < 50; ++i) eng::Engine::runFrame(0.02f);  // the last click is over
        ASSERT_TRUE(click("nextButton") || click("prevButton"));
        eng::Engine::runFrame(0.02f);
        int v = lastClickVoice();
        ASSERT_GE(v, 0);
        EXPECT_EQ(eng::audio::voiceStatus(v), eng::audio::VoiceStatus::Playing);
        EXPECT_NEAR(eng::audio::voiceParams(v).gain, uiSource()->volume * c.sound, 1e-4f);
        int m = eng::audio::sourceVoice(*musicSource());
        ASSERT_GE(m, 0);
        EXPECT_NEAR(eng::audio::voiceParams(m).gain, c.music, 1e-4f);
    }
}

TEST_F(SoundCategoriesTest, ClicksAreHeardWhilePausedAtTheSoundVolume) {
    setVolumes(0.0f, 0.75f);
    GameManager::GetInstance()->_SetPaused(true);
    ASSERT_TRUE(click("nextButton"));
    eng::Engine::runFrame(0.02f);
    int v = lastClickVoice();
    ASSERT_GE(v, 0);
    EXPECT_EQ(eng::audio::voiceStatus(v), eng::audio::VoiceStatus::Playing);
    EXPECT_NEAR(eng::audio::voiceParams(v).gain, uiSource()->volume * 0.75f, 1e-4f);
    GameManager::GetInstance()->_SetPaused(false);
}

}  // namespace
}  // namespace game::test
