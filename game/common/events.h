#pragma once
// A typed event channel: a lower layer publishes `E`, upper layers that
// subscribed get it at once, in subscription order. One channel per type. A
// handler answers whether it took the event.
#include <functional>
#include <utility>
#include <vector>

namespace game {

template <class E>
class Events {
  public:
    using Handler = std::function<bool(const E&)>;

    /// Returns an id for unsubscribe.
    static int subscribe(Handler h) {
        list().push_back({++nextId(), std::move(h)});
        return nextId();
    }
    static void unsubscribe(int id) {
        auto& l = list();
        for (auto it = l.begin(); it != l.end(); ++it)
            if (it->first == id) {
                l.erase(it);
                return;
            }
    }
    static bool hasSubscribers() { return !list().empty(); }
    /// True when a handler took it.
    static bool publish(const E& e) {
        // Copy: a handler may unsubscribe while it runs.
        auto handlers = list();
        bool taken = false;
        for (auto& [id, h] : handlers) taken = h(e) || taken;
        return taken;
    }

  private:
    static std::vector<std::pair<int, Handler>>& list() {
        static std::vector<std::pair<int, Handler>> l;
        return l;
    }
    static int& nextId() {
        static int id = 0;
        return id;
    }
};

}  // namespace game
