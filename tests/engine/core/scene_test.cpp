// Scene loads: the request, the frame in which "loading" shows, the swap of
// objects, survivors and the loaded notification; scene-wide find.
#include "core_fixture.h"
#include "counter.h"
#include "engine/core/scene_manager.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"

using namespace eng;

namespace {
// Survives loads and notes what it sees each frame.
class Watcher : public Component {
  public:
    // Numbers of the frames whose GUI pass ran while a load was pending.
    std::vector<long long> loadingInGui;
    std::vector<std::string> loaded;
    // A non-empty name makes the next update request that scene. It is cleared after the call, so
    // one assignment gives one request.
    std::string requestInUpdate;
    void update() override {
        if (!requestInUpdate.empty()) {
            SceneManager::loadScene(requestInUpdate);
            requestInUpdate.clear();
        }
    }
    void onGui() override {
        if (SceneManager::isLoading()) loadingInGui.push_back(Time::frameCount());
    }
    void onSceneLoaded(const std::string& s) override { loaded.push_back(s); }
};
}  // namespace

class Scenes : public CoreTest {
  protected:
    Watcher* watcher = nullptr;
    void SetUp() override {
        CoreTest::SetUp();
        // Has to come before the load: the scene's objects carry TestCounter components, and the
        // type must be known when they are built.
        TestCounter::registerType();
        ASSERT_TRUE(SceneManager::loadNow("SceneA"));
        SceneObject* keep = SceneObject::create("Keeper");
        // Without this the watcher would go with SceneA and could not report the load that
        // replaced it.
        keep->setDontDestroyOnLoad();
        watcher = keep->addComponent<Watcher>();
    }
};

TEST_F(Scenes, LoadShowsAsInProgressForARenderedFrameThenSwapsObjects) {
    // Uses up frame 1, so the request below falls into frame 2.
    Engine::runFrame(0.02f);
    ASSERT_NE(SceneObject::find("Alpha"), nullptr);
    // Sleeper has no survival mark of its own and outlives the load as a child of Keeper. It is
    // switched off before its component is added, so that component has not been woken when the
    // load ends.
    SceneObject* sleeper = SceneObject::create("Sleeper", &watcher->sceneObject());
    sleeper->setActive(false);
    auto* asleep = sleeper->addComponent<Watcher>();
    watcher->requestInUpdate = "SceneB";
    Engine::runFrame(0.02f);  // frame 2: request made in update
    EXPECT_TRUE(SceneManager::isLoading());
    EXPECT_NE(SceneObject::find("Alpha"), nullptr);
    Engine::runFrame(0.02f);  // frame 3: rendered while loading, swapped at its end
    EXPECT_FALSE(SceneManager::isLoading());
    // Frame 2 is listed because the request came in update, ahead of the same frame's GUI pass;
    // frame 3 is the full frame shown while loading.
    EXPECT_EQ(watcher->loadingInGui, (std::vector<long long>{2, 3}));
    EXPECT_EQ(SceneObject::find("Alpha"), nullptr);
    EXPECT_EQ(SceneObject::find("Twin"), nullptr);
    ASSERT_NE(SceneObject::find("Beta"), nullptr);
    // The same pointer, so the survivor was kept and not built anew.
    EXPECT_EQ(SceneObject::find("Keeper"), &watcher->sceneObject());
    EXPECT_EQ(watcher->loaded, std::vector<std::string>{"SceneB"});
    EXPECT_TRUE(asleep->loaded.empty());  // not woken yet
    EXPECT_EQ(SceneManager::activeScene(), "SceneB");
    // The fog setting of SceneA must not carry over into a scene that has no settings.
    EXPECT_TRUE(SceneManager::settings().empty());
    // A nested model reference builds the model's tree in place.
    SceneObject* holder = SceneObject::find("Beta")->findChild("Holder");
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->getComponent<TestCounter>()->value, 7);
    EXPECT_NE(holder->findChild("Arm"), nullptr);
    // An exact count also catches leftovers of SceneA whose names are not looked up above.
    EXPECT_EQ(World::get().objects().size(), 6u);  // Keeper, Sleeper, Beta, Holder, Arm, Spare
}

TEST_F(Scenes, RequestBetweenFramesCompletesAfterTheNextFrame) {
    ASSERT_TRUE(SceneManager::loadScene("SceneB"));
    EXPECT_TRUE(SceneManager::isLoading());
    Engine::runFrame(0.02f);
    // One frame shorter than a request made in update: frame 1 is already the frame shown while
    // loading, and the swap follows at its end.
    EXPECT_EQ(watcher->loadingInGui, std::vector<long long>{1});
    EXPECT_FALSE(SceneManager::isLoading());
    EXPECT_NE(SceneObject::find("Beta"), nullptr);
}

TEST_F(Scenes, FindReturnsTheFirstActiveObjectOfThatName) {
    SceneObject* twin = SceneObject::find("Twin");
    ASSERT_NE(twin, nullptr);
    // Two active objects are called Twin, told apart by their counter values 20 and 30.
    EXPECT_EQ(twin->getComponent<TestCounter>()->value, 20);
    EXPECT_EQ(SceneObject::find("Nobody"), nullptr);
    SceneObject::destroy(twin);  // marked objects are no longer found
    // No frame has run since destroy, so find itself has to pass over the marked object.
    EXPECT_EQ(SceneObject::find("Twin")->getComponent<TestCounter>()->value, 30);
    EXPECT_FLOAT_EQ(SceneManager::settings().value("fog", 0.0f), 0.5f);
}

TEST_F(Scenes, MissingOrDamagedSceneKeepsTheCurrentOne) {
    // Drops earlier messages, so the count below belongs to the failed request alone.
    Log::clearKept();
    EXPECT_FALSE(SceneManager::loadScene("NoSuchScene"));
    EXPECT_FALSE(SceneManager::isLoading());
    EXPECT_EQ(Log::count("[scene]"), 1);
    // A name with path parts is refused, even though it ends in a scene that exists.
    EXPECT_FALSE(SceneManager::loadScene("../scenes/SceneB"));
    // The request is accepted because the scene is there; the damage comes to light only at the
    // swap. The current objects must then still be whole and no loaded notification may go out.
    ASSERT_TRUE(SceneManager::loadScene("Damaged"));
    Engine::runFrame(0.02f);
    EXPECT_FALSE(SceneManager::isLoading());
    EXPECT_EQ(SceneManager::activeScene(), "SceneA");
    EXPECT_NE(SceneObject::find("Alpha"), nullptr);
    EXPECT_TRUE(watcher->loaded.empty());
}
