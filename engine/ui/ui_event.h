#pragma once
// A list of listeners (click, value changed). Listeners are runtime links:
// copying the owning component gives an empty list.
#include <functional>
#include <vector>

namespace eng::ui {

template <class... Args>
class UiEvent {
  public:
    using Listener = std::function<void(Args...)>;
    UiEvent() = default;
    UiEvent(const UiEvent&) {}
    UiEvent& operator=(const UiEvent&) { return *this; }

    /// Appends a listener; it runs after those added before it.
    void addListener(Listener f) { mListeners.push_back(std::move(f)); }
    void removeAllListeners() { mListeners.clear(); }
    size_t listenerCount() const { return mListeners.size(); }
    /// Calls every listener present when the call began (listeners may clear the list).
    void invoke(Args... args) {
        if (mListeners.empty()) return;
        auto copy = mListeners;
        for (auto& f : copy)
            if (f) f(args...);
    }

  private:
    std::vector<Listener> mListeners;
};

}  // namespace eng::ui
