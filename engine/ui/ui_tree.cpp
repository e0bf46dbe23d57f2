/*
 * Flattens the canvas trees into a list of graphics with their placements, then draws that list.
 * collectUi() starts visit() at each root canvas, and visit() hands rectangle, scale and summed
 * rotation down to the children. An object's own graphics are listed before those of its children,
 * so list order is drawing order: parents first, later siblings after earlier ones.
 */
#include "engine/ui/ui_tree.h"

#include <iterator>
#include <typeinfo>

#include "engine/core/scene_object.h"
#include "engine/render/draw2d.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/pointer_hook.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_rect.h"

namespace eng::ui {
namespace {
// The walk runs twice a frame over every UI object: the engine's own types are
// told apart by exact type, which is much cheaper than a cross-cast. Even so,
// comparing type_info objects may compare their names, so the answer, which
// depends on the type alone, is kept per type_info object (a run has a few).
enum class Kind : unsigned char { Rect, Image, Text, RawImage, NotGraphic, Graphic };

// Exact comparison misses no UiRect, since that class is final. A class derived from Image or
// Button matches none of these tests and is settled by the cast at the end.
Kind classify(const std::type_info& t, Component* c) {
    if (t == typeid(UiRect)) return Kind::Rect;
    if (t == typeid(Image)) return Kind::Image;
    if (t == typeid(Text)) return Kind::Text;
    if (t == typeid(RawImage)) return Kind::RawImage;
    if (t == typeid(Button) || t == typeid(Slider) || t == typeid(Toggle) ||
        t == typeid(PointerHook) || t == typeid(Canvas))
        return Kind::NotGraphic;
    return dynamic_cast<Graphic*>(c) ? Kind::Graphic : Kind::NotGraphic;
}

Kind kindOf(Component* c) {
    struct Seen {
        const std::type_info* type;
        Kind kind;
    };
    // Once the table is full, further types are classified on each call: slower, but with the same
    // answer. A new component type needs no entry here.
    static Seen seen[48];
    static size_t count = 0;
    const std::type_info& t = typeid(*c);
    for (size_t i = 0; i < count; ++i)
        if (seen[i].type == &t) return seen[i].kind;
    const Kind k = classify(t, c);
    if (count < std::size(seen)) seen[count++] = {&t, k};
    return k;
}

// The static casts rely on kindOf() having matched the exact type; a Graphic of another type needs
// the dynamic cast.
Graphic* asGraphic(Component* c) {
    switch (kindOf(c)) {
        case Kind::Image:
            return static_cast<Image*>(c);
        case Kind::Text:
            return static_cast<Text*>(c);
        case Kind::RawImage:
            return static_cast<RawImage*>(c);
        case Kind::Graphic:
            return dynamic_cast<Graphic*>(c);
        default:
            return nullptr;
    }
}

void visit(SceneObject& o, const Rect& parent, float scale, float rotation, bool root,
           std::vector<UiItem>& out) {
    // Drops the whole subtree, whereas a disabled graphic further down loses only its own entry
    // and its children are still visited.
    if (!o.activeSelf() || o.pendingDestroy()) return;
    UiRect* r = nullptr;
    for (auto& c : o.components()) {
        if (kindOf(c.get()) == Kind::Rect && !c->destroyed()) {
            r = static_cast<UiRect*>(c.get());
            break;
        }
    }
    UiPlacement p;
    // A root already receives the canvas rectangle, so its UiRect supplies only rotation and
    // pivot. An object without a UiRect passes the parent rectangle on unchanged, as
    // parentLayout() does.
    p.rect = (r && !root) ? r->computeScreenRect(parent, scale) : parent;
    p.rotation = rotation + (r ? r->rotation() : 0.0f);
    p.pivot = r ? r->pivot() : Vec2(0.5f);
    p.scale = scale;
    for (auto& c : o.components())
        if (auto* g = asGraphic(c.get()); g && g->enabled() && !g->destroyed())
            out.push_back({g, p});
    for (Transform* ch : o.transform().children())
        visit(ch->sceneObject(), p.rect, scale, p.rotation, false, out);
}
}  // namespace

void collectUi(std::vector<UiItem>& out) {
    static std::vector<Canvas*> canvases;
    // Static to reuse its storage between calls, as is the item list in drawUi(). Both are shared
    // state, so calls must not overlap.
    out.clear();
    Canvas::rootCanvases(canvases);
    for (Canvas* c : canvases)
        visit(c->sceneObject(), c->screenRect(), c->scaleFactor(), 0.0f, true, out);
}

void drawUi() {
    static std::vector<UiItem> items;
    // Refilled before use, so graphic pointers left from the previous frame are not read.
    collectUi(items);
    Draw2D::setClip({0, 0, 0, 0});
    for (auto& it : items) it.graphic->draw(it.placement);
}

}  // namespace eng::ui
