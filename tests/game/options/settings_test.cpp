// Settings: defaults, a file next to the preferences that overrides them, and
// damaged or unsafe values that leave the defaults in place.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "game/core/settings.h"

namespace {
using game::Settings;

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Log::setQuiet(true);
        eng::Log::clearKept();
        dir = std::filesystem::temp_directory_path() / ("kl_settings_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        prefs = (dir / "prefs.json").string();
    }
    void TearDown() override {
        Settings::Reset();
        std::filesystem::remove_all(dir);
    }
    void write(const std::string& text) { std::ofstream(dir / "settings.json") << text; }

    std::filesystem::path dir;
    std::string prefs;
};

TEST_F(SettingsTest, DefaultsHoldWithoutAFile) {
    Settings::mAdsEnabled = false;  // left over from an earlier load
    EXPECT_TRUE(Settings::LoadNextTo(prefs));
    EXPECT_EQ(Settings::mAdGameId, "kerbline-local");
    EXPECT_EQ(Settings::mPrivacyPolicyUrl, "https://kerbline.example/privacy");
    EXPECT_TRUE(Settings::mAdsEnabled);
    EXPECT_TRUE(Settings::AdServiceSettings().enabled);
    EXPECT_TRUE(eng::Log::lastLines().empty());
}

TEST_F(SettingsTest, FileNextToThePreferencesOverridesEachValue) {
    write(R"({ "adGameId": "4711", "privacyPolicyUrl": "https://example.org/p", "adsEnabled": false })");
    EXPECT_EQ(Settings::PathNextTo(prefs), (dir / "settings.json").string());
    EXPECT_TRUE(Settings::LoadNextTo(prefs));
    EXPECT_EQ(Settings::mAdGameId, "4711");
    EXPECT_EQ(Settings::mPrivacyPolicyUrl, "https://example.org/p");
    EXPECT_FALSE(Settings::mAdsEnabled);
    EXPECT_FALSE(Settings::AdServiceSettings().enabled);
}

TEST_F(SettingsTest, DamagedFileLogsOneLineAndKeepsTheDefaults) {
    write(R"({ "adGameId": "4711", )");
    EXPECT_FALSE(Settings::LoadNextTo(prefs));
    EXPECT_EQ(Settings::mAdGameId, "kerbline-local");
    EXPECT_TRUE(Settings::mAdsEnabled);
    EXPECT_EQ(eng::Log::count("[settings]"), 1);
    EXPECT_EQ(eng::Log::lastLines().size(), 1u);
}

TEST_F(SettingsTest, BadValuesAreRefusedOneByOne) {
    // Only web addresses reach the browser; the good value next to them still counts.
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "https://a.example/x y", "https://a.example/\"x"}) {
        eng::Log::clearKept();
        write(std::string(R"({ "adGameId": "99", "adsEnabled": "yes", "privacyPolicyUrl": )") +
              nlohmann::json(url).dump() + " }");
        EXPECT_TRUE(Settings::LoadNextTo(prefs)) << url;
        EXPECT_EQ(Settings::mPrivacyPolicyUrl, "https://kerbline.example/privacy") << url;
        EXPECT_EQ(Settings::mAdGameId, "99") << url;
        EXPECT_TRUE(Settings::mAdsEnabled) << url;
        EXPECT_EQ(eng::Log::count("[settings]"), 2) << url;
    }
}

}  // namespace
