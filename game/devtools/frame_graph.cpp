/*
 * Keeps recent frame timings in a ring buffer and paints them as stacked bars with a text legend.
 * record overwrites the oldest sample once the buffer is full, and both mean and draw work out
 * their indices from mNext and mCount. The bars use pixels counted from the bottom of the screen,
 * while the legend is placed from the top.
 */
#include "game/devtools/frame_graph.h"

#include <algorithm>
#include <cstdio>

#include "engine/render/draw2d.h"
#include "engine/ui/canvas.h"
#include "engine/ui/gui.h"

namespace game {
namespace {
const eng::Color kFixed{0.25f, 0.5f, 1.0f, 0.95f};
const eng::Color kPhysics{1.0f, 0.6f, 0.1f, 0.95f};
const eng::Color kUpdate{0.3f, 0.9f, 0.3f, 0.95f};
const eng::Color kDraw{0.9f, 0.3f, 0.85f, 0.95f};
const eng::Color kOther{0.55f, 0.55f, 0.55f, 0.95f};
const eng::Color kFrame{1.0f, 1.0f, 1.0f, 0.9f};

constexpr float kBarW = 2.0f;
constexpr float kHeight = 160.0f;
constexpr float kScaleMs = 40.0f;  // full height
}  // namespace

// mNext is the slot to write next, so it points at the oldest sample once mCount has reached
// kFrames. mCount stops there while mNext wraps from 239 to 0.
void FrameGraph::record(const eng::FrameTimings& t, float frameMs) {
    mSamples[static_cast<size_t>(mNext)] = Sample{t, frameMs};
    mNext = (mNext + 1) % kFrames;
    mCount = std::min(mCount + 1, kFrames);
}

void FrameGraph::clear() {
    mNext = 0;
    mCount = 0;
}

// The times come back as means, but steps stays a sum over the samples used; draw does that
// division itself. With nothing recorded or n at zero, everything is zero.
eng::FrameTimings FrameGraph::mean(int n, float* frameMs) const {
    eng::FrameTimings m;
    float frame = 0.0f;
    n = std::min(n, mCount);
    for (int i = 0; i < n; ++i) {
        // Walks back from the newest sample. Adding kFrames keeps the left side of % from going
        // negative: with mNext 0 and i 0 the index is 239.
        const Sample& s = mSamples[static_cast<size_t>((mNext - 1 - i + kFrames) % kFrames)];
        m.fixedUpdateMs += s.t.fixedUpdateMs;
        m.physicsMs += s.t.physicsMs;
        m.updateMs += s.t.updateMs;
        m.drawMs += s.t.drawMs;
        m.totalMs += s.t.totalMs;
        m.steps += s.t.steps;
        frame += s.frameMs;
    }
    if (n > 0) {
        const float k = 1.0f / static_cast<float>(n);
        m.fixedUpdateMs *= k;
        m.physicsMs *= k;
        m.updateMs *= k;
        m.drawMs *= k;
        m.totalMs *= k;
        frame *= k;
    }
    if (frameMs) *frameMs = frame;
    return m;
}

void FrameGraph::draw() const {
    // Draw2D: pixels, origin bottom left.
    // Above the on-screen pedals and steering buttons of the race screen.
    const float x0 = 10.0f, y0 = 190.0f;
    const float w = kBarW * kFrames;
    // 160 px for 40 ms gives 4 px per ms, so the guides sit about 67 and 133 px up.
    const float px = kHeight / kScaleMs;
    eng::Draw2D::quad({x0 - 4.0f, y0 - 4.0f, w + 8.0f, kHeight + 46.0f},
                      {0.05f, 0.05f, 0.07f, 0.72f});
    for (float guide : {1000.0f / 60.0f, 1000.0f / 30.0f})
        eng::Draw2D::quad({x0, y0 + guide * px, w, 1.0f}, {1.0f, 1.0f, 1.0f, 0.35f});
    // Oldest frame on the left.
    for (int i = 0; i < mCount; ++i) {
        // Index of the i-th oldest sample: with a full buffer and mNext 5, i 0 gives slot 5, the
        // one to be overwritten next.
        const Sample& s = mSamples[static_cast<size_t>((mNext - mCount + i + kFrames) % kFrames)];
        // A partly filled graph is pushed to the right edge, so the newest bar stays in the same
        // column.
        const float x = x0 + kBarW * static_cast<float>(kFrames - mCount + i);
        const float other = std::max(
            0.0f, s.t.totalMs - s.t.fixedUpdateMs - s.t.physicsMs - s.t.updateMs - s.t.drawMs);
        float y = y0;
        auto seg = [&](float v, const eng::Color& c) {
            // Cuts each part to the room left below the top: after 30 ms (120 px), a 20 ms part
            // gets 40 px instead of 80, and the parts above it get nothing.
            const float h = std::min(v * px, y0 + kHeight - y);
            if (h > 0.0f) eng::Draw2D::quad({x, y, kBarW, h}, c);
            y += std::max(h, 0.0f);
        };
        seg(s.t.fixedUpdateMs, kFixed);
        seg(s.t.physicsMs, kPhysics);
        seg(s.t.updateMs, kUpdate);
        seg(s.t.drawMs, kDraw);
        seg(other, kOther);
        // The whole frame interval (swap, pacing wait included) as a tick.
        const float fy = y0 + std::min(s.frameMs * px, kHeight);
        eng::Draw2D::quad({x, fy, kBarW, 1.5f}, kFrame);
    }

    // Legend: means of the last second (60 frames), in the overlay's top-left frame.
    float frame = 0.0f;
    const eng::FrameTimings m = mean(60, &frame);
    // Converts to a distance from the top: on a screen 720 px high this is 330, and the two 18 px
    // rows end 4 px above the bar area.
    const float top = eng::ui::screenSize().y - (y0 + kHeight + 40.0f);
    eng::ui::GuiStyle st;
    st.fontSize = 13;
    char line[160];
    // Outside the engine's frame: the buffer swap (where a software rasteriser
    // does much of its work) and the wait for the next frame.
    std::snprintf(
        line, sizeof line,
        "frame %.1f ms (%.0f fps)   engine %.2f   swap+wait %.2f   steps/frame %.2f",
        static_cast<double>(frame), frame > 0.0f ? 1000.0 / static_cast<double>(frame) : 0.0,
        static_cast<double>(m.totalMs), static_cast<double>(std::max(0.0f, frame - m.totalMs)),
        mCount ? static_cast<double>(m.steps) / std::min(60, mCount) : 0.0);
    st.textColor = kFrame;
    eng::Gui::label({x0, top, w, 18.0f}, line, st);
    struct Item {
        const char* name;
        float ms;
        eng::Color c;
    };
    const float other =
        std::max(0.0f, m.totalMs - m.fixedUpdateMs - m.physicsMs - m.updateMs - m.drawMs);
    const Item items[] = {{"fixed", m.fixedUpdateMs, kFixed},
                          {"physics", m.physicsMs, kPhysics},
                          {"update", m.updateMs, kUpdate},
                          {"draw", m.drawMs, kDraw},
                          {"other", other, kOther}};
    float x = x0;
    for (const Item& it : items) {
        std::snprintf(line, sizeof line, "%s %.2f", it.name, static_cast<double>(it.ms));
        st.textColor = it.c;
        eng::Gui::label({x, top + 18.0f, 100.0f, 18.0f}, line, st);
        x += 96.0f;
    }
}

}  // namespace game
