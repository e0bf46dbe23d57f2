/*
 * Fills three static values from a JSON file laid over built-in defaults. LoadNextTo builds the
 * path, Load reads the file, and LoadText parses it and overwrites just the values that pass their
 * check. Both loaders reset first, so nothing from an earlier load survives. AdServiceSettings
 * copies the current flag, so call it after loading.
 */
#include "game/core/settings.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"

namespace game {

std::string Settings::mAdGameId = Settings::kDefaultAdGameId;
std::string Settings::mPrivacyPolicyUrl = Settings::kDefaultPrivacyPolicyUrl;
bool Settings::mAdsEnabled = true;

namespace {
// Only web addresses go to the browser, and nothing that could smuggle a second
// argument or a control character into the opener.
bool plausibleWebAddress(const std::string& s) {
    if (s.rfind("https://", 0) != 0 && s.rfind("http://", 0) != 0) return false;
    // As unsigned char, bytes above 0x7f stay positive, so UTF-8 text is not mistaken for control
    // characters.
    for (unsigned char c : s)
        if (c <= 0x20 || c == 0x7f || c == '"' || c == '\'' || c == '\\' || c == '`') return false;
    return s.size() < 2048;
}
}  // namespace

void Settings::Reset() {
    mAdGameId = kDefaultAdGameId;
    mPrivacyPolicyUrl = kDefaultPrivacyPolicyUrl;
    mAdsEnabled = true;
}

bool Settings::Load(const std::string& file) {
    Reset();
    std::error_code ec;
    // With an error code, exists returns false instead of throwing, so a path that cannot be
    // examined counts as missing.
    if (file.empty() || !std::filesystem::exists(file, ec)) return true;
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // A file that did not open fails here; an empty one gets through and is refused by LoadText as
    // damaged.
    if (!in) {
        eng::Log::warning("[settings] cannot read " + file + "; the default settings are used");
        return false;
    }
    return LoadText(text.str(), file);
}

bool Settings::LoadText(const std::string& text, const std::string& file) {
    Reset();
    // The last argument turns exceptions off: broken text comes back as a discarded value.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        eng::Log::warning("[settings] " + file + " is damaged; the default settings are used");
        return false;
    }

    // Each value is checked on its own: one bad entry does not void the others.
    if (auto it = j.find("adGameId"); it != j.end()) {
        if (it->is_string() && !it->get<std::string>().empty())
            mAdGameId = it->get<std::string>();
        else
            eng::Log::warning("[settings] adGameId is not a non-empty text; the default is kept");
    }
    if (auto it = j.find("privacyPolicyUrl"); it != j.end()) {
        if (it->is_string() && plausibleWebAddress(it->get<std::string>()))
            mPrivacyPolicyUrl = it->get<std::string>();
        else
            eng::Log::warning("[settings] privacyPolicyUrl is not an http(s) address; the default is kept");
    }
    if (auto it = j.find("adsEnabled"); it != j.end()) {
        if (it->is_boolean())
            mAdsEnabled = it->get<bool>();
        else
            eng::Log::warning("[settings] adsEnabled is not true or false; the default is kept");
    }
    // Still true after refused entries, which were only logged.
    return true;
}

std::string Settings::PathNextTo(const std::string& prefsFile) {
    std::filesystem::path p(prefsFile);
    // A bare "prefs.json" has an empty parent path, which gives plain "settings.json".
    return (p.parent_path() / kFileName).string();
}

bool Settings::LoadNextTo(const std::string& prefsFile) { return Load(PathNextTo(prefsFile)); }

eng::ads::AdSettings Settings::AdServiceSettings() {
    eng::ads::AdSettings s;
    s.enabled = mAdsEnabled;
    return s;
}

}  // namespace game
