/*
 * Turns a text script into a list of commands and plays it against the running game, frame by
 * frame. load checks verbs and arguments up front, so step can convert the stored numbers without
 * a catch of its own. On each frame pollInput lets go of the keys struck on the frame before, then
 * step runs commands in order until one has to wait, the script stops or the list ends. mNext
 * marks the current command, and mWaiting tells the first visit to a wait from the later ones. A
 * failure and quit both set mQuit, after which pollInput does nothing more.
 */
#include "app/script_runner.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"

namespace app {
namespace {
// load accepts just these verbs, and step picks its branch by comparing the same strings. step has
// no final else, so a verb added here without a branch there would pass as a command that does
// nothing. Its argument count needs a check in load as well.
const std::set<std::string> kVerbs = {"wait",
                                      "wait-scene",
                                      "click",
                                      "press",
                                      "release",
                                      "key",
                                      "keydown",
                                      "keyup",
                                      "expect-scene",
                                      "expect-text",
                                      "expect-active",
                                      "expect-inactive",
                                      "wait-active",
                                      "print",
                                      "screenshot",
                                      "quit",
                                      "autopilot",
                                      "wait-text",
                                      "expect-interactable",
                                      "expect-not-interactable",
                                      "tap"};

// '\r' counts as a blank because getline strips only '\n': an empty line of a CRLF file would
// otherwise arrive as "\r" and not be skipped.
std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

bool number(const std::string& s, double& out) {
    // The whole string has to be a number: for "2s" used is 1 and the size 2, so it is refused.
    // stod also reads "inf" and "nan", which isfinite turns down, and it throws on plain text or a
    // value out of range. out may have been written even when the result is false.
    try {
        size_t used = 0;
        out = std::stod(s, &used);
        return used == s.size() && std::isfinite(out) && out >= 0.0;
    } catch (...) {
        return false;
    }
}

double now() { return eng::Time::realtimeSinceStartup(); }
}  // namespace

bool ScriptRunner::load(const std::string& text, std::string& error) {
    mCommands.clear();
    mNext = 0;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        // Counted before blank and comment lines are skipped, so messages give the line number an
        // editor shows.
        ++lineNo;
        // '#' starts a comment, except inside expect-text's text.
        std::string line = trim(raw);
        if (line.empty() || line[0] == '#') continue;
        ScriptCommand c;
        c.line = lineNo;
        std::istringstream words(line);
        words >> c.verb;
        if (c.verb != "expect-text" && c.verb != "wait-text") {
            // Only a hash after a space ends the command: "wait 2 # pause" is cut to "wait 2",
            // while "click Item#3" stays whole. The words are then read again from the shortened
            // line.
            auto hash = line.find(" #");
            if (hash != std::string::npos) line = trim(line.substr(0, hash));
            words = std::istringstream(line);
            words >> c.verb;
        }
        std::string w;
        while (words >> w) c.args.push_back(w);
        if (!c.args.empty()) {
            // The text of expect-text is taken as written, trailing blanks included.
            std::string src = raw;
            if (!src.empty() && src.back() == '\r') src.pop_back();
            auto verbAt = src.find(c.verb);
            // The search starts behind the verb because the name may also occur inside it: in
            // "expect-text text Go" a search from the start would stop at the end of the verb.
            auto pos = src.find(c.args[0], verbAt + c.verb.size());
            c.rest = pos == std::string::npos ? "" : src.substr(pos + c.args[0].size());
            // One space is the separator and any more belong to the text, so "Score" followed by
            // two spaces and "12" leaves " 12".
            if (!c.rest.empty() && c.rest[0] == ' ') c.rest.erase(0, 1);
        }
        auto bad = [&](const std::string& why) {
            error = "script line " + std::to_string(lineNo) + ": " + why;
            return false;
        };
        if (!kVerbs.count(c.verb)) return bad("unknown command '" + c.verb + "'");
        size_t n = c.args.size();
        double d;
        // The count is tested first, so args[0] is read only when it exists. The same order guards
        // args[1] below.
        if (c.verb == "wait" && (n != 1 || !number(c.args[0], d))) return bad("wait needs seconds");
        if ((c.verb == "wait-scene" || c.verb == "wait-active") &&
            (n < 1 || n > 2 || (n == 2 && !number(c.args[1], d))))
            return bad(c.verb + " needs a name and optional seconds");
        if ((c.verb == "click" || c.verb == "press" || c.verb == "release" || c.verb == "key" ||
             c.verb == "tap" || c.verb == "keydown" || c.verb == "keyup" ||
             c.verb == "expect-scene" || c.verb == "expect-active" || c.verb == "expect-inactive" ||
             c.verb == "print" || c.verb == "screenshot" || c.verb == "expect-interactable" ||
             c.verb == "expect-not-interactable") &&
            n != 1)
            return bad(c.verb + " needs one argument");
        // A name alone is accepted; rest is then empty and matches a label whose text is empty.
        if ((c.verb == "expect-text" || c.verb == "wait-text") && n < 1)
            return bad(c.verb + " needs a name and a text");
        if (c.verb == "autopilot" && (n != 1 || (c.args[0] != "on" && c.args[0] != "off")))
            return bad("autopilot needs on or off");
        if (c.verb == "quit" && n != 0) return bad("quit takes no argument");
        mCommands.push_back(std::move(c));
    }
    return true;
}

bool ScriptRunner::loadFile(const std::string& path, std::string& error) {
    // A folder opens as a stream on Linux and reads as empty: a script that never ends.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = "cannot read script " + path +
                (std::filesystem::exists(path, ec) ? ": not a file" : ": no such file");
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    // in fails here when the file could not be opened. An empty file sets the fail bit on ss, not
    // on in, so it loads as a script without commands.
    if (!in || in.bad()) {
        error = "cannot read script " + path;
        return false;
    }
    return load(ss.str(), error);
}

void ScriptRunner::fail(const ScriptCommand& c, const std::string& what) {
    // mNext stays on the failed command, so finished() remains false while failed() and
    // quitRequested() turn true.
    mFailed = true;
    mQuit = true;
    mFailure = "script line " + std::to_string(c.line) + ": " + what;
    std::fprintf(stderr, "%s\n", mFailure.c_str());
    eng::Log::error(mFailure);
    eng::Engine::requestQuit();
}

bool ScriptRunner::isActive(const std::string& name) const {
    return eng::SceneObject::find(name) != nullptr;
}

void ScriptRunner::pollInput() {
    if (mFailed || mQuit) return;
    // Keys go up before step runs, so two "key Up" lines in a row give down, up, down rather than
    // a second down on a held key.
    for (auto& k : mKeysToRelease)
        if (mHooks.key) mHooks.key(k, false);
    mKeysToRelease.clear();
    step();
}

// Commands that need no wait run one after another within the same frame: a click and the
// expect-active after it see no frame in between. A wait returns true without moving mNext, so the
// next frame comes back to the same command.
bool ScriptRunner::step() {
    auto scene = [&] {
        return mHooks.sceneName ? mHooks.sceneName() : eng::SceneManager::activeScene();
    };
    while (mNext < mCommands.size()) {
        const ScriptCommand& c = mCommands[mNext];
        const std::string a0 = c.args.empty() ? "" : c.args[0];
        std::string why;
        if (c.verb == "wait") {
            // The end time is fixed on the first visit only; setting it on every poll would push
            // it ahead of the clock for ever.
            if (!mWaiting) {
                mWaiting = true;
                mWaitUntil = now() + std::stod(a0);
            }
            // With a wait until 10.5, a clock at 10.49995 already counts as there, which saves a
            // surplus frame. "wait 0" passes at once, without giving up the frame.
            if (now() + 1e-4 < mWaitUntil) return true;  // the clock is a float sum of frame times
            mWaiting = false;
        } else if (c.verb == "wait-scene" || c.verb == "wait-active") {
            if (!mWaiting) {
                mWaiting = true;
                mDeadline = now() + (c.args.size() > 1 ? std::stod(c.args[1]) : 30.0);
            }
            // The scene's name may come from a hook, but the loading state is always asked of
            // SceneManager.
            bool ok = c.verb == "wait-scene" ? (scene() == a0 && !eng::SceneManager::isLoading())
                                             : isActive(a0);
            if (!ok) {
                // Tested after the condition, so a scene or object that turns up on the very frame
                // of the deadline still passes.
                if (now() >= mDeadline) {
                    mWaiting = false;
                    fail(c, c.verb == "wait-scene" ? "expected scene " + a0 + ", found " + scene()
                                                   : "expected " + a0 + " to become active");
                    return false;
                }
                return true;
            }
            mWaiting = false;
        } else if (c.verb == "click") {
            if (!mHooks.click || !mHooks.click(a0, why)) {
                fail(c, "cannot click " + a0 + (why.empty() ? "" : ": " + why));
                return false;
            }
        } else if (c.verb == "tap") {
            if (!mHooks.tap || !mHooks.tap(a0, why)) {
                fail(c, "cannot tap " + a0 + (why.empty() ? "" : ": " + why));
                return false;
            }
        } else if (c.verb == "press" || c.verb == "release") {
            if (!mHooks.press || !mHooks.press(a0, c.verb == "press", why)) {
                fail(c, "cannot " + c.verb + " " + a0 + (why.empty() ? "" : ": " + why));
                return false;
            }
        } else if (c.verb == "key" || c.verb == "keydown" || c.verb == "keyup") {
            if (!mHooks.key || !mHooks.key(a0, c.verb != "keyup")) {
                fail(c, "unknown key " + a0);
                return false;
            }
            if (c.verb == "key") {
                mKeysToRelease.push_back(a0);
                // Step past the command before returning, or the next frame would press the key
                // again.
                ++mNext;
                return true;  // released next frame, so it is held for one frame
            }
        } else if (c.verb == "expect-scene") {
            if (scene() != a0) {
                fail(c, "expected scene " + a0 + ", found " + scene());
                return false;
            }
        } else if (c.verb == "expect-text" || c.verb == "print") {
            auto t = mHooks.text ? mHooks.text(a0) : std::nullopt;
            if (!t) {
                fail(c, "no text label on " + a0);
                return false;
            }
            if (c.verb == "print") {
                std::string line = "text " + a0 + ": " + *t;
                if (mOut)
                    mOut(line);
                else
                    std::printf("%s\n", line.c_str()), std::fflush(stdout);
            } else if (*t != c.rest) {
                fail(c, "expected text \"" + c.rest + "\" on " + a0 + ", found \"" + *t + "\"");
                return false;
            }
        } else if (c.verb == "wait-text") {
            if (!mWaiting) {
                mWaiting = true;
                // The limit is fixed because the rest of the line is the expected text and leaves
                // no place for seconds.
                mDeadline = now() + 600.0;
            }
            auto t = mHooks.text ? mHooks.text(a0) : std::nullopt;
            // A missing label counts as "not yet" here, whereas expect-text fails on it at once.
            if (!t || *t != c.rest) {
                if (now() >= mDeadline) {
                    mWaiting = false;
                    fail(c, "expected text \"" + c.rest + "\" on " + a0 + ", found \"" +
                                (t ? *t : "") + "\"");
                    return false;
                }
                return true;
            }
            mWaiting = false;
        } else if (c.verb == "expect-interactable" || c.verb == "expect-not-interactable") {
            auto on = mHooks.interactable ? mHooks.interactable(a0) : std::nullopt;
            bool want = c.verb == "expect-interactable";
            // No button fails both verbs, so expect-not-interactable cannot pass on a button that
            // is absent.
            if (!on) {
                fail(c, "no active button on " + a0);
                return false;
            }
            if (*on != want) {
                fail(c,
                     "expected " + a0 + (want ? " to be interactable" : " not to be interactable"));
                return false;
            }
        } else if (c.verb == "expect-active" || c.verb == "expect-inactive") {
            bool active = isActive(a0);
            if (active != (c.verb == "expect-active")) {
                fail(c, "expected " + a0 + (active ? " to be inactive" : " to be active"));
                return false;
            }
        } else if (c.verb == "screenshot") {
            if (!mHooks.screenshot || !mHooks.screenshot(a0)) {
                fail(c, "cannot take screenshot " + a0);
                return false;
            }
        } else if (c.verb == "autopilot") {
            if (!mHooks.autopilot || !mHooks.autopilot(a0 == "on")) {
                fail(c, "autopilot not available");
                return false;
            }
        } else if (c.verb == "quit") {
            mQuit = true;
            // Counted as done, so finished() is true when quit is the last line. Commands after it
            // do not run, since mQuit stops pollInput.
            ++mNext;
            eng::Engine::requestQuit();
            return false;
        }
        ++mNext;
    }
    return false;
}

}  // namespace app
