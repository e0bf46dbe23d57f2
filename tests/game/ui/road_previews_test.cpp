// Each road preview of the menu is the road its race drives: the same road
// surface (lanes, markings, colours), scenery from the same set, and while the
// road screen shows it, the race's sky, fog, ambient light and sun.
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/render/light.h"
#include "engine/render/render_settings.h"
#include "engine/render/sky_dome.h"
#include "game/ui/road_select_state.h"
#include "tests/game/ui/menu_test_support.h"

namespace game::test {
namespace {

using nlohmann::json;

// A file that cannot be opened records a failure but does not throw. The caller gets an empty
// object, in which later lookups find nothing and come back as null.
json loadScene(const std::string& name) {
    std::ifstream in(std::string(KERBLINE_ASSET_DIR) + "/scenes/" + name + ".json");
    EXPECT_TRUE(in) << name;
    return in ? json::parse(in) : json::object();
}

// The first object named `name` below `o` (depth first).
const json* findNamed(const json& o, const std::string& name) {
    // The type check must come first, because value() throws on anything that is not a JSON
    // object.
    if (o.is_object() && o.value("name", "") == name) return &o;
    // A scene file keeps its top level under "objects" and nested objects under "children", so one
    // search serves both. The result points into the argument, which has to outlive it.
    for (const char* key : {"objects", "children"})
        if (o.is_object() && o.contains(key))
            for (const auto& ch : o[key])
                if (const json* hit = findNamed(ch, name)) return hit;
    return nullptr;
}

// Gives the first component of that type, or null, again as a pointer into `o`.
const json* component(const json& o, const std::string& type) {
    if (!o.contains("components")) return nullptr;
    for (const auto& c : o["components"])
        if (c.value("type", "") == type) return &c;
    return nullptr;
}

// The object's own component wins over those below it. Only "children" are followed, so a whole
// scene has to be narrowed with findNamed first.
const json* firstWith(const json& o, const std::string& type) {
    if (const json* c = component(o, type)) return c;
    if (o.contains("children"))
        for (const auto& ch : o["children"])
            if (const json* c = firstWith(ch, type)) return c;
    return nullptr;
}

// Colours of the scenery meshes below `o`.
void sceneryColours(const json& o, std::set<std::string>& out) {
    // Each mesh part holds its data under its first key, whatever that is called, so the colour is
    // taken from the first entry's value. Colours are collected as dumped text, which makes the
    // later comparison exact.
    if (o.value("name", "") == "scenery")
        if (const json* mr = component(o, "MeshRenderer"); mr && mr->contains("mesh"))
            for (const auto& part : (*mr)["mesh"]["parts"])
                out.insert(part.begin().value()["color"].dump());
    if (o.contains("children"))
        for (const auto& ch : o["children"]) sceneryColours(ch, out);
}

// Preview numbers start at 0 and race scenes at 1: RoadPreview2 is held against GameLevel03.
TEST(RoadPreviewData, EachPreviewHasItsRacesRoadAndScenery) {
    json menu = loadScene("MenuLevel");
    for (int i = 0; i < 5; ++i) {
        std::string race = "GameLevel0" + std::to_string(i + 1);
        SCOPED_TRACE(race);
        json scene = loadScene(race);
        const json* preview = findNamed(menu, "RoadPreview" + std::to_string(i));
        ASSERT_NE(preview, nullptr);
        const json* raceRoad = findNamed(scene, "Straight1");
        ASSERT_NE(raceRoad, nullptr);
        const json* want = firstWith(*raceRoad, "RoadMesh");
        const json* got = firstWith(*preview, "RoadMesh");
        ASSERT_TRUE(want && got);
        // Copies, because the collider is removed before comparing: it may differ between a road
        // that is driven and one that is only shown. Erasing a missing key does nothing.
        json a = *want, b = *got;
        a.erase("collider");
        b.erase("collider");
        EXPECT_EQ(a, b) << "the preview's road differs from the race's";

        std::set<std::string> shown, raced;
        sceneryColours(*preview, shown);
        // The race's colours come from its first top-level object alone. The check runs one way: a
        // preview may show fewer colours than the race, but none of its own.
        sceneryColours(scene["objects"][0], raced);
        // Without a minimum, a preview with no scenery would pass the loop below unchecked.
        EXPECT_GT(shown.size(), 3u);
        for (const std::string& c : shown)
            EXPECT_TRUE(raced.count(c)) << "scenery colour " << c << " is not the race's";
    }
}

class RoadPreviewTest : public MenuFixture {
  protected:
    // A fatal failure inside openMenu() makes GoogleTest skip the test body, so the tests can rely
    // on an open menu.
    void SetUp() override {
        MenuFixture::SetUp();
        openMenu();
    }
};

TEST_F(RoadPreviewTest, TheRoadScreenShowsEachRacesSkyFogAndSunAndTheShowroomGetsItsOwnBack) {
    eng::Engine::runFrame(0.02f);
    eng::SkyDome* sky = eng::SkyDome::main();
    eng::Light* sun = eng::Light::main();
    ASSERT_TRUE(sky && sun);
    // Taken by value: the road screen is expected to change these same sky, light and settings
    // objects, so a pointer would only show the changed state later.
    eng::Color ownTop = sky->topColor, ownFog = eng::RenderSettings::get().fogColor,
               ownSun = sun->color;

    ASSERT_TRUE(click("SelectButton"));
    for (int i = 0; i < 5; ++i) {
        std::string race = "GameLevel0" + std::to_string(i + 1);
        SCOPED_TRACE(race);
        // The screen opens on road 0, so five roads need four clicks.
        if (i > 0) {
            ASSERT_TRUE(click("nextButton"));
        }
        eng::Engine::runFrame(0.02f);
        json scene = loadScene(race);
        const json* dome = firstWith(*findNamed(scene, "skydome"), "SkyDome");
        const json* light = firstWith(*findNamed(scene, "Sun"), "Light");
        ASSERT_TRUE(dome && light);
        // Compares red, green and blue with a JSON array and leaves alpha out. The tolerance
        // absorbs the rounding between decimal text and floats.
        auto near = [](const eng::Color& c, const json& j) {
            return std::fabs(c.r - j[0].get<float>()) < 1e-3f &&
                   std::fabs(c.g - j[1].get<float>()) < 1e-3f &&
                   std::fabs(c.b - j[2].get<float>()) < 1e-3f;
        };
        EXPECT_TRUE(near(sky->topColor, (*dome)["topColor"]));
        EXPECT_TRUE(near(sky->horizonColor, (*dome)["horizonColor"]));
        EXPECT_TRUE(near(eng::RenderSettings::get().fogColor, scene["settings"]["fogColor"]));
        EXPECT_TRUE(
            near(eng::RenderSettings::get().ambientColor, scene["settings"]["ambientColor"]));
        EXPECT_TRUE(near(sun->color, (*light)["color"]));
        EXPECT_NEAR(sun->intensity, (*light)["intensity"].get<float>(), 1e-3f);
    }
    ASSERT_TRUE(click("BackButton"));
    eng::Engine::runFrame(0.02f);
    // Exact comparison this time: the showroom's values have to return unchanged, not merely
    // close.
    EXPECT_EQ(sky->topColor, ownTop);
    EXPECT_EQ(eng::RenderSettings::get().fogColor, ownFog);
    EXPECT_EQ(sun->color, ownSun);
}

}  // namespace
}  // namespace game::test
