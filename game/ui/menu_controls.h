#pragma once
// Small null-safe helpers the selection screens use on their bound controls:
// a control missing from the layout is skipped.
#include <string>

#include "engine/core/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"
#include "game/common/player_data.h"

namespace game::menu {

inline void setShown(eng::Component* c, bool on) {
    if (c) c->sceneObject().setActive(on);
}
inline void setShown(eng::SceneObject* o, bool on) {
    if (o) o->setActive(on);
}
inline void setInteractable(eng::ui::Button* b, bool on) {
    if (b) b->setInteractable(on);
}
inline void setText(eng::ui::Text* t, const std::string& s) {
    if (t) t->setText(s);
}
inline void listen(eng::ui::Button* b, std::function<void()> f) {
    if (b) b->onClick.addListener(std::move(f));
}
inline void unlisten(eng::ui::Button* b) {
    if (b) b->onClick.removeAllListeners();
}
inline void setAlpha(eng::ui::Graphic* g, float a) {
    if (!g) return;
    eng::Color c = g->color();
    c.a = a;
    g->setColor(c);
}
inline void setAnchoredPosition(eng::Component* c, eng::Vec2 p) {
    if (!c) return;
    if (auto* r = c->sceneObject().getComponent<eng::ui::UiRect>()) r->setAnchoredPosition(p);
}
/// The text label on the child "Text" of a button.
inline eng::ui::Text* buttonLabel(eng::ui::Button* b) {
    if (!b) return nullptr;
    eng::SceneObject* t = b->sceneObject().findChild("Text");
    return t ? t->getComponent<eng::ui::Text>() : nullptr;
}

/// The look of the car or road on show: choosable when unlocked, else the buy
/// button with the lock and the price.
inline void showUnlocked(bool available, eng::ui::Button* choose, eng::ui::Button* buy,
                         eng::ui::RawImage* lock, eng::ui::Text* price) {
    setInteractable(choose, available);
    setShown(buy, !available);
    setShown(lock, !available);
    setShown(price, !available);
}

/// Takes `price` from the credits when they cover it and shows what is left.
/// The caller unlocks the item and stores the data.
inline bool spendCredits(int price, eng::ui::Text* moneyText) {
    if (PlayerData::get().money() < price) return false;
    PlayerData::get().money() -= price;
    setText(moneyText, std::to_string(PlayerData::get().money()));
    return true;
}

}  // namespace game::menu
