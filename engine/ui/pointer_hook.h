#pragma once
// Calls code on pointer events over its object: lists of entries, each an event
// type and a callback. It works whether or not a button on the same object is
// interactable. Entries are runtime links: copies start empty.
#include <functional>
#include <vector>

#include "engine/ui/pointer_event.h"

namespace eng::ui {

class PointerHook : public PointerHandler {
  public:
    using Callback = std::function<void(const PointerEventData&)>;
    struct Entry {
        PointerEventType eventId;
        Callback callback;
    };

    PointerHook() = default;
    PointerHook(const PointerHook& o) : PointerHandler(o) {}

    /// Appends an entry; entries of one type run in the order added.
    void addEntry(PointerEventType type, Callback cb) { mEntries.push_back({type, std::move(cb)}); }
    void clearEntries() { mEntries.clear(); }
    const std::vector<Entry>& entries() const { return mEntries; }

    void onPointerEnter(const PointerEventData& e) override {
        fire(PointerEventType::PointerEnter, e);
    }
    void onPointerExit(const PointerEventData& e) override {
        fire(PointerEventType::PointerExit, e);
    }
    void onPointerDown(const PointerEventData& e) override {
        fire(PointerEventType::PointerDown, e);
    }
    void onPointerUp(const PointerEventData& e) override { fire(PointerEventType::PointerUp, e); }
    void onPointerClick(const PointerEventData& e) override {
        fire(PointerEventType::PointerClick, e);
    }
    void onDrag(const PointerEventData& e) override { fire(PointerEventType::Drag, e); }

  private:
    void fire(PointerEventType t, const PointerEventData& e);
    std::vector<Entry> mEntries;
};

}  // namespace eng::ui
