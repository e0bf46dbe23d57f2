// Events, addresses and the user data folder, with SDL's dummy video driver.
#include "engine/platform/platform.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/platform/frame_pacer.h"
#include "engine/platform/platform_module.h"
#include "engine/platform/window.h"
#include "tests/support/gl_drivers.h"

using namespace eng;

namespace {
// Keeps each pause value in arrival order, so a test can compare the whole sequence and not just
// the last state. The tests read the fields through the pointer addComponent returns.
struct PauseListener : Component {
    std::vector<bool> calls;
    int quits = 0;
    void onApplicationPause(bool p) override { calls.push_back(p); }
    void onApplicationQuit() override { ++quits; }
};

// SDL_PushEvent copies the event into SDL's queue, so a local is enough. The tests see its effect
// only after Platform::pumpEvents.
void pushWindowEvent(Uint8 ev) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = ev;
    SDL_PushEvent(&e);
}
}  // namespace

class PlatformTest : public ::testing::Test {
  protected:
    // The platform is installed before the engine starts, and TearDown undoes the two in reverse.
    // If the install fails, ASSERT_TRUE leaves before Engine::init and GoogleTest skips the test
    // body, but TearDown still runs.
    void SetUp() override {
        Log::setQuiet(true);
        Log::clearKept();
        ASSERT_TRUE(platform::install(false));
        Engine::init();
    }
    void TearDown() override {
        Engine::shutdown();
        platform::shutdown();
    }
};

TEST_F(PlatformTest, FocusChangesBecomeApplicationPauseOncePerChange) {
    auto* l = SceneObject::create("L")->addComponent<PauseListener>();
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);  // repeated: no second pause
    Platform::pumpEvents();
    EXPECT_FALSE(Platform::hasFocus());
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    Platform::pumpEvents();
    // Two losses and one gain must give exactly two calls: one true for both losses, one false for
    // the gain.
    EXPECT_EQ(l->calls, (std::vector<bool>{true, false}));
    EXPECT_TRUE(Platform::hasFocus());
}

TEST_F(PlatformTest, CloseButtonRequestsQuit) {
    auto* l = SceneObject::create("L")->addComponent<PauseListener>();
    EXPECT_FALSE(Engine::quitRequested());
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    Platform::pumpEvents();
    EXPECT_TRUE(Engine::quitRequested());
    Engine::applicationQuit();
    // A second quit must not reach the listener again, so the count stays at 1.
    Engine::applicationQuit();
    EXPECT_EQ(l->quits, 1);
}

TEST_F(PlatformTest, F12AsksForOneScreenshot) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_F12;
    SDL_PushEvent(&e);
    // The event is reused and is still a key press. Handled in the same pump, this other key must
    // neither cancel the request nor add one.
    e.key.keysym.scancode = SDL_SCANCODE_A;
    SDL_PushEvent(&e);
    Platform::pumpEvents();
    EXPECT_TRUE(Platform::takeScreenshotRequest());
    // Taking the request clears it, so one press gives one screenshot.
    EXPECT_FALSE(Platform::takeScreenshotRequest());
}

TEST(PlatformUrl, OnlyPlainWebAddressesAreOpened) {
    struct Case {
        const char* url;
        bool ok;
    };
    // A web scheme alone is not enough: a space, a quote or a missing host after it also gets the
    // address refused.
    const Case cases[] = {
        {"https://example.org/privacy", true},
        {"http://example.org/a?b=c&d=e", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://example.org/a b", false},
        {"https://example.org/\"; rm -rf ~", false},
        {"https://", false},
        {"https:///path", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Platform::isSafeURL(c.url), c.ok) << c.url;
    Log::setQuiet(true);
    EXPECT_FALSE(Platform::openURL("file:///etc/passwd"));
    EXPECT_TRUE(Log::contains("[platform] refused to open address"));
}

TEST(PlatformFolders, UserDataFolderIsMadeUnderXdgDataHome) {
    auto home = std::filesystem::temp_directory_path() / "kl_platform_data";
    // Starts without the folder, so finding it later shows that userDataFolder made it.
    std::filesystem::remove_all(home);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    std::string dir = Platform::userDataFolder();
    // Searching backwards from position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(dir.rfind(home.string(), 0), 0u) << dir;
    EXPECT_EQ(dir.back(), '/');
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    std::string shot = Platform::newScreenshotPath();
    EXPECT_EQ(shot.rfind(dir + "screenshot-", 0), 0u);
    EXPECT_EQ(shot.substr(shot.size() - 4), ".png");
    std::filesystem::remove_all(home);
}

TEST_F(PlatformTest, PacerWaitsForTheTargetFrameRate) {
    Time::setTargetFrameRate(50);
    FramePacer p;
    p.tick();
    float dt = p.tick();
    // At 50 frames a second a frame lasts 1/50 = 0.02 s; the bound leaves 0.5 ms for timer error.
    // There is no upper bound, so a slow machine does not fail the test.
    EXPECT_GE(dt, 0.0195f);  // never faster than the target
    Time::setTargetFrameRate(-1);
}

// The wanted sizes use the smaller of the two ratios, never above 1. For 3840x1080 in 1920x1080
// these are 0.5 and 1, so 0.5 gives 1920x540. For 100000x1 in 800x600 the ratio 0.008 would leave
// a height of 0.008, which is raised to 1.
TEST(WindowSize, FitKeepsTheShapeWithinTheLimit) {
    struct Case {
        int w, h, maxW, maxH;
        Vec2 want;
    } cases[] = {
        {1280, 720, 1920, 1080, {1280, 720}},      // fits: unchanged
        {16384, 16384, 1920, 1080, {1080, 1080}},  // square stays square
        {3840, 1080, 1920, 1080, {1920, 540}},    {1920, 1080, 1920, 1080, {1920, 1080}},
        {100000, 1, 800, 600, {800, 1}},  // never below one pixel
    };
    for (const Case& c : cases)
        EXPECT_EQ(Window::fitSize(c.w, c.h, c.maxW, c.maxH), c.want) << c.w << "x" << c.h;
}

// A window asked far beyond the display is made to fit it, with a log line.
TEST(WindowSize, AHugeWindowIsCappedToTheDisplay) {
    const char* before = std::getenv("SDL_VIDEODRIVER");
    // Copied before setenv changes the environment, which may invalidate getenv's pointer. An
    // unset variable becomes an empty string, which the destructor below turns back into unset.
    std::string driver = before ? before : "";
    // A destructor does the restoring because the skip and a failed ASSERT_EQ both return early.
    struct Restore {
        std::string v;
        ~Restore() {
            v.empty() ? unsetenv("SDL_VIDEODRIVER") : setenv("SDL_VIDEODRIVER", v.c_str(), 1);
        }
    } restore{driver};
    // Must come before platform::install, since SDL picks its video driver from this variable when
    // video starts.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    auto rt = std::filesystem::temp_directory_path() / "kl_platform_rt";
    std::filesystem::create_directories(rt);
    setenv("XDG_RUNTIME_DIR", rt.c_str(), 1);
    Log::setQuiet(true);
    Log::clearKept();
    WindowOptions o;
    o.width = o.height = 16384;
    o.hidden = true;
    // The window is tried only if the install worked; either failure shuts the platform down
    // before skipping.
    if (!platform::install(true) || !Window::open(o)) {
        platform::shutdown();
        GTEST_SKIP() << "no offscreen OpenGL here";
    }
    keepGlDriversResident();
    SDL_Rect usable{};
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
    Vec2 s = Window::size();
    EXPECT_LE(s.x, float(usable.w));
    EXPECT_LE(s.y, float(usable.h));
    // The request was square, so equal sides show that the cap kept the shape and did not clamp
    // each side separately.
    EXPECT_EQ(s.x, s.y);
    // Either the display or OpenGL's own size limit may be what shrinks the window, so a log line
    // from one of them is enough.
    EXPECT_GE(Log::count("does not fit the display") + Log::count("OpenGL draws at most"), 1);
    Window::close();
    platform::shutdown();
}
