/*
 * Holds the current-port pointer for each service and the recording defaults behind it. get()
 * forwards to whatever install() was last given. Because ports are not owned, an installed one has
 * to outlive its use or be replaced before it goes away.
 */
#include "game/common/audio_port.h"
#include "game/common/display_port.h"
#include "game/common/overlay_port.h"
#include "game/common/player_data.h"

namespace game {
namespace {
AudioPort gNullAudio;
AudioPort* gAudio = &gNullAudio;
OverlayPort gNullOverlay;
OverlayPort* gOverlay = &gNullOverlay;
}  // namespace

void AudioPort::setListenerPause(bool paused) { listenerPaused = paused; }
void AudioPort::setListenerVolume(float volume) { listenerVolume = volume; }
void AudioPort::setMusicIgnoreListener(bool ignore) { musicIgnoresListener = ignore; }
void AudioPort::setMusicVolume(float volume) { musicVolume = volume; }
std::string AudioPort::musicClipName() const { return musicClip; }
// Records only what follows the last slash, so "sound/music1" becomes "music1". It reports success
// without looking for the clip.
bool AudioPort::playMusic(const std::string& path) {
    auto slash = path.rfind('/');
    musicClip = slash == std::string::npos ? path : path.substr(slash + 1);
    ++musicPlays;
    return true;
}
void AudioPort::playUiSound(const std::string& path) { lastUiSound = path; }
AudioPort& AudioPort::get() { return *gAudio; }
void AudioPort::install(AudioPort* port) { gAudio = port ? port : &gNullAudio; }

float OverlayPort::screenWidth() const { return width; }
float OverlayPort::screenHeight() const { return height; }
void OverlayPort::setLabelStyle(const LabelStyle& s) { style = s; }
void OverlayPort::label(const eng::Rect& rect, const std::string& text) {
    lastRect = rect;
    lastText = text;
    ++labels;
}
OverlayPort& OverlayPort::get() { return *gOverlay; }
void OverlayPort::install(OverlayPort* port) { gOverlay = port ? port : &gNullOverlay; }

namespace {
DisplayPort gNullDisplay;
DisplayPort* gDisplay = &gNullDisplay;
}  // namespace

void DisplayPort::apply(const DisplaySettings& s) {
    applied = s;
    ++applyCount;
}
std::vector<DisplayMode> DisplayPort::modes() const {
    return {{1920, 1080}, {1280, 720}, {800, 600}};
}
DisplayPort& DisplayPort::get() { return *gDisplay; }
void DisplayPort::install(DisplayPort* port) { gDisplay = port ? port : &gNullDisplay; }

namespace {
// Constant-initialised, so a port installed by another file's static initialiser is not
// overwritten when this file's globals are set up.
PlayerData* gPlayerData = nullptr;
}  // namespace

PlayerData& PlayerData::get() {
    // Built on the first call, so get() can answer even while other globals are still being
    // constructed.
    static PlayerData null;
    return gPlayerData ? *gPlayerData : null;
}
void PlayerData::install(PlayerData* port) { gPlayerData = port; }

}  // namespace game
