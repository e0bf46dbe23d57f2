/*
 * Turns each frame's list of pointer inputs into enter, exit, down, up, click and drag events on
 * scene objects. The polled feed ends up in process, which collects the UI items, makes sure each
 * incoming pointer has a record, and runs step on it; step hit-tests, settles hover and then
 * handles the press. The records sit in one static state and hold raw object pointers, so an
 * object must be passed to forget before it goes away. Handlers run in the middle of this and may
 * change the state, which is why it is read again after events. The overlay pointer is worked out
 * last, from the raw input without hit tests.
 */
#include "engine/ui/event_system.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_tree.h"

namespace eng::ui {
namespace {
// What is remembered about a pointer between frames. pos is the last position, used for the delta;
// seen marks pointers present in the current input; hover and press are not owned and become null
// through forget.
struct PointerState {
    int id = 0;
    Vec2 pos{0.0f};
    Vec2 pressPos{0.0f};
    bool down = false;
    bool seen = false;
    bool overUi = false;
    SceneObject* hover = nullptr;
    SceneObject* press = nullptr;
};

struct EsState {
    std::vector<PointerState> pointers;
    // Filled only while routing or raycasting and then cleared, since the items point at graphics;
    // keeping the vector reuses its storage.
    std::vector<UiItem> items;
    std::vector<PointerInput> feedBuf;
    EventSystem::Feed feed;
    EventSystem::OverlayPointer overlay;
    int overlayId = kMousePointerId;
};
EsState& es() {
    static EsState s;
    return s;
}

Graphic* hitTest(const std::vector<UiItem>& items, Vec2 p) {
    // Runs from the last drawn item back to the first, so the topmost hit wins. Graphics that are
    // not raycast targets let the pointer through to what lies below.
    for (size_t i = items.size(); i-- > 0;) {
        const UiItem& it = items[i];
        if (!it.graphic->raycastTarget()) continue;
        if (rotatedContains(it.placement.rect, it.placement.rotation, it.placement.pivot, p))
            return it.graphic;
    }
    return nullptr;
}

void send(SceneObject* obj, PointerEventType type, const PointerEventData& e) {
    // Null is normal here: a pointer may hover over nothing or have pressed on empty space.
    if (!obj) return;
    // Handlers may add components or disable themselves; index the live list.
    for (size_t i = 0; i < obj->components().size(); ++i) {
        auto* h = dynamic_cast<PointerHandler*>(obj->components()[i].get());
        // Tested right before each call, because a handler earlier in the list may have disabled
        // or destroyed this one.
        if (!h || h->destroyed() || !h->isActiveAndEnabled()) continue;
        switch (type) {
            case PointerEventType::PointerEnter:
                h->onPointerEnter(e);
                break;
            case PointerEventType::PointerExit:
                h->onPointerExit(e);
                break;
            case PointerEventType::PointerDown:
                h->onPointerDown(e);
                break;
            case PointerEventType::PointerUp:
                h->onPointerUp(e);
                break;
            case PointerEventType::PointerClick:
                h->onPointerClick(e);
                break;
            case PointerEventType::Drag:
                h->onDrag(e);
                break;
        }
    }
}

void press(PointerState& ps, SceneObject* target, PointerEventData& e, Vec2 pos) {
    // The target may be null. Recording that matters: a press begun on empty space and let go over
    // a button then makes no click.
    ps.press = target;
    ps.pressPos = pos;
    e.pressPosition = pos;
    e.pointerPress = target;
    send(target, PointerEventType::PointerDown, e);
}

void release(PointerState& ps, SceneObject* target, PointerEventData& e) {
    SceneObject* pressed = ps.press;
    // Cleared before the up event goes out, so a handler that asks already finds the press ended.
    ps.press = nullptr;
    e.pressPosition = ps.pressPos;
    e.pointerPress = pressed;
    send(pressed, PointerEventType::PointerUp, e);
    // A click needs the release to land on the object that took the press. The hover test also
    // covers an up handler that disables that object: forget sets hover to null and no click
    // follows.
    if (pressed && pressed == target && ps.hover == target)
        send(pressed, PointerEventType::PointerClick, e);
}

void step(size_t index, Vec2 pos, bool down, bool pressedNow = false, bool releasedNow = false) {
    auto& ptrs = es().pointers;
    Graphic* g = hitTest(es().items, pos);
    SceneObject* target = g ? EventSystem::handlerFor(&g->sceneObject()) : nullptr;
    PointerEventData e;
    e.pointerId = ptrs[index].id;
    e.position = pos;
    // Has to be computed before pos is overwritten below.
    e.delta = pos - ptrs[index].pos;
    // True for any raycast target that was hit, even one with no handler above it, so plain panels
    // count as UI too.
    ptrs[index].overUi = g != nullptr;
    // Saved before down is overwritten; the press cases below are chosen by comparing the two.
    bool wasDown = ptrs[index].down;
    ptrs[index].pos = pos;
    ptrs[index].down = down;

    if (target != ptrs[index].hover) {
        SceneObject* old = ptrs[index].hover;
        // Stored before the exit event so that forget, called from a handler, can null it; the
        // test after the event relies on this.
        ptrs[index].hover = target;
        e.pressPosition = ptrs[index].pressPos;
        e.pointerPress = ptrs[index].press;
        send(old, PointerEventType::PointerExit, e);
        // The exit handler may have disabled the new target.
        if (ptrs[index].hover == target) send(target, PointerEventType::PointerEnter, e);
    }
    // Handlers below may add pointers; refer to this one by index only.
    if (down && !wasDown) {
        press(ptrs[index], target, e, pos);
    } else if (down && wasDown && releasedNow && pressedNow) {
        // Let go and pressed again within the frame: a click, then the new press.
        release(ptrs[index], target, e);
        press(ptrs[index], target, e, pos);
    } else if (down && wasDown && e.delta != Vec2(0.0f) && ptrs[index].press) {
        // A drag needs movement and a press that is still held by an object. The frame of the
        // press itself sends none, as it takes the first branch.
        e.pressPosition = ptrs[index].pressPos;
        e.pointerPress = ptrs[index].press;
        send(ptrs[index].press, PointerEventType::Drag, e);
    } else if (!down && wasDown) {
        release(ptrs[index], target, e);
    } else if (!down && !wasDown && pressedNow) {
        // Pressed and released between two frames (a quick tap, a synthetic click).
        press(ptrs[index], target, e, pos);
        release(ptrs[index], target, e);
    }
}

void updateOverlay(const std::vector<PointerInput>& in) {
    auto& s = es();
    auto& o = s.overlay;
    // Keep following the pointer that holds the overlay; else take any pointer
    // that is down, else the mouse.
    const PointerInput* chosen = nullptr;
    if (o.down)
        for (auto& p : in)
            if (p.id == s.overlayId) chosen = &p;
    if (!chosen)
        for (auto& p : in)
            if (p.down) {
                chosen = &p;
                break;
            }
    if (!chosen)
        for (auto& p : in)
            if (p.id == kMousePointerId) chosen = &p;
    bool down = chosen && chosen->down;
    bool tap = chosen && !down && !o.down && chosen->pressed;  // down and up within the frame
    if (chosen) {
        s.overlayId = chosen->id;
        // Flips y to the overlay's top-left origin: on a screen 1080 high, y = 1000 becomes 80.
        o.position = {chosen->position.x, screenSize().y - chosen->position.y};
    }
    // Both edges compare with last frame's o.down, so they must be set before it is updated. A tap
    // sets pressed and released together while down stays false.
    o.pressed = (down && !o.down) || tap;
    o.released = (!down && o.down) || tap;
    o.down = down;
    if (o.pressed) o.pressPosition = o.position;
}
}  // namespace

void EventSystem::setFeed(Feed f) { es().feed = std::move(f); }

void EventSystem::poll() {
    auto& s = es();
    s.feedBuf.clear();
    // Without a feed the list stays empty and process still runs, which releases pointers known
    // from before.
    if (s.feed) s.feed(s.feedBuf);
    process(s.feedBuf);
}

void EventSystem::process(const std::vector<PointerInput>& in) {
    auto& s = es();
    collectUi(s.items);
    for (auto& p : s.pointers) p.seen = false;
    // Add new pointers first so indices stay valid while events run.
    for (auto& p : in) {
        auto it = std::find_if(s.pointers.begin(), s.pointers.end(),
                               [&](const PointerState& st) { return st.id == p.id; });
        if (it == s.pointers.end()) {
            PointerState st;
            st.id = p.id;
            // Starting at the current position makes the first delta zero instead of a jump from
            // the origin.
            st.pos = p.position;
            s.pointers.push_back(st);
            it = s.pointers.end() - 1;
        }
        it->seen = true;
    }
    for (auto& p : in) {
        // The record is searched by id for each input, since a handler may have called reset and
        // emptied the list; the pointer is then skipped.
        size_t i = 0;
        while (i < s.pointers.size() && s.pointers[i].id != p.id) ++i;
        if (i < s.pointers.size()) step(i, p.position, p.down, p.pressed, p.released);
    }
    // A pointer that vanished (a finger lifted between frames) is released where it was.
    for (size_t i = 0; i < s.pointers.size(); ++i)
        if (!s.pointers[i].seen) {
            // Sends the up event if the pointer was down, and a click if it is still over the
            // pressed object. The exit event follows below, because the pointer itself is gone.
            step(i, s.pointers[i].pos, false);
            PointerEventData e;
            e.pointerId = s.pointers[i].id;
            e.position = s.pointers[i].pos;
            SceneObject* h = s.pointers[i].hover;
            s.pointers[i].hover = nullptr;
            send(h, PointerEventType::PointerExit, e);
        }
    // Erased only after the loop, so the indices used there stay valid.
    std::erase_if(s.pointers, [](const PointerState& st) { return !st.seen; });
    // Touch pointers live only while the finger is on the screen.
    for (auto& st : s.pointers)
        if (st.id != kMousePointerId && !st.down && st.hover) {
            PointerEventData e;
            e.pointerId = st.id;
            e.position = st.pos;
            SceneObject* h = st.hover;
            st.hover = nullptr;
            send(h, PointerEventType::PointerExit, e);
        }
    updateOverlay(in);
    // Graphics may go away before the next frame.
    s.items.clear();
}

void EventSystem::reset() {
    // The feed is kept, so polling goes on with fresh records after a reset.
    es().pointers.clear();
    es().items.clear();
    es().overlay = {};
    es().overlayId = kMousePointerId;
}

Graphic* EventSystem::raycast(Vec2 p) {
    auto& s = es();
    collectUi(s.items);
    Graphic* g = hitTest(s.items, p);
    s.items.clear();
    return g;
}

SceneObject* EventSystem::handlerFor(SceneObject* hit) {
    // The hit object itself is tried first, then its parents. A label without a handler inside a
    // button yields the button; objects whose handlers are all disabled are passed over.
    for (SceneObject* o = hit; o; o = o->parent())
        for (auto& c : o->components())
            if (auto* h = dynamic_cast<PointerHandler*>(c.get());
                h && !h->destroyed() && h->isActiveAndEnabled())
                return o;
    return nullptr;
}

SceneObject* EventSystem::pressedObject(int id) {
    for (auto& p : es().pointers)
        if (p.id == id) return p.down ? p.press : nullptr;
    return nullptr;
}

bool EventSystem::isPointerOverUi(int id) {
    for (auto& p : es().pointers)
        if (p.id == id) return p.overUi;
    return false;
}

const EventSystem::OverlayPointer& EventSystem::overlayPointer() { return es().overlay; }

void EventSystem::forget(SceneObject* obj) {
    // Several pointers can hold the same object, so the whole list is searched. No events are
    // sent; if the object can take events again later, the next step over it sends a new enter.
    for (auto& p : es().pointers) {
        if (p.hover == obj) p.hover = nullptr;
        if (p.press == obj) p.press = nullptr;
    }
}

}  // namespace eng::ui
