#pragma once
// Values the game takes from outside its code, kept in a small JSON file next
// to the preferences file (apart from the described option keys there):
//   { "adGameId": "...", "privacyPolicyUrl": "https://...", "adsEnabled": true,
//     "fullscreen": false, "resolution": [1280, 720], "vsync": true,
//     "frameCap": 60, "renderScale": 1.0,
//     "keys": { "throttle": ["Up", "W"], "brake": ["Down", "S"],
//               "left": ["Left", "A"], "right": ["Right", "D"] } }
// Each value has a default; a bad value drops only that key, with one log line.
#include <string>

#include "engine/ads/ad_service.h"
#include "game/common/display_port.h"

namespace game {

class Settings {
  public:
    static constexpr const char* kDefaultAdGameId = "kerbline-local";
    static constexpr const char* kDefaultPrivacyPolicyUrl = "https://kerbline.example/privacy";
    static constexpr const char* kFileName = "settings.json";
    /// Frame caps the settings screen offers (0: no cap).
    static constexpr int kFrameCaps[] = {30, 60, 120, 144, 0};
    /// Render scales the settings screen offers.
    static constexpr float kRenderScales[] = {1.0f, 0.75f, 0.5f};

    /// Every value back to its default (the driving keys too).
    static void Reset();
    /// Defaults, then the values of `file`. A missing file is silent; a damaged
    /// file or a bad value logs one "[settings]" line and keeps the defaults.
    /// False when the file exists but could not be used as a whole.
    static bool Load(const std::string& file);
    /// Load() of a file's text; `file` names it in log lines.
    static bool LoadText(const std::string& text, const std::string& file);
    /// Load() of settings.json in the folder of `prefsFile` (the working folder when it has none).
    static bool LoadNextTo(const std::string& prefsFile);
    /// The path LoadNextTo reads.
    static std::string PathNextTo(const std::string& prefsFile);
    /// Writes the display settings and key bindings into `file`, keeping every
    /// other key it holds; atomic (a temporary file renamed over it).
    static bool Save(const std::string& file);
    /// Save() to the file Load() last read (nothing when none was loaded).
    static bool Save();
    /// Hands the display settings to the display port and the frame cap to the clock.
    static void ApplyDisplay();
    /// Service settings that follow these values (ads on/off).
    static eng::ads::AdSettings AdServiceSettings();

    static std::string mAdGameId;
    static std::string mPrivacyPolicyUrl;
    static bool mAdsEnabled;
    static DisplaySettings mDisplay;
    /// Which display keys the file held (the command line may override the others).
    static bool mHasWindowMode, mHasResolution;
    static std::string mFile;
};

}  // namespace game
