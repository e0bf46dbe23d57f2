// The script harness: parsing, waiting on the frame clock, and failures.
#include "app/script_runner.h"

#include <gtest/gtest.h>

#include <map>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"

namespace {

// Runs a script as an engine system over faked hooks: start loads and registers the runner, run
// advances frames, and the hooks read texts and write clicks and keyLog. The hooks hold this
// fixture's address, so the runner must not be ticked after the fixture is gone.
class ScriptRunnerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::Log::setQuiet(true);
        eng::Engine::shutdown();
        eng::Engine::init();
    }
    void TearDown() override {
        // The engine was handed the address of a member, so the runner leaves the engine before it
        // is destroyed or assigned over.
        eng::Engine::removeSystem(&runner);
        eng::Engine::shutdown();
    }
    void start(const std::string& text) {
        std::string error;
        ASSERT_TRUE(runner.load(text, error)) << error;
        app::ScriptHooks h;
        h.text = [this](const std::string& n) -> std::optional<std::string> {
            auto it = texts.find(n);
            if (it == texts.end()) return std::nullopt;
            return it->second;
        };
        // Returning false refuses the key and leaves keyLog alone; accepted keys are stamped with
        // the frame number so that tests can check the timing.
        h.key = [this](const std::string& k, bool down) {
            if (k == "Nope") return false;
            keyLog.push_back((down ? "down " : "up ") + k + " @" + std::to_string(frame));
            return true;
        };
        h.click = [this](const std::string& n, std::string& why) {
            if (n != "OkButton") {
                why = "no button on " + n;
                return false;
            }
            ++clicks;
            return true;
        };
        h.sceneName = [] { return std::string("MenuLevel"); };
        // Three answers: true or false for a known button, nullopt for no active button, which the
        // script reports differently from a wrong state.
        h.interactable = [](const std::string& n) -> std::optional<bool> {
            if (n == "ResumeButton") return false;
            if (n == "ExitButton") return true;
            return std::nullopt;
        };
        runner.setHooks(h);
        runner.setOutput([this](const std::string& s) { printed.push_back(s); });
        eng::Engine::addSystem(&runner, -200);
    }
    // Runs frames of 0.1 s until the script stops or `max` frames pass.
    void run(int max) {
        for (int i = 0; i < max && !eng::Engine::quitRequested(); ++i) {
            // Counted before the frame runs, so the first frame is 1, and the count carries on
            // over later run calls.
            ++frame;
            eng::Engine::runFrame(0.1f);
        }
    }
    app::ScriptRunner runner;
    std::map<std::string, std::string> texts;
    std::vector<std::string> keyLog, printed;
    int clicks = 0;
    int frame = 0;
};

TEST_F(ScriptRunnerTest, SyntaxErrorsNameTheLine) {
    struct Case {
        const char* script;
        const char* error;
    } cases[] = {
        {"fly away", "script line 1: unknown command 'fly'"},
        {"# comment\n\nwait", "script line 3: wait needs seconds"},
        {"wait soon", "script line 1: wait needs seconds"},
        {"wait-scene", "script line 1: wait-scene needs a name and optional seconds"},
        {"click", "script line 1: click needs one argument"},
        {"autopilot maybe", "script line 1: autopilot needs on or off"},
        {"quit now", "script line 1: quit takes no argument"},
    };
    for (auto& c : cases) {
        app::ScriptRunner r;
        std::string error;
        EXPECT_FALSE(r.load(c.script, error)) << c.script;
        EXPECT_EQ(error, c.error);
    }
}

// A folder opens as a stream and reads as an empty script that never ends.
TEST_F(ScriptRunnerTest, AFolderOrAMissingFileIsNotAScript) {
    const std::string folder = ::testing::TempDir();
    for (const std::string& path : {folder, folder + "/no_such_script.txt"}) {
        app::ScriptRunner r;
        std::string error;
        EXPECT_FALSE(r.loadFile(path, error)) << path;
        EXPECT_EQ(error.rfind("cannot read script " + path, 0), 0u) << error;
    }
}

TEST_F(ScriptRunnerTest, WaitsOnFrameTimeThenRunsTheRest) {
    texts["Money"] = "1000";
    // The percent sign, the digits and the trailing space must come through literally, so the
    // script line below keeps its space before the line break.
    texts["Bonus"] = "%20 ";
    start(
        "wait 0.5\nprint Money\nexpect-text Money 1000\nexpect-text Bonus %20 \nclick "
        "OkButton\nquit\n");
    // Four frames make 0.4 s, short of the 0.5 s wait, so nothing after it may have run.
    run(4);
    EXPECT_TRUE(printed.empty());
    run(10);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0], "text Money: 1000");
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(runner.quitRequested());
    EXPECT_FALSE(runner.failed());
}

TEST_F(ScriptRunnerTest, KeyIsHeldForOneFrame) {
    // Escape goes down in frame 1 and up in frame 2, where the script also moves on to keydown Up;
    // 0.3 s is three frames, so Up is released in frame 5.
    start("key Escape\nkeydown Up\nwait 0.3\nkeyup Up\nquit\n");
    run(10);
    ASSERT_GE(keyLog.size(), 4u);
    EXPECT_EQ(keyLog[0], "down Escape @1");
    EXPECT_EQ(keyLog[1], "up Escape @2");
    EXPECT_EQ(keyLog[2], "down Up @2");
    EXPECT_EQ(keyLog[3], "up Up @5");
}

TEST_F(ScriptRunnerTest, FailuresStopTheGameWithTheLine) {
    struct Case {
        std::string script;
        std::string failure;
    } cases[] = {
        {"expect-text Money 99", "script line 1: expected text \"99\" on Money, found \"100\""},
        {"wait 0.1\nexpect-scene GameLevel01",
         "script line 2: expected scene GameLevel01, found MenuLevel"},
        {"click Nothing", "script line 1: cannot click Nothing: no button on Nothing"},
        {"key Nope", "script line 1: unknown key Nope"},
        {"expect-active Ghost", "script line 1: expected Ghost to be active"},
        {"wait-active Ghost 0.5", "script line 1: expected Ghost to become active"},
        {"print Ghost", "script line 1: no text label on Ghost"},
        {"expect-interactable ResumeButton",
         "script line 1: expected ResumeButton to be interactable"},
        {"expect-not-interactable ExitButton",
         "script line 1: expected ExitButton not to be interactable"},
        {"expect-interactable Ghost", "script line 1: no active button on Ghost"},
    };
    for (auto& c : cases) {
        // gtest has already called SetUp, and each case needs a new engine and runner. TearDown
        // must come before the assignment, while the engine may still hold the runner; start then
        // sets the hooks again on the new one.
        TearDown();
        SetUp();
        runner = app::ScriptRunner();
        texts = {{"Money", "100"}};
        start(c.script);
        // Twenty frames are 2 s, enough for the 0.5 s limit of wait-active to run out.
        run(20);
        EXPECT_TRUE(runner.failed()) << c.script;
        EXPECT_EQ(runner.failure(), c.failure);
    }
}

TEST_F(ScriptRunnerTest, ActiveChecksSeeTheSceneTree) {
    eng::SceneObject* panel = eng::SceneObject::create("PausePanel");
    panel->setActive(false);
    start("expect-inactive PausePanel\nwait-active PausePanel 5\nexpect-active PausePanel\nquit\n");
    // Only 0.3 s of the 5 s limit has gone, so the script is still at wait-active.
    run(3);
    EXPECT_FALSE(runner.quitRequested());
    panel->setActive(true);
    run(3);
    EXPECT_TRUE(runner.quitRequested());
    EXPECT_FALSE(runner.failed());
}

TEST_F(ScriptRunnerTest, WaitTextWaitsForTheLabel) {
    texts["infoText"] = "3";
    start("wait-text infoText Finish!\nexpect-not-interactable ResumeButton\nquit\n");
    run(5);
    EXPECT_FALSE(runner.quitRequested());
    texts["infoText"] = "Finish!";
    run(2);
    EXPECT_TRUE(runner.quitRequested());
    EXPECT_FALSE(runner.failed());
}

TEST_F(ScriptRunnerTest, EndingWithoutQuitLeavesTheGameRunning) {
    start("wait 0.1\n");
    run(5);
    // Running out of lines finishes the script without asking the engine to quit, unlike the quit
    // command.
    EXPECT_TRUE(runner.finished());
    EXPECT_FALSE(eng::Engine::quitRequested());
}

}  // namespace
