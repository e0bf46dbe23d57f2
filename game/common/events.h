#pragma once
// A typed event channel: a lower layer publishes `E`, upper layers that
// subscribed get it at once, in subscription order. One channel per type. A
// handler answers whether it took the event.
#include <array>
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
        // Copy: a handler may unsubscribe while it runs. The copies live in buffers
        // kept per nesting depth, so publishing in a race allocates nothing.
        auto& depth = publishDepth();
        if (depth >= kKeptDepths) {
            auto handlers = list();
            return deliver(handlers, e);
        }
        auto& handlers = kept()[depth];
        handlers.assign(list().begin(), list().end());
        struct Leave {
            std::vector<std::pair<int, Handler>>& h;
            int& d;
            ~Leave() {
                h.clear();
                --d;
            }
        } leave{handlers, ++depth};
        return deliver(handlers, e);
    }

  private:
    static constexpr int kKeptDepths = 4;

    static bool deliver(std::vector<std::pair<int, Handler>>& handlers, const E& e) {
        bool taken = false;
        for (auto& [id, h] : handlers) taken = h(e) || taken;
        return taken;
    }
    static std::array<std::vector<std::pair<int, Handler>>, kKeptDepths>& kept() {
        static std::array<std::vector<std::pair<int, Handler>>, kKeptDepths> k;
        return k;
    }
    static int& publishDepth() {
        static int d = 0;
        return d;
    }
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
