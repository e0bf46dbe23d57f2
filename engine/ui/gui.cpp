/*
 * Draws overlay widgets and answers pointer tests within the same call, keeping only a skin, a
 * content origin and one window drag in shared state. Rectangles are relative to that origin:
 * toScreen flips them into Draw2D's frame and localPointer brings the pointer into theirs.
 * window() shifts the origin while its contents callback runs. beginFrame has to precede the
 * frame's widgets, since it clears the origin, the clip and a stale drag.
 */
#include "engine/ui/gui.h"

#include <climits>

#include "engine/render/draw2d.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/font.h"

namespace eng {
namespace {
struct GuiState {
    ui::GuiSkin skin;
    Vec2 origin{0.0f};  // top-left of the current window's contents
    // INT_MIN stands for no drag, so it can't serve as a window id.
    int dragId = INT_MIN;
    Vec2 grab{0.0f};
};
GuiState& gs() {
    static GuiState s;
    return s;
}

Color mul(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Overlay rectangle (top-left origin, relative to the current window) to screen pixels.
Rect toScreen(const Rect& r) {
    float h = ui::screenSize().y;
    float x = gs().origin.x + r.x, top = gs().origin.y + r.y;
    // Flips y: on a screen 600 high with the origin at 0, a rectangle at y 10 of height 20 gets
    // its bottom edge at 600 - 10 - 20 = 570.
    return {x, h - top - r.h, r.w, r.h};
}

// Pointer position relative to the current window.
Vec2 localPointer(Vec2 p) { return p - gs().origin; }

bool inside(const Rect& r, Vec2 p) {
    return p.x >= r.x && p.x <= r.x + r.w && p.y >= r.y && p.y <= r.y + r.h;
}

void drawText(const Rect& r, std::string_view text, const ui::GuiStyle& st) {
    if (text.empty()) return;
    if (ui::Font* f = ui::Font::get(st.bold))
        f->draw(toScreen(r), text, static_cast<float>(st.fontSize), st.alignment,
                mul(st.textColor, Gui::color));
}
}  // namespace

ui::GuiSkin& Gui::skin() { return gs().skin; }

void Gui::label(const Rect& r, std::string_view text) { drawText(r, text, gs().skin.label); }

void Gui::label(const Rect& r, std::string_view text, const ui::GuiStyle& style) {
    drawText(r, text, style);
}

void Gui::drawTexture(const Rect& r, const Texture* tex) {
    if (!tex) return;
    Draw2D::quad(toScreen(r), color, tex);
}

void Gui::box(const Rect& r, std::string_view text) {
    Draw2D::quad(toScreen(r), mul(Color(0.12f, 0.12f, 0.12f, 0.8f), color));
    drawText({r.x, r.y + 2.0f, r.w, r.h - 2.0f}, text, gs().skin.box);
}

bool Gui::button(const Rect& r, std::string_view text) {
    const auto& p = ui::EventSystem::overlayPointer();
    bool over = inside(r, localPointer(p.position));
    bool held = p.down && over && inside(r, localPointer(p.pressPosition));
    Color face = held   ? Color(0.45f, 0.45f, 0.45f, 0.9f)
                 : over ? Color(0.35f, 0.35f, 0.35f, 0.9f)
                        : Color(0.25f, 0.25f, 0.25f, 0.9f);
    Draw2D::quad(toScreen(r), mul(face, color));
    drawText(r, text, gs().skin.button);
    // Both ends of the click must lie inside, so a press begun elsewhere and dragged onto the
    // button doesn't click.
    return p.released && over && inside(r, localPointer(p.pressPosition));
}

Rect Gui::window(int id, const Rect& r, std::string_view title,
                 const std::function<void(int)>& contents) {
    auto& s = gs();
    const auto& p = ui::EventSystem::overlayPointer();
    Rect out = r;
    Vec2 lp = localPointer(p.position);
    // While one window holds the drag no other can start one, so where title bars overlap the
    // window called first wins.
    if (p.pressed && s.dragId == INT_MIN && inside({r.x, r.y, r.w, kTitleBarHeight}, lp)) {
        s.dragId = id;
        s.grab = lp - Vec2(r.x, r.y);
    }
    if (s.dragId == id) {
        // Pressing at (50, 10) on a window at (40, 5) stores a grab of (10, 5); a pointer at (80,
        // 30) then puts the window at (70, 25). The release frame still moves it before the drag
        // ends.
        out.x = lp.x - s.grab.x;
        out.y = lp.y - s.grab.y;
        if (!p.down) s.dragId = INT_MIN;
    }
    Draw2D::quad(toScreen(out), mul(Color(0.12f, 0.12f, 0.12f, 0.85f), color));
    Draw2D::quad(toScreen({out.x, out.y, out.w, kTitleBarHeight}),
                 mul(Color(0.2f, 0.2f, 0.2f, 0.9f), color));
    drawText({out.x, out.y + 2.0f, out.w, kTitleBarHeight}, title, s.skin.window);
    if (contents) {
        Vec2 saved = s.origin;
        // Taken before the origin shifts, because out is relative to the outer origin.
        Rect screen = toScreen(out);
        s.origin += Vec2(out.x, out.y);
        Draw2D::setClip(screen);
        contents(id);
        Draw2D::setClip({0, 0, 0, 0});
        s.origin = saved;
    }
    return out;
}

void Gui::beginFrame() {
    gs().origin = Vec2(0.0f);
    // A window that stopped being drawn mid-drag must not keep the grab.
    if (!ui::EventSystem::overlayPointer().down) gs().dragId = INT_MIN;
    Draw2D::setClip({0, 0, 0, 0});
}

void Gui::endFrame() { Draw2D::setClip({0, 0, 0, 0}); }

void Gui::reset() {
    // Assigns into the same static object, so references obtained from skin() stay valid and see
    // the default styles.
    gs() = GuiState{};
    color = Color::white();
}

}  // namespace eng
