#pragma once
// What the screens ask of the layers above them, as narrow interfaces that
// core registers: the root game manager (pause, frame clock ticks, curves,
// advertising) and the level manager (level requests, the level's content).
#include <string>

#include "game/common/level_change_info.h"

namespace eng {
class SceneObject;
}

namespace game {

class CurveSource;

/// The root component as the screens see it; GameManager is the one.
class GamePort {
  public:
    virtual ~GamePort() = default;
    virtual bool IsPaused() const = 0;
    /// Pause flag, time scale (0 or 1) and the audio listener's pause.
    virtual void _SetPaused(bool pause) = 0;
    /// Real time of the frame.
    virtual float GetTick() const = 0;
    virtual bool GetTick10() const = 0;
    virtual bool GetTick4() const = 0;
    virtual bool GetTick1() const = 0;
    virtual CurveSource* GetCurveSource() const = 0;
    virtual void ShowRewardedAd(const std::string& id) = 0;

    /// The live root component, or null (before it is created and after quit).
    static GamePort* get() { return sSource ? sSource() : nullptr; }
    /// Registered by the game manager.
    static void setSource(GamePort* (*source)()) { sSource = source; }

  private:
    static GamePort* (*sSource)();
};

/// Level changes as the screens ask for them.
class LevelPort {
  public:
    virtual ~LevelPort() = default;
    /// Posts a request, replacing any pending one.
    virtual void SetLevelChangeInfo(const LevelChangeInfo& info) = 0;
    /// The content object of the current level, or null (no level, or during a load).
    virtual eng::SceneObject* GetCurrentLevelContent() const = 0;

    /// The registered port, or null when no level manager is built into the program.
    static LevelPort* get() { return sPort; }
    static void install(LevelPort* port) { sPort = port; }

  private:
    static LevelPort* sPort;
};

}  // namespace game
