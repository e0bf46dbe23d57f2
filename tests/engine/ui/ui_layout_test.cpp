/*
 * Checks how UI rectangles are placed, scaled, nested, drawn, loaded and copied, without running
 * the engine's frame loop. Rectangles are built in code or from scene JSON and read back through
 * screenRect, which has its origin at the bottom left. The expected numbers follow one rule: the
 * anchors pick a span of the parent, sizeDelta is added to it, and anchoredPosition shifts the
 * pivot from the matching point in that span. Drawing is checked by counting queued items, not by
 * looking at pixels.
 */
#include <cmath>

#include "engine/core/model.h"
#include "engine/render/draw2d.h"
#include "engine/ui/button.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_tree.h"
#include "ui_test_util.h"

namespace uitest {
namespace {

// Compares within 0.001, since anchors, pivots and scale factors leave float rounding behind.
void expectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.x, x, 1e-3f);
    EXPECT_NEAR(r.y, y, 1e-3f);
    EXPECT_NEAR(r.w, w, 1e-3f);
    EXPECT_NEAR(r.h, h, 1e-3f);
}

struct LayoutCase {
    const char* what;
    Vec2 aMin, aMax, pos, size, pivot;
    Rect expected;  // at 1280x720, scale 1
};

// GoogleTest finds this by argument lookup and prints the case name in failures instead of the raw
// bytes of the struct.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.what; }

class UiAnchorLayout : public UiFixture, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(UiAnchorLayout, PlacesRectangleFromAnchorsPivotAndPosition) {
    const auto& c = GetParam();
    auto* o = element("e", nullptr, c.aMin, c.aMax, c.pos, c.size, false, c.pivot);
    Rect r = o->getComponent<UiRect>()->screenRect();
    expectRect(r, c.expected.x, c.expected.y, c.expected.w, c.expected.h);
}

// With equal anchors the corner is anchor point + position - pivot * size: the top right case
// gives x 1280 - 10 - 100 = 1170 and y 720 - 20 - 50 = 650. With split anchors the size is added
// to the span: the margins case is 1280 - 20 = 1260 wide and 720 - 40 = 680 high, centred to leave
// 10 and 20 at the sides.
INSTANTIATE_TEST_SUITE_P(UiLayout, UiAnchorLayout,
                         ::testing::Values(LayoutCase{"BottomLeftCorner",
                                                      {0, 0},
                                                      {0, 0},
                                                      {100, 100},
                                                      {80, 40},
                                                      {0.5f, 0.5f},
                                                      {60, 80, 80, 40}},
                                           LayoutCase{"TopRightCornerPivotTopRight",
                                                      {1, 1},
                                                      {1, 1},
                                                      {-10, -20},
                                                      {100, 50},
                                                      {1, 1},
                                                      {1170, 650, 100, 50}},
                                           LayoutCase{"TopCentre",
                                                      {0.5f, 1},
                                                      {0.5f, 1},
                                                      {0, -50},
                                                      {200, 40},
                                                      {0.5f, 0.5f},
                                                      {540, 650, 200, 40}},
                                           LayoutCase{"StretchAllWithMargins",
                                                      {0, 0},
                                                      {1, 1},
                                                      {0, 0},
                                                      {-20, -40},
                                                      {0.5f, 0.5f},
                                                      {10, 20, 1260, 680}},
                                           LayoutCase{"HorizontalStretchAtTheBottom",
                                                      {0, 0},
                                                      {1, 0},
                                                      {0, 30},
                                                      {0, 60},
                                                      {0.5f, 0.5f},
                                                      {0, 0, 1280, 60}}),
                         [](const ::testing::TestParamInfo<LayoutCase>& i) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and wants them unique, so the label of a new case has to keep
                             // to that.
                             return std::string(i.param.what);
                         });

TEST_F(UiFixture, OffsetsMoveOneCornerAndKeepTheOther) {
    auto* r = element("e", nullptr, {0, 0}, {1, 1}, {0, 0}, {0, 0}, false)->getComponent<UiRect>();
    // Over a full stretch the offsets are measured from the screen corners: (10, 20) to (1280 -
    // 30, 720 - 40) leaves 1240 x 660. Each setter has to change size and position together, or
    // the second call would shift the corner set by the first.
    r->setOffsetMin({10, 20});
    r->setOffsetMax({-30, -40});
    expectRect(r->screenRect(), 10, 20, 1240, 660);
    EXPECT_NEAR(r->offsetMin().x, 10, 1e-4f);
    EXPECT_NEAR(r->offsetMax().y, -40, 1e-4f);
}

TEST_F(UiFixture, ResizeAroundPivotKeepsThePivotPoint) {
    auto* r = element("e", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {200, 100}, false,
                      {0.25f, 0.75f})
                  ->getComponent<UiRect>();
    Vec2 before = r->screenPivot();
    // Grow by (100, -40) around the pivot, through the corner offsets.
    Vec2 delta = Vec2(300, 60) - r->size();
    // The growth is shared out by the pivot: the lower left corner moves by -(100 * 0.25, -40 *
    // 0.75) = (-25, 30) and the upper right by (100 * 0.75, -40 * 0.25) = (75, -10). The
    // difference is (100, -40) and the pivot point stays put. The delta is taken beforehand,
    // because size() changes with the first setter.
    r->setOffsetMin(r->offsetMin() - delta * r->pivot());
    r->setOffsetMax(r->offsetMax() + delta * (Vec2(1.0f) - r->pivot()));
    EXPECT_NEAR(r->size().x, 300, 1e-3f);
    EXPECT_NEAR(r->size().y, 60, 1e-3f);
    EXPECT_NEAR(r->screenPivot().x, before.x, 1e-3f);
    EXPECT_NEAR(r->screenPivot().y, before.y, 1e-3f);
}

TEST_F(UiFixture, CanvasScalesReferenceResolutionByWidthOrHeight) {
    auto* c = canvas->getComponent<Canvas>();
    // Against the 1280 x 720 reference this screen is 1.5 times as wide and equally high, so the
    // two ends of the match setting give different factors.
    setScreenSizeOverride({1920, 720});
    c->setMatchWidthOrHeight(0);
    EXPECT_NEAR(c->scaleFactor(), 1.5f, 1e-5f);
    c->setMatchWidthOrHeight(1);
    EXPECT_NEAR(c->scaleFactor(), 1.0f, 1e-5f);
    c->setMatchWidthOrHeight(0.5f);
    // Halfway is the geometric mean, sqrt(1.5 * 1) = 1.2247, not the average 1.25.
    EXPECT_NEAR(c->scaleFactor(), std::sqrt(1.5f), 1e-5f);

    // Positions and sizes scale; anchors follow the real screen.
    setScreenSizeOverride({2560, 1440});
    c->setMatchWidthOrHeight(0);
    auto* r =
        element("e", nullptr, {1, 0}, {1, 0}, {-100, 100}, {80, 40}, false)->getComponent<UiRect>();
    // At scale 2 the centre lies 200 left of the right edge and 200 up, and the half size is 80 x
    // 40.
    expectRect(r->screenRect(), 2560 - 200 - 80, 200 - 40, 160, 80);
    // The size stays in canvas units, before scaling.
    EXPECT_NEAR(r->size().x, 80, 1e-3f);
}

TEST_F(UiFixture, NestedRectanglesAndRotation) {
    auto* panel = element("panel", nullptr, {0, 0}, {0, 0}, {200, 200}, {200, 200});
    // The panel covers 100..300 both ways, so the child's anchor is the corner (300, 300), and
    // half of 20 comes off for the centred pivot.
    auto* child = element("child", panel, {1, 1}, {1, 1}, {0, 0}, {20, 20});
    expectRect(child->getComponent<UiRect>()->screenRect(), 290, 290, 20, 20);

    auto* r = panel->getComponent<UiRect>();
    r->setRotation(90);
    EXPECT_TRUE(r->containsScreenPoint({200, 295}));  // inside either way
    // A 200x40 bar turned 90 degrees stands upright.
    r->setSizeDelta({200, 40});
    // Upright, the bar covers x 180..220 and y 100..300. Testing against the unrotated rectangle
    // would give both answers the other way round.
    EXPECT_TRUE(r->containsScreenPoint({200, 290}));
    EXPECT_FALSE(r->containsScreenPoint({290, 200}));
    r->setLocalRotation(angleAxis(30.0f, Vec3(0, 0, 1)));
    EXPECT_NEAR(r->rotation(), 30.0f, 1e-3f);
}

TEST_F(UiFixture, InactiveObjectsAndDisabledGraphicsAreNotDrawn) {
    auto* a = element("a", nullptr, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    auto* b = element("b", a, {0, 0}, {0, 0}, {50, 50}, {10, 10});
    element("c", b, {0, 0}, {0, 0}, {5, 5}, {4, 4});
    auto count = [] {
        // The queue is not emptied here, so the count has to be a difference.
        int before = Draw2D::queuedCount();
        drawUi();
        return Draw2D::queuedCount() - before;
    };
    EXPECT_EQ(count(), 3);
    b->setActive(false);
    // The object c goes with its inactive parent b, leaving a alone.
    EXPECT_EQ(count(), 1);
    b->setActive(true);
    a->getComponent<Image>()->setEnabled(false);
    // Disabling the image hides only that graphic: the children b and c still draw.
    EXPECT_EQ(count(), 2);
}

TEST_F(UiFixture, TreeIsReadFromSceneJson) {
    auto desc = nlohmann::json::parse(R"({
      "name": "Menu", "components": [{"type": "Canvas", "referenceResolution": [1280, 720]}],
      "children": [
        {"name": "Panel", "components": [
            {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
            {"type": "Image", "color": [0, 0, 0, 0.5]}],
         "children": [
           {"name": "PlayButton", "components": [
               {"type": "UiRect", "anchoredPosition": [0, 100], "sizeDelta": [200, 60]},
               {"type": "Image"}, {"type": "Button", "interactable": false}],
            "children": [{"name": "Label", "components": [
               {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
               {"type": "Text", "text": "Play", "fontSize": 24, "alignment": "MiddleCenter"}]}]},
           {"name": "volume", "components": [
               {"type": "UiRect", "sizeDelta": [300, 20]},
               {"type": "Slider", "minValue": 0, "maxValue": 100, "value": 40, "wholeNumbers": true,
                "fillRect": "Fill Area/Fill", "handleRect": "Handle Area/Handle"}],
            "children": [
              {"name": "Fill Area", "components": [{"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}],
               "children": [{"name": "Fill", "components": [{"type": "UiRect", "sizeDelta": [0, 0]}, {"type": "Image"}]}]},
              {"name": "Handle Area", "components": [{"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}],
               "children": [{"name": "Handle", "components": [{"type": "UiRect", "sizeDelta": [20, 0]}, {"type": "Image"}]}]}]}]}]})");
    SceneObject* root = buildObject(desc, nullptr);
    ASSERT_NE(root, nullptr);
    root->wakeTree();
    auto* button = root->findChild("Panel/PlayButton")->getComponent<Button>();
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->interactable());
    auto* text = root->findChild("Panel/PlayButton/Label")->getComponent<Text>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "Play");
    EXPECT_EQ(text->alignment(), TextAnchor::MiddleCenter);
    EXPECT_FLOAT_EQ(root->findChild("Panel")->getComponent<Image>()->color().a, 0.5f);
    auto* slider = root->findChild("Panel/volume")->getComponent<Slider>();
    ASSERT_NE(slider, nullptr);
    EXPECT_FLOAT_EQ(slider->value(), 40);
    ASSERT_NE(slider->fillRect(), nullptr);
    // The fill ends at (40 - 0) / (100 - 0) = 0.4 of its area.
    EXPECT_NEAR(slider->fillRect()->anchorMax().x, 0.4f, 1e-6f);
    Rect handle = slider->handleRect()->screenRect();
    // The slider is 300 wide and centred on 640, so it starts at 490; 40 percent of 300 adds 120.
    EXPECT_NEAR(handle.center().x, 640 - 150 + 120, 1e-3f);
}

TEST_F(UiFixture, CopiesKeepSettingsButNotListenersAndLinkTheirOwnParts) {
    auto* s = element("slider", nullptr, {0, 0}, {0, 0}, {640, 300}, {400, 20});
    element("Fill", s, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    auto* slider = s->addComponent<Slider>();
    // The link is given as a path below the slider, which lets a copy find its own Fill.
    slider->setFillRectPath("Fill");
    slider->setInteractable(false);
    slider->setValue(0.5f);
    slider->onValueChanged.addListener([](float) {});

    SceneObject* copy = instantiate(*s, canvas);
    auto* other = copy->getComponent<Slider>();
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->interactable());
    EXPECT_FLOAT_EQ(other->value(), 0.5f);
    EXPECT_EQ(other->onValueChanged.listenerCount(), 0u);
    // Moving only the copy shows whose Fill it drives: a link still aimed at the original would
    // push the original's anchor to 1.
    other->setValue(1.0f);
    EXPECT_EQ(other->fillRect()->sceneObject().parent(), copy);
    EXPECT_NEAR(other->fillRect()->anchorMax().x, 1.0f, 1e-6f);
    EXPECT_NEAR(slider->fillRect()->anchorMax().x, 0.5f, 1e-6f);
}

}  // namespace
}  // namespace uitest
