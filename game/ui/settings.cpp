/*
 * Reads, checks and writes the settings file and holds most of its values in static members; the
 * key bindings live in CarInput. Load first puts every value back to its default and then lets
 * each acceptable entry replace one, so a refused entry needs no repair. LoadText does the same
 * for text already in memory. Loading changes no window or frame rate by itself: ApplyDisplay has
 * to be called afterwards. Save without a path depends on the file name Load remembered.
 */
#include "game/ui/settings.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "game/vehicles/car_input.h"

namespace game {

std::string Settings::mAdGameId = Settings::kDefaultAdGameId;
std::string Settings::mPrivacyPolicyUrl = Settings::kDefaultPrivacyPolicyUrl;
bool Settings::mAdsEnabled = true;
DisplaySettings Settings::mDisplay;
bool Settings::mHasWindowMode = false;
bool Settings::mHasResolution = false;
std::string Settings::mFile;

namespace {
// Only web addresses go to the browser, and nothing that could smuggle a second
// argument or a control character into the opener.
bool plausibleWebAddress(const std::string& s) {
    if (s.rfind("https://", 0) != 0 && s.rfind("http://", 0) != 0) return false;
    // Read as unsigned so that bytes from 0x80 up, as in UTF-8 text, cannot turn negative and be
    // caught by the test for 0x20 and below.
    for (unsigned char c : s)
        if (c <= 0x20 || c == 0x7f || c == '"' || c == '\'' || c == '\\' || c == '`') return false;
    return s.size() < 2048;
}
}  // namespace

// Leaves mFile alone, so LoadText, which calls this too, does not lose the file Save() writes to.
void Settings::Reset() {
    mAdGameId = kDefaultAdGameId;
    mPrivacyPolicyUrl = kDefaultPrivacyPolicyUrl;
    mAdsEnabled = true;
    mDisplay = DisplaySettings{};
    mHasWindowMode = mHasResolution = false;
    CarInput::resetBindings();
}

namespace {

void bad(const std::string& key, const std::string& what) {
    eng::Log::warning("[settings] " + key + " " + what + "; it is dropped and the default is used");
}

void readDisplay(const nlohmann::json& j) {
    DisplaySettings& d = Settings::mDisplay;
    if (auto it = j.find("fullscreen"); it != j.end()) {
        if (it->is_boolean()) {
            d.fullscreen = it->get<bool>();
            // Set only for a valid entry, so a refused one counts as absent from the file.
            Settings::mHasWindowMode = true;
        } else {
            bad("fullscreen", "is not true or false");
        }
    }
    if (auto it = j.find("resolution"); it != j.end()) {
        bool ok = it->is_array() && it->size() == 2 && (*it)[0].is_number_integer() &&
                  (*it)[1].is_number_integer();
        // The numbers are fetched only when ok, as get<int> on a text would throw. Width and
        // height stand or fall together: [1920, 300] leaves both at their defaults.
        int w = ok ? (*it)[0].get<int>() : 0, h = ok ? (*it)[1].get<int>() : 0;
        if (ok && w >= 640 && w <= 7680 && h >= 480 && h <= 4320) {
            d.width = w;
            d.height = h;
            Settings::mHasResolution = true;
        } else {
            bad("resolution", "is not [width, height] between 640x480 and 7680x4320");
        }
    }
    if (auto it = j.find("vsync"); it != j.end()) {
        if (it->is_boolean())
            d.vsync = it->get<bool>();
        else
            bad("vsync", "is not true or false");
    }
    if (auto it = j.find("frameCap"); it != j.end()) {
        // A value that is not an integer becomes -1 and fails both tests below; 60.0 is refused
        // this way.
        int v = it->is_number_integer() ? it->get<int>() : -1;
        if (v == 0 || (v >= 15 && v <= 1000))
            d.frameCap = v;
        else
            bad("frameCap", "is not 0 (no cap) or 15..1000");
    }
    if (auto it = j.find("renderScale"); it != j.end()) {
        float v = it->is_number() ? it->get<float>() : 0.0f;
        if (v >= 0.5f && v <= 1.0f)
            d.renderScale = v;
        else
            bad("renderScale", "is not a number from 0.5 to 1");
    }
}

void readKeys(const nlohmann::json& j) {
    auto it = j.find("keys");
    if (it == j.end()) return;
    if (!it->is_object()) {
        bad("keys", "is not an object");
        return;
    }
    for (int i = 0; i < CarInput::kActions; ++i) {
        auto a = static_cast<CarInput::Action>(i);
        auto k = it->find(CarInput::actionName(a));
        if (k == it->end()) continue;
        CarInput::Binding b;
        bool ok = k->is_array() && k->size() >= 1 && k->size() <= 2;
        for (size_t s = 0; ok && s < k->size(); ++s) {
            const auto& name = (*k)[s];
            // An empty name clears the slot and is told apart before the lookup, because None from
            // keyFromName means an unknown name. A list with one good and one unknown name changes
            // neither key, since setBinding waits for the whole list.
            if (!name.is_string())
                ok = false;
            else if (name.get<std::string>().empty())
                b.keys[s] = eng::Key::None;
            else if ((b.keys[s] = eng::Input::keyFromName(name.get<std::string>())) ==
                     eng::Key::None)
                ok = false;
        }
        if (ok)
            CarInput::setBinding(a, b);
        else
            bad(std::string("keys.") + CarInput::actionName(a),
                "is not a list of one or two key names");
    }
}

}  // namespace

bool Settings::Load(const std::string& file) {
    Reset();
    // Remembered even when the file does not exist, so that Save() can create it there.
    mFile = file;
    std::error_code ec;
    // With an error_code, exists does not throw; a path that cannot be examined counts as missing.
    if (file.empty() || !std::filesystem::exists(file, ec)) return true;
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        eng::Log::warning("[settings] cannot read " + file + "; the default settings are used");
        return false;
    }
    return LoadText(text.str(), file);
}

bool Settings::LoadText(const std::string& text, const std::string& file) {
    Reset();
    // With false as the last argument a syntax error gives a discarded value instead of an
    // exception. The text of an empty file fails here too and is reported as damaged.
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
            eng::Log::warning(
                "[settings] privacyPolicyUrl is not an http(s) address; the default is kept");
    }
    if (auto it = j.find("adsEnabled"); it != j.end()) {
        if (it->is_boolean())
            mAdsEnabled = it->get<bool>();
        else
            eng::Log::warning("[settings] adsEnabled is not true or false; the default is kept");
    }
    readDisplay(j);
    readKeys(j);
    return true;
}

bool Settings::Save(const std::string& file) {
    if (file.empty()) return false;
    nlohmann::json j = nlohmann::json::object();
    {
        // Keep what the file holds besides our keys (a damaged file is replaced).
        std::ifstream in(file, std::ios::binary);
        if (in) {
            std::stringstream text;
            text << in.rdbuf();
            nlohmann::json old = nlohmann::json::parse(text.str(), nullptr, false);
            // adGameId, privacyPolicyUrl and adsEnabled are not written below; they survive only
            // through this copy.
            if (!old.is_discarded() && old.is_object()) j = old;
        }
    }
    j["fullscreen"] = mDisplay.fullscreen;
    j["resolution"] = {mDisplay.width, mDisplay.height};
    j["vsync"] = mDisplay.vsync;
    j["frameCap"] = mDisplay.frameCap;
    j["renderScale"] = mDisplay.renderScale;
    nlohmann::json keys = nlohmann::json::object();
    for (int i = 0; i < CarInput::kActions; ++i) {
        auto a = static_cast<CarInput::Action>(i);
        nlohmann::json list = nlohmann::json::array();
        for (eng::Key k : CarInput::binding(a).keys)
            list.push_back(std::string(eng::Input::keyName(k)));
        keys[CarInput::actionName(a)] = list;
    }
    // Replaces the whole object, so other names under "keys" are not carried over.
    j["keys"] = keys;

    std::string tmp = file + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << j.dump(2) << "\n";
        // Flushed before the test, so that a failed write, as on a full disk, shows up while the
        // old file is still whole.
        out.flush();
        if (!out) {
            eng::Log::warning("[settings] cannot write " + tmp);
            return false;
        }
    }
    std::error_code ec;
    // The inner block has closed the stream by now, which matters on Windows, where an open file
    // usually cannot be renamed.
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        eng::Log::warning("[settings] cannot replace " + file + ": " + ec.message());
        std::filesystem::remove(tmp, ec);
        return false;
    }
    // The file now holds both entries, as after a Load that found them.
    mHasWindowMode = mHasResolution = true;
    return true;
}

bool Settings::Save() { return !mFile.empty() && Save(mFile); }

void Settings::ApplyDisplay() {
    // A cap of 0 goes to the clock as -1 and 60 as 60; the display port gets the 0 itself.
    eng::Time::setTargetFrameRate(mDisplay.frameCap > 0 ? mDisplay.frameCap : -1);
    DisplayPort::get().apply(mDisplay);
}

std::string Settings::PathNextTo(const std::string& prefsFile) {
    std::filesystem::path p(prefsFile);
    // "saves/prefs.json" gives "saves/settings.json"; a bare "prefs.json" has no parent folder and
    // gives "settings.json".
    return (p.parent_path() / kFileName).string();
}

bool Settings::LoadNextTo(const std::string& prefsFile) { return Load(PathNextTo(prefsFile)); }

eng::ads::AdSettings Settings::AdServiceSettings() {
    eng::ads::AdSettings s;
    s.enabled = mAdsEnabled;
    return s;
}

}  // namespace game
