// The options, main menu and credits screens on the real menu panels.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/model.h"
#include "engine/core/prefs.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/render/light.h"
#include "engine/render/render_settings.h"
#include "engine/ui/button.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_module.h"
#include "game/common/audio_port.h"
#include "game/common/utility.h"
#include "game/core/data_manager.h"
#include "game/ui/credits_state.h"
#include "game/ui/gui_manager.h"
#include "game/ui/main_menu_state.h"
#include "game/ui/options_menu_state.h"
#include "game/ui/settings.h"
#include "tests/game/options/menu_test_support.h"

namespace game::test {
namespace {

// Puts the real settings, main and about panels under one root object and registers their screens
// without starting the whole game. Preferences live in a temporary folder. DataManager, Settings,
// RenderSettings and the audio port are shared by the whole process, so SetUp and TearDown have to
// bring them back to a known state for each test.
class MenuScreensTest : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::Log::setQuiet(true);
        eng::Engine::shutdown();
        eng::Resources::clear();
        eng::Resources::setSearchPaths({KERBLINE_ASSET_DIR});
        eng::Engine::init();
        // Comes before the panels are instantiated, since they carry the sliders, toggles, buttons
        // and texts that the tests look up.
        eng::ui::registerComponents();
        // The render settings are global and the shadow tests write to them, so each test starts
        // from the default values.
        eng::RenderSettings::get() = eng::RenderSettings{};
        AudioPort::install(&audio);
        // The process id keeps test programs that run at the same time in separate folders;
        // remove_all then clears what an earlier process with the same id may have left.
        dir = std::filesystem::temp_directory_path() / ("kl_options_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        prefsFile = (dir / "prefs.json").string();
        eng::Prefs::reset();
        eng::Prefs::open(prefsFile);
        // The old instance goes only after the new, empty preferences are open, so the fresh one
        // starts with that file in place.
        DataManager::DestroyInstance();
        DataManager::GetInstance();

        menuUI = eng::SceneObject::create("_menuUI");
        for (const char* p : {"UI/SettingsPanel", "UI/MainPanel", "UI/AboutPanel"}) {
            auto m = eng::Resources::load<eng::Model>(p);
            ASSERT_TRUE(m) << p;
            eng::instantiate(*m, menuUI);
        }
        GuiManager& gui = GuiManager::GetInstance();
        gui.RegisterState(std::make_unique<OptionsMenuState>());
        gui.RegisterState(std::make_unique<MainMenuState>());
        gui.RegisterState(std::make_unique<CreditsState>());
        auto road = std::make_unique<RecordingState>(GuiState::ST_ROADSELECT);
        // Taken before the move, as GuiManager owns the screen from then on; the tests only look
        // at it through this pointer.
        roadState = road.get();
        gui.RegisterState(std::move(road));
        // Stands in for the browser: it notes the address and reports success. The lambda captures
        // nothing and reaches the list through a static function, so it does not depend on the
        // fixture object's lifetime.
        opened = [](const std::string& url) {
            openedUrls().push_back(url);
            return true;
        };
        OptionsMenuState::sOpenUrl = opened;
        openedUrls().clear();
    }
    void TearDown() override {
        // The screens are closed while the engine and the panel objects still exist; the engine is
        // shut down only afterwards.
        if (GuiManager::HasInstance()) GuiManager::GetInstance().Deinit();
        eng::Engine::shutdown();
        DataManager::DestroyInstance();
        // The installed port is a member of this fixture and is destroyed with it, so the global
        // pointer must not outlive the test.
        AudioPort::install(nullptr);
        eng::Prefs::reset();
        Settings::Reset();
        std::filesystem::remove_all(dir);
    }

    // The list lives as long as the process and carries over from test to test, which is why SetUp
    // empties it.
    static std::vector<std::string>& openedUrls() {
        static std::vector<std::string> v;
        return v;
    }
    eng::SceneObject* find(const std::string& name) const {
        return Utility::FindChild(menuUI, name);
    }
    // Searches below the settings panel only, because names repeat between panels: the about panel
    // has a BackButton too.
    eng::SceneObject* settingsPart(const std::string& name) const {
        return Utility::FindChild(find("SettingsPanel"), name);
    }
    // Gives null when the part is missing or has no such component. Most callers use the result
    // directly, so a renamed part in the panel model ends in a crash, not in a failed check.
    template <class T>
    T* part(const std::string& name) const {
        eng::SceneObject* o = settingsPart(name);
        return o ? o->getComponent<T>() : nullptr;
    }
    std::string label(const std::string& button) const {
        return Utility::FindChild(settingsPart(button), "Text")
            ->getComponent<eng::ui::Text>()
            ->text();
    }
    // Runs the button's listeners directly, without pointer input, so neither the layout nor a
    // frame is involved.
    void click(const std::string& button) const { part<eng::ui::Button>(button)->onClick.invoke(); }
    // The info names the screen that Back and Escape return to; without it they lead to the main
    // menu.
    void openFromRoadSelection() {
        auto info = std::make_shared<GuiStateChangeInfo>();
        info->nextState = GuiState::ST_ROADSELECT;
        GuiManager::GetInstance().LoadState(GuiState::ST_OPTIONSMENU, info);
    }

    AudioPort audio;
    std::filesystem::path dir;
    std::string prefsFile;
    eng::SceneObject* menuUI = nullptr;
    RecordingState* roadState = nullptr;
    std::function<bool(const std::string&)> opened;
};

// The audio port has to stay at 1.0 for both volumes. Had filling the sliders run their handlers,
// it would end at 0.7 and 0.2.
TEST_F(MenuScreensTest, OptionsShowTheStoredValuesWithoutRunningTheHandlers) {
    // Stored values run from 0 to 1 and the sliders show them times 100, so 0.3 appears as 30.
    DataManager::mSensivity = 0.3f;
    DataManager::mSoundVolume = 0.7f;
    DataManager::mMusicVolume = 0.2f;
    DataManager::mReversedCtrl = 1;
    DataManager::mController = 2;
    DataManager::mShadows = 0;
    openFromRoadSelection();

    EXPECT_TRUE(find("SettingsPanel")->activeSelf());
    EXPECT_FLOAT_EQ(part<eng::ui::Slider>("sensSlider")->value(), 30.0f);
    EXPECT_FLOAT_EQ(part<eng::ui::Slider>("soundSlider")->value(), 70.0f);
    EXPECT_FLOAT_EQ(part<eng::ui::Slider>("musicSlider")->value(), 20.0f);
    EXPECT_TRUE(part<eng::ui::Toggle>("leftToggle")->isOn());
    EXPECT_EQ(label("ControlButton"), "Wheel");
    EXPECT_EQ(label("ShadowButton"), "Disabled");
    EXPECT_FALSE(settingsPart("ResetButton")->activeSelf());
    // Filling the sliders touched neither the listener nor the music.
    EXPECT_FLOAT_EQ(audio.listenerVolume, 1.0f);
    EXPECT_FLOAT_EQ(audio.musicVolume, 1.0f);
}

TEST_F(MenuScreensTest, ControllerAndShadowButtonsCycleThroughTheirLabels) {
    struct Case {
        const char* button;
        // Points at the static option itself, so one loop can both set the start value and check
        // the result for either button.
        int* option;
        std::vector<std::string> labels;  // after each press, from 0
    };
    const Case cases[] = {
        {"ControlButton", &DataManager::mController, {"Tilt", "Wheel", "Buttons"}},
        {"ShadowButton", &DataManager::mShadows, {"Medium", "High", "Disabled"}},
    };
    for (const Case& c : cases) {
        *c.option = 0;
        // Opened after the option is set to 0, because the screen takes over the stored value when
        // it opens.
        openFromRoadSelection();
        for (size_t i = 0; i < c.labels.size(); ++i) {
            click(c.button);
            EXPECT_EQ(label(c.button), c.labels[i]) << c.button << " press " << i + 1;
            // Three presses from 0 give 1, 2 and 0, so the last label in each row belongs to the
            // value 0.
            EXPECT_EQ(*c.option, static_cast<int>((i + 1) % 3)) << c.button;
        }
        // Leaves the options so that the next case opens them anew.
        GuiManager::GetInstance().LoadState(GuiState::ST_ROADSELECT, nullptr);
    }
}

TEST_F(MenuScreensTest, VolumesApplyAtOnceAndEverythingIsStoredOnLeaving) {
    openFromRoadSelection();
    part<eng::ui::Slider>("musicSlider")->setValue(40.0f);
    part<eng::ui::Slider>("soundSlider")->setValue(65.0f);
    part<eng::ui::Slider>("sensSlider")->setValue(80.0f);
    part<eng::ui::Toggle>("leftToggle")->setIsOn(true);
    click("ControlButton");
    click("ShadowButton");

    EXPECT_FLOAT_EQ(DataManager::mMusicVolume, 0.4f);
    EXPECT_FLOAT_EQ(audio.musicVolume, 0.4f);
    EXPECT_FLOAT_EQ(DataManager::mSoundVolume, 0.65f);
    EXPECT_FLOAT_EQ(audio.listenerVolume, 0.65f);
    EXPECT_FLOAT_EQ(DataManager::mSensivity, 0.8f);
    EXPECT_EQ(DataManager::mReversedCtrl, 0);  // the toggle is read when leaving

    // Leaving does three things checked below: it reads the toggle, writes the preferences and
    // removes the screen's listeners. Listeners left behind would run twice after the next
    // opening.
    click("BackButton");
    EXPECT_EQ(GuiManager::GetInstance().GetCurrentState(), roadState);
    EXPECT_EQ(roadState->inits, 1);
    EXPECT_FALSE(find("SettingsPanel")->activeSelf());
    EXPECT_EQ(part<eng::ui::Button>("BackButton")->onClick.listenerCount(), 0u);
    EXPECT_EQ(part<eng::ui::Slider>("musicSlider")->onValueChanged.listenerCount(), 0u);

    // Read back from the file itself.
    eng::Prefs::reset();
    // The reset dropped the values held in memory, so what is read from here on was really written
    // to disk.
    ASSERT_TRUE(eng::Prefs::open(prefsFile));
    EXPECT_FLOAT_EQ(eng::Prefs::getFloat("volume_music"), 0.4f);
    EXPECT_FLOAT_EQ(eng::Prefs::getFloat("volume_sound"), 0.65f);
    EXPECT_FLOAT_EQ(eng::Prefs::getFloat("sensivity"), 0.8f);
    EXPECT_EQ(eng::Prefs::getInt("reversed_controller"), 1);
    // The fallback of -1 is no valid choice, so a key that was never written cannot pass for a
    // stored 0.
    EXPECT_EQ(eng::Prefs::getInt("user_controller", -1), (DataManager::mController));
    EXPECT_EQ(eng::Prefs::getInt("shadows", -1), DataManager::mShadows);
}

TEST_F(MenuScreensTest, EscapeReturnsLikeBackAndWithoutInfoTheMainMenuOpens) {
    openFromRoadSelection();
    GuiManager::GetInstance().GetCurrentState()->escPressed();
    EXPECT_EQ(GuiManager::GetInstance().GetCurrentState(), roadState);

    // Opened with no info this time, so Back has no screen to return to and falls back to the main
    // menu.
    GuiManager::GetInstance().LoadState(GuiState::ST_OPTIONSMENU, nullptr);
    click("BackButton");
    ASSERT_NE(GuiManager::GetInstance().GetCurrentState(), nullptr);
    EXPECT_EQ(GuiManager::GetInstance().GetCurrentState()->GetStateType(), GuiState::ST_MAINMENU);
    EXPECT_TRUE(find("MainPanel")->activeSelf());
    EXPECT_FALSE(find("SettingsPanel")->activeSelf());
}

TEST_F(MenuScreensTest, PolicyButtonOpensTheConfiguredAddress) {
    openFromRoadSelection();
    click("policyButton");
    ASSERT_EQ(openedUrls().size(), 1u);
    EXPECT_EQ(openedUrls()[0], Settings::kDefaultPrivacyPolicyUrl);
    EXPECT_EQ(GuiManager::GetInstance().GetCurrentState()->GetStateType(),
              GuiState::ST_OPTIONSMENU);
}

TEST_F(MenuScreensTest, ShadowOptionConfiguresTheLightAndTheGlobalShadows) {
    struct Case {
        int option;
        eng::ShadowType type;
        int cascades;
        float distance;
        eng::ShadowResolution resolution;
    };
    // Disabled keeps the cascades, distance and resolution from before.
    const Case cases[] = {
        {0, eng::ShadowType::None, 3, 33.0f, eng::ShadowResolution::Low},
        {1, eng::ShadowType::Hard, 0, 60.0f, eng::ShadowResolution::Medium},
        {2, eng::ShadowType::Soft, 2, 70.0f, eng::ShadowResolution::VeryHigh},
    };
    // The light has to exist before the settings are applied; without one they change nothing, as
    // the next test shows.
    auto* light = eng::SceneObject::create("Sun")->addComponent<eng::Light>();
    for (const Case& c : cases) {
        // Every case starts from the same values. Cascades 3, distance 33 and resolution Low match
        // none of the values that options 1 and 2 set, so it shows whether they were written or,
        // for option 0, left alone.
        light->shadows = eng::ShadowType::Soft;
        light->shadowResolution = eng::ShadowResolution::Low;
        eng::RenderSettings::get().shadowCascades = 3;
        eng::RenderSettings::get().shadowDistance = 33.0f;
        DataManager::mShadows = c.option;
        OptionsMenuState::setShadowSettings();
        EXPECT_EQ(light->shadows, c.type) << c.option;
        EXPECT_EQ(eng::RenderSettings::get().shadowCascades, c.cascades) << c.option;
        EXPECT_FLOAT_EQ(eng::RenderSettings::get().shadowDistance, c.distance) << c.option;
        EXPECT_EQ(light->shadowResolution, c.resolution) << c.option;
    }

    // Leaving the screen applies the choice made there.
    DataManager::mShadows = 2;
    openFromRoadSelection();
    // One press goes from 2 round to 0, yet the light stays Soft until Back applies the choice.
    click("ShadowButton");
    EXPECT_EQ(light->shadows, eng::ShadowType::Soft);
    click("BackButton");
    EXPECT_EQ(light->shadows, eng::ShadowType::None);
}

TEST_F(MenuScreensTest, WithoutADirectionalLightNothingChanges) {
    eng::RenderSettings::get().shadowCascades = 2;
    eng::RenderSettings::get().shadowDistance = 45.0f;
    // With a light, option 1 would set 0 cascades and a distance of 60, so the 2 and 45 above show
    // that nothing was applied.
    DataManager::mShadows = 1;
    OptionsMenuState::setShadowSettings();
    EXPECT_EQ(eng::RenderSettings::get().shadowCascades, 2);
    EXPECT_FLOAT_EQ(eng::RenderSettings::get().shadowDistance, 45.0f);
}

TEST_F(MenuScreensTest, CreditsBackLeadsToTheMainMenuWithOneListenerPerVisit) {
    GuiManager& gui = GuiManager::GetInstance();
    eng::SceneObject* about = find("AboutPanel");
    auto* back = Utility::FindChild(about, "BackButton")->getComponent<eng::ui::Button>();
    ASSERT_NE(back, nullptr);
    // Several visits are needed to see a leak: a listener that stayed would make the count 2 on
    // the second visit and 3 on the third.
    for (int visit = 0; visit < 3; ++visit) {
        gui.LoadState(GuiState::ST_CREDITS, nullptr);
        EXPECT_TRUE(about->activeSelf());
        EXPECT_EQ(back->onClick.listenerCount(), 1u) << visit;
        // The screen changes within this call, so the listener is removed while the button is
        // still invoking it.
        back->onClick.invoke();
        EXPECT_EQ(gui.GetCurrentState()->GetStateType(), GuiState::ST_MAINMENU);
        EXPECT_TRUE(find("MainPanel")->activeSelf());
        EXPECT_FALSE(about->activeSelf());
        EXPECT_EQ(back->onClick.listenerCount(), 0u);
    }
    auto* credits = Utility::FindChild(about, "CreditsText")->getComponent<eng::ui::Text>();
    EXPECT_NE(credits->text().find("Kerbline"), std::string::npos);
}

}  // namespace
}  // namespace game::test
