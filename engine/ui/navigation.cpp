/*
 * Keeps one focused control across frames as a raw pointer and checks it against a freshly built
 * list of reachable controls before following it. poll() turns keys and pads into at most one
 * move() and one submit(); both begin with refresh(), which replaces a focus that is no longer
 * listed by the default. focusOn() then hands the look from the old control to the new one.
 * Whether the focus shows is stored apart from the focus itself, so the mouse can hide it without
 * losing the place.
 */
#include "engine/ui/navigation.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/render/draw2d.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer_hook.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_tree.h"

#ifdef KERBLINE_UI_HAS_INPUT
#include "engine/input/input.h"
#endif

namespace eng::ui {
namespace {
constexpr Color kRingColor{1.0f, 0.784f, 0.0f, 1.0f};
constexpr float kRingWidth = 3.0f;
constexpr float kStickThreshold = 0.5f;
// A held direction moves at once, again after 0.4, then every 0.15 while it stays held.
constexpr float kRepeatDelay = 0.4f, kRepeatInterval = 0.15f;

struct NavState {
    // Only compared against live controls, never followed until found among them.
    Selectable* focus = nullptr;
    bool shown = false;
    bool submitted = false;
    // Taken over from a control that went away: follows the screen's default
    // until a key is used (a panel sliding in brings its own default).
    bool provisional = false;
    bool horizontal = true;  // Left / Right move the focus
    int heldDir = -1;        // stick / D-pad direction held (a Move), -1 none
    float repeatIn = 0.0f;
    Vec2 lastMouse{0.0f};
    bool mouseKnown = false;
    // list is the result of the latest refresh and is what live() searches. The other vectors are
    // working space, kept here to reuse their memory.
    std::vector<Selectable*> list, canvasList;
    std::vector<UiItem> items;
    std::vector<Canvas*> canvases;
};
NavState& ns() {
    static NavState s;
    return s;
}

// Exact type tests settle the three known controls; subclasses and other Selectables fall through
// to the dynamic_cast. c must not be null, as typeid would throw.
Selectable* asSelectable(Component* c) {
    const std::type_info& t = typeid(*c);
    if (t == typeid(Button)) return static_cast<Button*>(c);
    if (t == typeid(Slider)) return static_cast<Slider*>(c);
    if (t == typeid(Toggle)) return static_cast<Toggle*>(c);
    return dynamic_cast<Selectable*>(c);
}

bool hasHook(const SceneObject& o) {
    for (auto& c : o.components()) {
        const Component& comp = *c;  // typeid of a plain reference: no call inside typeid
        if (typeid(comp) == typeid(PointerHook) && !comp.destroyed()) return true;
    }
    return false;
}

Rect rectOf(const Selectable& s) {
    if (auto* r = s.sceneObject().getComponent<UiRect>()) return r->screenRect();
    Rect r;
    float scale;
    parentLayout(s.sceneObject(), r, scale);
    return r;
}

// What the mouse would hit at the control's centre is not the control (a
// dialog's blocker lies over it).
bool covered(const Selectable& s, const std::vector<UiItem>& items) {
    // Goes from the last item back, and the first raycast target containing the centre decides. A
    // graphic that handlerFor resolves to the control itself, such as a child label, doesn't hide
    // it. No hit counts as uncovered.
    Vec2 p = rectOf(s).center();
    for (size_t i = items.size(); i-- > 0;) {
        const UiItem& it = items[i];
        if (!it.graphic->raycastTarget()) continue;
        if (!rotatedContains(it.placement.rect, it.placement.rotation, it.placement.pivot, p))
            continue;
        SceneObject* h = EventSystem::handlerFor(&it.graphic->sceneObject());
        return h != &s.sceneObject();
    }
    return false;
}

// Depth first, a parent's control before its children's, which gives the Tab order. An inactive
// object cuts off its whole subtree; a hook skips just this object's control and the children are
// still visited.
void gather(SceneObject& o, std::vector<Selectable*>& out) {
    if (!o.activeSelf() || o.pendingDestroy()) return;
    for (auto& c : o.components()) {
        Selectable* s = asSelectable(c.get());
        if (!s || s->destroyed() || !s->enabled() || !s->interactable() || !s->navigation())
            continue;
        if (hasHook(o)) break;
        out.push_back(s);
        break;  // one control per object
    }
    for (Transform* ch : o.transform().children()) gather(ch->sceneObject(), out);
}

// Every control in the active canvases, whatever its state.
void gatherAll(SceneObject& o, std::vector<Selectable*>& out) {
    if (!o.activeSelf() || o.pendingDestroy()) return;
    for (auto& c : o.components())
        if (Selectable* s = asSelectable(c.get()); s && !s->destroyed()) out.push_back(s);
    for (Transform* ch : o.transform().children()) gatherAll(ch->sceneObject(), out);
}

// A control that lost the focus while still there (greyed, covered) drops its look.
void clearLookIfAlive(Selectable* old) {
    auto& s = ns();
    // The old control may already be destroyed, so its address is looked up among existing ones
    // before it is touched. s.list wouldn't do, as it leaves out greyed and covered controls.
    s.canvasList.clear();
    Canvas::rootCanvases(s.canvases);
    for (Canvas* c : s.canvases) gatherAll(c->sceneObject(), s.canvasList);
    if (std::find(s.canvasList.begin(), s.canvasList.end(), old) != s.canvasList.end())
        old->setFocusShown(false);
    s.canvasList.clear();
}

// Compares addresses without following s, so a dangling pointer may be passed. The answer is only
// as fresh as the last refresh.
bool live(Selectable* s) {
    auto& l = ns().list;
    return s && std::find(l.begin(), l.end(), s) != l.end();
}

Selectable* defaultOf(const std::vector<Selectable*>& l) {
    for (Selectable* s : l)
        if (s->defaultFocus()) return s;
    return l.empty() ? nullptr : l.front();
}

// Refreshes the live list and moves a lost focus to the default.
void refresh() {
    auto& s = ns();
    Navigation::focusable(s.list);
    // A focus that left the list gives way to the default and becomes provisional, so later
    // refreshes ask for the default again and switch if it changed. A focus the user chose stays
    // as long as it is listed.
    bool lost = s.focus && !live(s.focus);
    if (!lost && !s.provisional) return;
    Selectable* next = defaultOf(s.list);
    if (next == s.focus) return;
    // Not lost means provisional here, and that flag is set only together with a non-null focus,
    // so it can be followed. A lost one may be gone and takes the checked path.
    if (!lost)
        s.focus->setFocusShown(false);
    else
        clearLookIfAlive(s.focus);
    s.focus = next;
    s.provisional = next != nullptr;
    if (next) next->setFocusShown(s.shown);
}

void focusOn(Selectable* next) {
    auto& s = ns();
    if (s.focus != next && live(s.focus)) s.focus->setFocusShown(false);
    s.focus = next;
    s.shown = next != nullptr;
    s.provisional = false;
    if (next) next->setFocusShown(true);
}

Selectable* nearest(Selectable* from, Vec2 dir) {
    Rect fr = rectOf(*from);
    Vec2 c = fr.center();
    bool horizontal = dir.x != 0.0f;
    Selectable* best = nullptr;
    float bestScore = 0.0f;
    for (Selectable* s : ns().list) {
        if (s == from) continue;
        Rect r = rectOf(*s);
        Vec2 d = r.center() - c;
        float along = d.x * dir.x + d.y * dir.y;
        // Leaves out controls that lie behind the starting one or level with it.
        if (along <= 0.5f) continue;
        float across = std::fabs(d.x * dir.y - d.y * dir.x);
        // Same row (or column) first, then the 45-degree cone that way; nothing
        // further off. Within a tier, straight ahead beats closer but off-line.
        bool sameLine = horizontal ? (r.y < fr.yMax() && fr.y < r.yMax())
                                   : (r.x < fr.xMax() && fr.x < r.xMax());
        if (!sameLine && across > along) continue;
        // Going right, a same-row control 65 ahead scores 65 and beats one 50 ahead but 10 off, at
        // 50 + 20 = 70. One outside the row, 40 ahead and 40 across, scores 1000120, so it wins
        // only when the row offers nothing.
        float score = along + 2.0f * across + (sameLine ? 0.0f : 1e6f);
        if (!best || score < bestScore) {
            best = s;
            bestScore = score;
        }
    }
    return best;
}

// A slider takes the keys along its own axis; true if it did.
bool stepSlider(Selectable* sel, Navigation::Move m) {
    auto* sl = dynamic_cast<Slider*>(sel);
    if (!sl) return false;
    using D = Slider::Direction;
    bool vertical = sl->direction() == D::BottomToTop || sl->direction() == D::TopToBottom;
    int sign = 0;
    if (!vertical && m == Navigation::Move::Right) sign = 1;
    if (!vertical && m == Navigation::Move::Left) sign = -1;
    if (vertical && m == Navigation::Move::Up) sign = 1;
    if (vertical && m == Navigation::Move::Down) sign = -1;
    // Keys across the slider's axis, and Next / Previous, are left to move the focus.
    if (sign == 0) return false;
    // Up to here sign follows the screen; on a RightToLeft slider Right leads towards the minimum,
    // so it flips.
    if (sl->direction() == D::RightToLeft || sl->direction() == D::TopToBottom) sign = -sign;
    float step = sl->wholeNumbers() ? 1.0f : std::fabs(sl->maxValue() - sl->minValue()) / 20.0f;
    // A range may run downwards: with min 10 and max 0 the step is 0.5, and Right on a
    // left-to-right slider subtracts it to approach the max.
    float toMax = sl->maxValue() >= sl->minValue() ? 1.0f : -1.0f;
    sl->setValue(sl->value() + sign * toMax * step);
    // True even if the value was already at its end, so holding the key doesn't jump off the
    // slider.
    return true;
}
}  // namespace

void Navigation::focusable(std::vector<Selectable*>& out) {
    auto& s = ns();
    out.clear();
    Canvas::rootCanvases(s.canvases);
    // Runs from the last canvas to the first and stops once one yields a reachable control. A
    // canvas whose controls are all covered or off screen is passed over.
    for (size_t i = s.canvases.size(); i-- > 0 && out.empty();) {
        s.canvasList.clear();
        gather(s.canvases[i]->sceneObject(), s.canvasList);
        if (s.canvasList.empty()) continue;
        collectUi(s.items);
        Vec2 screen = screenSize();
        for (Selectable* c : s.canvasList) {
            // Off screen (a panel slid away) or under a dialog's blocker: not reachable.
            Vec2 p = rectOf(*c).center();
            if (p.x < 0.0f || p.y < 0.0f || p.x > screen.x || p.y > screen.y) continue;
            if (!covered(*c, s.items)) out.push_back(c);
        }
    }
    s.items.clear();
}

Selectable* Navigation::focused() {
    refresh();
    return ns().focus;
}

// The refresh comes first so that live() judges by the current list. A control that can't be
// reached now clears the focus instead of taking it.
void Navigation::setFocus(Selectable* sel) {
    refresh();
    focusOn(live(sel) ? sel : nullptr);
}

bool Navigation::move(Move m) {
    auto& s = ns();
    refresh();
    if (s.list.empty()) return false;
    if (!s.focus) {
        focusOn(defaultOf(s.list));
        return true;
    }
    if (!s.shown) {  // after the mouse: show where the focus is first
        focusOn(s.focus);
        return true;
    }
    // Using a key makes the focus the user's choice, so refresh() stops following the default.
    s.provisional = false;
    if (stepSlider(s.focus, m)) return true;
    Selectable* next = nullptr;
    if (m == Move::Next || m == Move::Previous) {
        auto it = std::find(s.list.begin(), s.list.end(), s.focus);
        // After refresh() the focus is in the list, so i is valid. With 3 controls, Next from 2
        // gives 3 % 3 = 0 and Previous from 0 gives (0 + 3 - 1) % 3 = 2; adding n first avoids
        // unsigned wrap-around.
        size_t i = static_cast<size_t>(it - s.list.begin()), n = s.list.size();
        next = s.list[m == Move::Next ? (i + 1) % n : (i + n - 1) % n];
    } else {
        Vec2 dir = m == Move::Left    ? Vec2(-1, 0)
                   : m == Move::Right ? Vec2(1, 0)
                   : m == Move::Up    ? Vec2(0, 1)
                                      : Vec2(0, -1);
        next = nearest(s.focus, dir);
    }
    if (next) focusOn(next);
    return true;
}

bool Navigation::submit() {
    auto& s = ns();
    refresh();
    if (!s.focus) s.focus = defaultOf(s.list);
    if (!s.focus) return false;
    Selectable* target = s.focus;
    focusOn(target);
    // Raised before the click runs, so code called by the click already sees it. A focused slider
    // raises it too, though it gets no click.
    s.submitted = true;
    PointerEventData e;
    e.position = rectOf(*target).center();
    e.pressPosition = e.position;
    e.pointerPress = &target->sceneObject();
    // The control's own click handling: a button clicks, a toggle flips.
    if (auto* b = dynamic_cast<Button*>(target))
        b->onPointerClick(e);
    else if (auto* t = dynamic_cast<Toggle*>(target))
        t->onPointerClick(e);
    return true;
}

// Ask after poll() has run in the frame; before it, the answer is still the previous frame's.
bool Navigation::submittedThisFrame() { return ns().submitted; }

void Navigation::poll() {
    auto& s = ns();
    s.submitted = false;
#ifdef KERBLINE_UI_HAS_INPUT
    // The mouse takes over: hide the focus look until the next key.
    Vec2 mouse = Input::mousePosition();
    // Without mouseKnown the first poll would compare against a position never read and take the
    // difference for movement.
    bool mouseUsed =
        (s.mouseKnown && mouse != s.lastMouse) || Input::getMouseButtonDown(MouseButton::Left);
    s.lastMouse = mouse;
    s.mouseKnown = true;
    if (mouseUsed && s.shown) {
        s.shown = false;
        if (live(s.focus)) s.focus->setFocusShown(false);
    }

    int move = -1;
    bool shift = Input::getKey(Key::LeftShift) || Input::getKey(Key::RightShift);
    if (Input::getKeyDown(Key::Tab))
        move = static_cast<int>(shift ? Move::Previous : Move::Next);
    else if (s.horizontal && Input::getKeyDown(Key::Left))
        move = static_cast<int>(Move::Left);
    else if (s.horizontal && Input::getKeyDown(Key::Right))
        move = static_cast<int>(Move::Right);
    else if (Input::getKeyDown(Key::Up))
        move = static_cast<int>(Move::Up);
    else if (Input::getKeyDown(Key::Down))
        move = static_cast<int>(Move::Down);
    bool press = Input::getKeyDown(Key::Return) || Input::getKeyDown(Key::KeypadEnter) ||
                 Input::getKeyDown(Key::Space);

    // Gamepads: D-pad or left stick, repeating while held.
    int held = -1;
    for (int pad = 0; pad < Input::gamepadCount(); ++pad) {
        if (Input::gamepadButtonDown(PadButton::A, pad)) press = true;
        float x = Input::gamepadAxis(PadAxis::LeftX, pad),
              y = Input::gamepadAxis(PadAxis::LeftY, pad);
        // The stick's x is tested before y, so a diagonal of (0.7, 0.8) reads as Right.
        if (Input::gamepadButton(PadButton::DPadLeft, pad) || x < -kStickThreshold)
            held = static_cast<int>(Move::Left);
        else if (Input::gamepadButton(PadButton::DPadRight, pad) || x > kStickThreshold)
            held = static_cast<int>(Move::Right);
        else if (Input::gamepadButton(PadButton::DPadUp, pad) || y > kStickThreshold)
            held = static_cast<int>(Move::Up);
        else if (Input::gamepadButton(PadButton::DPadDown, pad) || y < -kStickThreshold)
            held = static_cast<int>(Move::Down);
        if (!s.horizontal &&
            (held == static_cast<int>(Move::Left) || held == static_cast<int>(Move::Right)))
            held = -1;
        if (held >= 0) break;
    }
    if (held < 0)
        s.heldDir = -1;
    else if (held != s.heldDir) {
        s.heldDir = held;
        s.repeatIn = kRepeatDelay;
        if (move < 0) move = held;
    } else {
        s.repeatIn -= Time::unscaledDeltaTime();
        if (s.repeatIn <= 0.0f) {
            // Set rather than added to, so one long frame yields a single move, not a burst.
            s.repeatIn = kRepeatInterval;
            if (move < 0) move = held;
        }
    }

    // The move goes first, so a press in the same frame acts on the control just reached.
    if (move >= 0) Navigation::move(static_cast<Move>(move));
    if (press) Navigation::submit();
    // Keep a lost focus moving to the default while the screen changes.
    if (!press && move < 0 && s.focus) refresh();
#endif
}

void Navigation::drawHighlight() {
    auto& s = ns();
    if (!s.focus || !s.shown) return;
    // Runs after the cheap test, so a hidden focus costs no tree walk. It can leave no focus at
    // all, hence the second check.
    refresh();
    if (!s.focus) return;
    Graphic* g = s.focus->targetGraphic();
    Rect r = rectOf(*s.focus);
    if (g)
        if (auto* gr = g->sceneObject().getComponent<UiRect>()) r = gr->screenRect();
    const float w = kRingWidth;
    // For r at (100, 50) sized 80 by 20, the bottom bar starts at (97, 47) and is 86 by 3. The
    // horizontal bars take the corners, so the side bars need only the height of r and nothing
    // overlaps.
    Draw2D::quad({r.x - w, r.y - w, r.w + 2 * w, w}, kRingColor);
    Draw2D::quad({r.x - w, r.yMax(), r.w + 2 * w, w}, kRingColor);
    Draw2D::quad({r.x - w, r.y, w, r.h}, kRingColor);
    Draw2D::quad({r.xMax(), r.y, w, r.h}, kRingColor);
}

// Only poll() consults this; a direct move() to the left or right still works.
void Navigation::setHorizontalMoves(bool on) { ns().horizontal = on; }
bool Navigation::horizontalMoves() { return ns().horizontal; }

void Navigation::reset() {
    auto& s = ns();
    // Dropped without calling setFocusShown, since the control may already be destroyed.
    s.focus = nullptr;
    s.horizontal = true;
    s.shown = s.submitted = s.provisional = false;
    s.heldDir = -1;
    s.repeatIn = 0.0f;
    // The next poll then takes the mouse position as a new start instead of as movement.
    s.mouseKnown = false;
    s.list.clear();
    s.canvasList.clear();
    s.items.clear();
}

}  // namespace eng::ui
