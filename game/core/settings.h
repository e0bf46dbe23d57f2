#pragma once
// Values the game takes from outside its code: the advertising game identifier,
// the privacy-policy address and whether adverts run at all. Each has a default;
// a small JSON file next to the preferences file can override them:
//   { "adGameId": "...", "privacyPolicyUrl": "https://...", "adsEnabled": true }
#include <string>

#include "engine/ads/ad_service.h"

namespace game {

class Settings {
public:
    static constexpr const char* kDefaultAdGameId = "kerbline-local";
    static constexpr const char* kDefaultPrivacyPolicyUrl = "https://kerbline.example/privacy";
    static constexpr const char* kFileName = "settings.json";

    /// Every value back to its default.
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
    /// Service settings that follow these values (ads on/off).
    static eng::ads::AdSettings AdServiceSettings();

    static std::string mAdGameId;
    static std::string mPrivacyPolicyUrl;
    static bool mAdsEnabled;
};

}  // namespace game
