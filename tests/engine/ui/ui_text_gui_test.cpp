/*
 * Covers text layout and the immediate-mode overlay. Text tests compare measured sizes with
 * aligned bounds and count queued glyphs, so they lean on ratios rather than on one font's exact
 * numbers. The window tests alternate two steps, feeding a pointer state and then drawing again,
 * since dragging and clicking take effect in the drawing calls.
 */
#include <string>

#include "engine/core/log.h"
#include "engine/render/draw2d.h"
#include "engine/ui/font.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_tree.h"
#include "ui_test_util.h"

namespace uitest {
namespace {

class UiText : public UiFixture {
  protected:
    void SetUp() override {
        UiFixture::SetUp();
        // A skip in SetUp keeps the test body from running, so a machine without a font reports
        // skips, not failures.
        if (!Font::get()) GTEST_SKIP() << "no system font";
    }
};

struct AlignCase {
    TextAnchor anchor;
    float fx, fy;  // where the block sits: 0 left/bottom, 0.5 centre, 1 right/top
};

void PrintTo(const AlignCase& c, std::ostream* os) { *os << static_cast<int>(c.anchor); }

std::string alignName(const ::testing::TestParamInfo<AlignCase>& i) {
    // The names are picked by the enumerator's number, so their order has to follow TextAnchor
    // exactly.
    static const char* const names[] = {"UpperLeft",  "UpperCenter",  "UpperRight",
                                        "MiddleLeft", "MiddleCenter", "MiddleRight",
                                        "LowerLeft",  "LowerCenter",  "LowerRight"};
    return names[static_cast<int>(i.param.anchor)];
}

class UiTextAlignment : public UiText, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(UiTextAlignment, BoundsSitAtTheAlignedEdges) {
    const Rect box{100, 100, 300, 120};
    Vec2 size = measureText("Hello", 20);
    // With an empty measurement the comparisons below could hold for a block of no size and prove
    // little.
    ASSERT_GT(size.x, 20);
    ASSERT_GT(size.y, 15);
    Rect b = textBounds(box, "Hello", 20, GetParam().anchor);
    EXPECT_NEAR(b.w, size.x, 1e-3f);
    EXPECT_NEAR(b.h, size.y, 1e-3f);
    // The free space is shared out by fx and fy: with 1 and 1 the block ends at the right edge 400
    // and the top edge 220, with 0 and 0 it starts at (100, 100).
    EXPECT_NEAR(b.x, box.x + (box.w - size.x) * GetParam().fx, 1e-3f);
    EXPECT_NEAR(b.y, box.y + (box.h - size.y) * GetParam().fy, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(UiAlign, UiTextAlignment,
                         ::testing::Values(AlignCase{TextAnchor::UpperLeft, 0, 1},
                                           AlignCase{TextAnchor::UpperCenter, 0.5f, 1},
                                           AlignCase{TextAnchor::UpperRight, 1, 1},
                                           AlignCase{TextAnchor::MiddleLeft, 0, 0.5f},
                                           AlignCase{TextAnchor::MiddleCenter, 0.5f, 0.5f},
                                           AlignCase{TextAnchor::MiddleRight, 1, 0.5f},
                                           AlignCase{TextAnchor::LowerLeft, 0, 0},
                                           AlignCase{TextAnchor::LowerCenter, 0.5f, 0},
                                           AlignCase{TextAnchor::LowerRight, 1, 0}),
                         alignName);

TEST_F(UiText, MeasureGrowsWithSizeAndLines) {
    Vec2 one = measureText("Wide line", 20);
    Vec2 two = measureText("Wide line\nab", 20);
    EXPECT_NEAR(two.x, one.x, 1e-3f);  // the widest line
    EXPECT_NEAR(two.y, 2 * one.y, 1e-3f);
    // Doubling the font size may miss twice the width by up to 6 percent, while a second line has
    // to double the height almost exactly.
    EXPECT_NEAR(measureText("Wide line", 40).x, 2 * one.x, one.x * 0.06f);
    EXPECT_GT(measureText("WWW", 20, true).x, measureText("WWW", 20).x);
    EXPECT_EQ(measureText("", 20).x, 0.0f);
}

TEST_F(UiText, LabelDrawsOneGlyphPerVisibleCharacter) {
    auto* o = element("label", nullptr, {0, 0}, {1, 1}, {0, 0}, {0, 0}, false);
    auto* t = o->addComponent<Text>();
    // The two escaped bytes are one UTF-8 character, so A, b and é make 3 glyphs; counting bytes
    // would give 4.
    t->setText("A b\xC3\xA9");  // a space draws nothing; é is baked
    int before = Draw2D::queuedCount();
    drawUi();
    EXPECT_EQ(Draw2D::queuedCount() - before, 3);
}

// Based on the plain fixture, so it also runs where no system font is found.
TEST_F(UiFixture, MissingFontLogsAndDrawsNothing) {
    Log::clearKept();
    Font::setPaths("/nonexistent/font.ttf", "/nonexistent/bold.ttf");
    auto* o = element("label", nullptr, {0, 0}, {1, 1}, {0, 0}, {0, 0}, false);
    o->addComponent<Text>()->setText("Hello");
    int before = Draw2D::queuedCount();
    drawUi();
    drawUi();
    EXPECT_EQ(Draw2D::queuedCount(), before);
    EXPECT_EQ(measureText("Hello", 20), Vec2(0.0f));
    // Two draws and a measurement leave a single log line, so the failed read is not reported
    // again each time.
    EXPECT_EQ(Log::count("[ui] cannot read font"), 1);
    Font::setPaths("", "");
}

// Overlay coordinates are top-left based; pointer input is bottom-left based.
PointerInput mouseAt(float x, float yFromTop, bool down) {
    // A point 10 from the top becomes y 710 from the bottom.
    return {kMousePointerId, {x, 720 - yFromTop}, down};
}

TEST_F(UiFixture, OverlayWindowIsDraggedByItsTitleBar) {
    Rect win{275, 5, 200, 150};
    int calls = 0;
    auto drawWindow = [&] {
        Gui::beginFrame();
        // The call returns where the window now is; storing it back carries a drag from frame to
        // frame.
        win = Gui::window(7, win, "Stats", [&](int id) {
            EXPECT_EQ(id, 7);
            ++calls;
        });
        Gui::endFrame();
    };
    frame({mouseAt(300, 10, false)});
    drawWindow();
    frame({mouseAt(300, 10, true)});  // grab the title bar
    drawWindow();
    EXPECT_EQ(win, (Rect{275, 5, 200, 150}));
    // Moving 50 right and 50 down from the grab takes the window from (275, 5) to (325, 55).
    frame({mouseAt(350, 60, true)});
    drawWindow();
    EXPECT_EQ(win, (Rect{325, 55, 200, 150}));
    frame({mouseAt(360, 70, false)});  // released: stays where it was last dragged
    drawWindow();
    frame({mouseAt(500, 300, false)});
    drawWindow();
    EXPECT_EQ(win, (Rect{325, 55, 200, 150}));
    // A press inside the body does not move it.
    frame({mouseAt(400, 150, true)});
    // The press is 95 below the window's top edge, past the title bar.
    drawWindow();
    frame({mouseAt(450, 190, true)});
    drawWindow();
    EXPECT_EQ(win, (Rect{325, 55, 200, 150}));
    EXPECT_EQ(calls, 7);
}

TEST_F(UiFixture, OverlayButtonClicksOnReleaseInsideItsWindowSpace) {
    Rect win{100, 100, 200, 150};
    int clicks = 0;
    auto draw = [&] {
        Gui::beginFrame();
        Gui::window(1, win, "W", [&](int) {
            if (Gui::button({10, 30, 80, 20}, "Go"))
                ++clicks;  // screen x 110..190, y 130..150 from the top
        });
        Gui::endFrame();
    };
    frame({mouseAt(150, 140, true)});
    draw();
    EXPECT_EQ(clicks, 0);
    frame({mouseAt(150, 140, false)});
    draw();
    EXPECT_EQ(clicks, 1);
    // Pressed outside, released inside: no click.
    frame({mouseAt(20, 20, true)});
    // The point (20, 20) lies outside the window, which starts at (100, 100), so the later release
    // over the button has no press to complete.
    draw();
    frame({mouseAt(150, 140, false)});
    draw();
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiFixture, OverlayDrawColourAndLabelStyle) {
    EXPECT_EQ(Gui::skin().label.fontSize, 12);
    EXPECT_EQ(Gui::skin().label.alignment, TextAnchor::UpperLeft);
    Gui::color = Color(1, 1, 1, 0.25f);
    int before = Draw2D::queuedCount();
    Gui::drawTexture({0, 0, 1280, 720}, nullptr);  // no texture: nothing
    Gui::box({0, 0, 10, 10});
    // The difference covers both calls, so 1 means the box alone was queued.
    EXPECT_EQ(Draw2D::queuedCount() - before, 1);
}

}  // namespace
}  // namespace uitest
