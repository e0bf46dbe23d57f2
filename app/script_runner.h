#pragma once
// Drives the game from a text script (--script FILE), one command per line,
// '#' starts a comment. Used by the scenario tests and for automation:
//   wait S                 let S seconds pass (real frame time; --dt per frame headless)
//   wait-scene NAME [S]    until scene NAME is loaded (fails after S s, default 30)
//   click NAME             click the active, interactable button on object NAME
//   press NAME / release NAME   pointer down / up on the UI object NAME
//   tap NAME               a finger taps the middle of the UI object NAME (a touch screen's touch)
//   key K / keydown K / keyup K  key by SDL name (Escape, C, Up, Left ...)
//   expect-scene NAME, expect-text NAME TEXT, expect-active NAME, expect-inactive NAME
//   wait-active NAME [S]   until object NAME is active (fails after S s, default 30)
//   wait-text NAME TEXT    until the label on NAME shows TEXT (fails after 600 s)
//   expect-interactable NAME, expect-not-interactable NAME   (a button on NAME)
//   print NAME             writes "text NAME: <label text>" to standard output
//   screenshot FILE, autopilot on|off, quit
// A failure prints "script line N: ..." and the game exits with status 3.
// A script that ends without quit leaves the game running.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.h"

namespace app {

/// What the runner needs from the rest of the game; unset hooks make their commands fail.
struct ScriptHooks {
    /// Clicks the button on the named object; false with a reason when it cannot.
    std::function<bool(const std::string& name, std::string& why)> click;
    /// Pointer down (or up) on the named UI object.
    std::function<bool(const std::string& name, bool down, std::string& why)> press;
    /// A touch-screen tap on the named UI object.
    std::function<bool(const std::string& name, std::string& why)> tap;
    /// Key down (or up) by name; false when the name is unknown.
    std::function<bool(const std::string& key, bool down)> key;
    /// Whether the button on the named object can be clicked (nullopt: no button there).
    std::function<std::optional<bool>(const std::string& name)> interactable;
    /// The text shown by the label on the named object, if it has one.
    std::function<std::optional<std::string>(const std::string& name)> text;
    std::function<bool(const std::string& file)> screenshot;
    std::function<bool(bool on)> autopilot;
    /// Current scene name and whether a load is in progress (defaults: SceneManager).
    std::function<std::string()> sceneName;
};

struct ScriptCommand {
    int line = 0;
    std::string verb;
    std::vector<std::string> args;  // split on spaces
    std::string rest;               // everything after the first argument (expect-text)
};

class ScriptRunner : public eng::EngineSystem {
  public:
    /// Parses a script; on a syntax error returns false with "script line N: ..." in error.
    bool load(const std::string& text, std::string& error);
    bool loadFile(const std::string& path, std::string& error);
    void setHooks(ScriptHooks h) { mHooks = std::move(h); }
    /// Where print output goes (standard output by default).
    void setOutput(std::function<void(const std::string&)> out) { mOut = std::move(out); }

    void pollInput() override;

    bool finished() const { return mNext >= mCommands.size() && !mWaiting; }
    bool failed() const { return mFailed; }
    const std::string& failure() const { return mFailure; }
    bool quitRequested() const { return mQuit; }

  private:
    bool step();  // runs commands until one waits; false when stopped
    void fail(const ScriptCommand& c, const std::string& what);
    bool isActive(const std::string& name) const;

    std::vector<ScriptCommand> mCommands;
    size_t mNext = 0;
    bool mWaiting = false;
    double mWaitUntil = 0.0;
    double mDeadline = 0.0;
    std::vector<std::string> mKeysToRelease;
    ScriptHooks mHooks;
    std::function<void(const std::string&)> mOut;
    bool mFailed = false;
    bool mQuit = false;
    std::string mFailure;
};

}  // namespace app
