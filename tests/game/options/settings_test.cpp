// Settings: defaults, a file next to the preferences that overrides them, and
// damaged or unsafe values that leave the defaults in place.
#include "game/ui/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input_inject.h"
#include "engine/input/input_module.h"
#include "game/common/display_port.h"
#include "game/ui/display_settings_panel.h"
#include "game/vehicles/car_input.h"

namespace {
using game::Settings;

// Works on a settings.json in a temporary folder of its own. The preferences file is never created
// here; its path only tells Settings which folder to look in. Settings are static, so TearDown
// resets them for the next test.
class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::Log::setQuiet(true);
        // Tests count the kept log lines, so lines from earlier tests must be gone first.
        eng::Log::clearKept();
        dir =
            std::filesystem::temp_directory_path() / ("kl_settings_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        prefs = (dir / "prefs.json").string();
    }
    void TearDown() override {
        Settings::Reset();
        std::filesystem::remove_all(dir);
    }
    // Replaces the whole file on each call. The temporary stream closes at the end of the
    // statement, so the text is on disk before a test loads it.
    void write(const std::string& text) { std::ofstream(dir / "settings.json") << text; }

    std::filesystem::path dir;
    std::string prefs;
};

TEST_F(SettingsTest, DefaultsHoldWithoutAFile) {
    // Loading has to begin from the defaults and not from the present values, or this false would
    // remain.
    Settings::mAdsEnabled = false;  // left over from an earlier load
    EXPECT_TRUE(Settings::LoadNextTo(prefs));
    EXPECT_EQ(Settings::mAdGameId, "kerbline-local");
    EXPECT_EQ(Settings::mPrivacyPolicyUrl, "https://kerbline.example/privacy");
    EXPECT_TRUE(Settings::mAdsEnabled);
    EXPECT_TRUE(Settings::AdServiceSettings().enabled);
    // A missing file is a normal case: loading returns true and logs nothing.
    EXPECT_TRUE(eng::Log::lastLines().empty());
}

TEST_F(SettingsTest, FileNextToThePreferencesOverridesEachValue) {
    write(
        R"({ "adGameId": "4711", "privacyPolicyUrl": "https://example.org/p", "adsEnabled": false })");
    EXPECT_EQ(Settings::PathNextTo(prefs), (dir / "settings.json").string());
    EXPECT_TRUE(Settings::LoadNextTo(prefs));
    EXPECT_EQ(Settings::mAdGameId, "4711");
    EXPECT_EQ(Settings::mPrivacyPolicyUrl, "https://example.org/p");
    EXPECT_FALSE(Settings::mAdsEnabled);
    EXPECT_FALSE(Settings::AdServiceSettings().enabled);
}

TEST_F(SettingsTest, DamagedFileLogsOneLineAndKeepsTheDefaults) {
    // The text breaks off after a complete pair. Even that pair is not taken over, so the id stays
    // at its default.
    write(R"({ "adGameId": "4711", )");
    EXPECT_FALSE(Settings::LoadNextTo(prefs));
    EXPECT_EQ(Settings::mAdGameId, "kerbline-local");
    EXPECT_TRUE(Settings::mAdsEnabled);
    EXPECT_EQ(eng::Log::count("[settings]"), 1);
    EXPECT_EQ(eng::Log::lastLines().size(), 1u);
}

TEST_F(SettingsTest, BadValuesAreRefusedOneByOne) {
    // Only web addresses reach the browser; the good value next to them still counts.
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "https://a.example/x y",
                            "https://a.example/\"x"}) {
        eng::Log::clearKept();
        // dump() quotes and escapes the address, so the file stays valid JSON even with a
        // quotation mark in it, and only the value can be refused.
        write(std::string(R"({ "adGameId": "99", "adsEnabled": "yes", "privacyPolicyUrl": )") +
              nlohmann::json(url).dump() + " }");
        EXPECT_TRUE(Settings::LoadNextTo(prefs)) << url;
        EXPECT_EQ(Settings::mPrivacyPolicyUrl, "https://kerbline.example/privacy") << url;
        EXPECT_EQ(Settings::mAdGameId, "99") << url;
        EXPECT_TRUE(Settings::mAdsEnabled) << url;
        // Two lines, one for the address and one for adsEnabled, which is a string here and not a
        // boolean.
        EXPECT_EQ(eng::Log::count("[settings]"), 2) << url;
    }
}

TEST_F(SettingsTest, DisplayAndKeysRoundTripAndKeepTheOtherKeys) {
    using game::CarInput;
    // The second key means nothing to Settings; it is there to show that Save keeps what it does
    // not know.
    write(R"({ "adGameId": "4711", "somethingElse": 3 })");
    ASSERT_TRUE(Settings::LoadNextTo(prefs));
    EXPECT_EQ(Settings::mDisplay,
              game::DisplaySettings{});  // defaults: window, vsync, 60 fps, full scale
    EXPECT_FALSE(Settings::mHasResolution);
    // Full screen, no vsync, a cap of 144 and a scale of 0.75 all differ from the defaults, so a
    // field that was not stored would show after loading.
    game::DisplaySettings d{true, 1920, 1080, false, 144, 0.75f};
    Settings::mDisplay = d;
    // The second argument is the key's slot. Only slot 1 of the throttle and slot 0 of left
    // change, so Up and A must still be there after loading.
    CarInput::setKey(CarInput::Action::Throttle, 1, eng::Key::I);
    CarInput::setKey(CarInput::Action::Left, 0,
                     eng::Key::W);  // W leaves the throttle: one key, one action
    ASSERT_TRUE(Settings::Save());

    // Forgets the values in memory, so the comparisons below can only succeed through the file.
    Settings::Reset();
    ASSERT_TRUE(Settings::LoadNextTo(prefs));
    EXPECT_EQ(Settings::mDisplay, d);
    EXPECT_TRUE(Settings::mHasWindowMode && Settings::mHasResolution);
    EXPECT_EQ(Settings::mAdGameId, "4711");
    EXPECT_EQ(CarInput::binding(CarInput::Action::Throttle).keys,
              (std::array<eng::Key, 2>{eng::Key::Up, eng::Key::I}));
    EXPECT_EQ(CarInput::binding(CarInput::Action::Left).keys,
              (std::array<eng::Key, 2>{eng::Key::W, eng::Key::A}));
    EXPECT_TRUE(eng::Log::lastLines().empty());
    std::ifstream in(dir / "settings.json");
    nlohmann::json j = nlohmann::json::parse(in);
    EXPECT_EQ(j.value("somethingElse", 0), 3);
    // Saving must not leave its temporary file behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "settings.json.tmp"));

    // Applying hands every value to the display port and the cap to the clock.
    game::DisplayPort& port = game::DisplayPort::get();
    // The port is shared by the whole process, so applications are counted from here and not from
    // zero.
    int before = port.applyCount;
    Settings::ApplyDisplay();
    EXPECT_EQ(port.applyCount, before + 1);
    EXPECT_EQ(port.applied, d);
    EXPECT_EQ(eng::Time::targetFrameRate(), 144);
    // In the settings 0 stands for no cap, while the clock expresses the same with -1.
    Settings::mDisplay.frameCap = 0;
    Settings::ApplyDisplay();
    EXPECT_EQ(eng::Time::targetFrameRate(), -1);  // no cap

    CarInput::resetBindings();
    EXPECT_EQ(CarInput::binding(CarInput::Action::Left).keys,
              (std::array<eng::Key, 2>{eng::Key::Left, eng::Key::A}));
}

TEST_F(SettingsTest, ABadDisplayOrKeyValueDropsOnlyThatKey) {
    using game::CarInput;
    // Pairs one damaged entry with the text that its single log line has to contain.
    struct Case {
        const char* json;
        const char* key;
    };
    const Case cases[] = {
        {R"("fullscreen": "yes")", "fullscreen"},
        {R"("resolution": [100, 100])", "resolution"},
        {R"("resolution": "1280x720")", "resolution"},
        {R"("vsync": 1)", "vsync"},
        {R"("frameCap": 5)", "frameCap"},
        {R"("renderScale": 2.0)", "renderScale"},
        {R"("keys": { "brake": ["NoSuchKey"] })", "keys.brake"},
        {R"("keys": [1, 2])", "keys"},
    };
    for (const Case& c : cases) {
        eng::Log::clearKept();
        // Every good value beside the bad one is kept.
        write(
            std::string(
                R"({ "vsync": false, "frameCap": 30, "renderScale": 0.5, "resolution": [800, 600],)"
                R"( "keys": { "right": ["L", ""] }, )") +
            c.json + " }");
        // The damaged entry comes last in the file, so where it repeats a key it replaces the good
        // value before it. That setting then falls back to its default while loading still
        // succeeds.
        ASSERT_TRUE(Settings::LoadNextTo(prefs)) << c.json;
        EXPECT_EQ(eng::Log::count("[settings]"), 1) << c.json;
        EXPECT_EQ(eng::Log::count(c.key), 1) << c.json;
        const game::DisplaySettings& d = Settings::mDisplay;
        EXPECT_FALSE(d.fullscreen) << c.json;
        const std::string key = c.key;
        if (key != "vsync") {
            EXPECT_FALSE(d.vsync) << c.json;
        }
        if (key != "frameCap") {
            EXPECT_EQ(d.frameCap, 30) << c.json;
        }
        if (key != "renderScale") {
            EXPECT_FLOAT_EQ(d.renderScale, 0.5f) << c.json;
        }
        // A refused resolution gives the default width of 1280; in the other cases the 800 from
        // the file counts.
        EXPECT_EQ(d.width, key == "resolution" ? 1280 : 800) << c.json;
        // Both cases whose key begins with "keys" replace the whole object, and the good binding
        // for right goes with it, so it is checked only in the others.
        if (key.rfind("keys", 0) != 0) {
            EXPECT_EQ(CarInput::binding(CarInput::Action::Right).keys[0], eng::Key::L) << c.json;
        }
        // No case gives the brake a valid key, so its default has to hold throughout.
        EXPECT_EQ(CarInput::binding(CarInput::Action::Brake).keys[0], eng::Key::Down) << c.json;
    }
}

TEST_F(SettingsTest, TheDisplayPanelCyclesAppliesAndStoresAtOnceAndRebindsKeys) {
    using game::CarInput;
    // The fixture runs without an engine. Capturing a key needs frames and the input module, so
    // this test starts both and shuts them down at its end.
    eng::Engine::init();
    eng::input::install();
    ASSERT_TRUE(Settings::LoadNextTo(prefs));
    game::DisplaySettingsPanel panel;  // no layout: the logic alone
    game::DisplayPort& port = game::DisplayPort::get();
    int applied = port.applyCount;
    std::vector<int> caps;
    // Five steps are one full round: from the default 60 through 120, 144, no cap and 30 back to
    // 60.
    for (int i = 0; i < 5; ++i) {
        panel.nextFrameCap();
        caps.push_back(Settings::mDisplay.frameCap);
    }
    EXPECT_EQ(caps, (std::vector<int>{120, 144, 0, 30, 60}));
    EXPECT_EQ(port.applyCount, applied + 5);
    panel.nextRenderScale();
    panel.toggleFullscreen();
    // From the default of 1280x720 one step leads to 800x600.
    panel.nextResolution();  // the null port's modes: 1920x1080, 1280x720, 800x600
    EXPECT_FLOAT_EQ(Settings::mDisplay.renderScale, 0.75f);
    EXPECT_TRUE(port.applied.fullscreen);
    EXPECT_EQ(port.applied.width, 800);
    {
        // Nothing here has called Save, so the values in the file show that each panel action
        // stores itself.
        std::ifstream in(dir / "settings.json");
        nlohmann::json j = nlohmann::json::parse(in);
        EXPECT_EQ(j["resolution"], nlohmann::json({800, 600}));
        EXPECT_EQ(j["fullscreen"], true);
    }

    // A key button waits for the next key; the press that chose it does not count.
    panel.captureKey(CarInput::Action::Brake, 1);
    eng::input::injectKeyDown("K");
    // This update, with no frame run since captureKey, must leave the capture open; K is taken by
    // the update after the next frame.
    panel.update();
    EXPECT_TRUE(panel.capturing());
    eng::Engine::runFrame(0.02f);
    panel.update();
    EXPECT_FALSE(panel.capturing());
    EXPECT_EQ(CarInput::binding(CarInput::Action::Brake).keys[1], eng::Key::K);
    eng::input::injectKeyUp("K");
    panel.captureKey(CarInput::Action::Brake, 0);
    // The result tells whether a capture was open, so the second call returns false. The binding
    // in slot 0 stays as it was.
    EXPECT_TRUE(panel.cancelCapture());
    EXPECT_FALSE(panel.cancelCapture());
    EXPECT_EQ(CarInput::binding(CarInput::Action::Brake).keys[0], eng::Key::Down);
    // Loads again from the file to show that the captured key was stored without a separate save.
    Settings::Reset();
    ASSERT_TRUE(Settings::LoadNextTo(prefs));
    EXPECT_EQ(CarInput::binding(CarInput::Action::Brake).keys[1],
              eng::Key::K);  // kept for the next start
    panel.resetKeys();
    EXPECT_EQ(CarInput::binding(CarInput::Action::Brake).keys[1], eng::Key::S);
    eng::input::shutdown();
    eng::Engine::shutdown();
}

}  // namespace
