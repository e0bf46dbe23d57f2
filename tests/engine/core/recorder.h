#pragma once
// A component that writes every callback it gets into a shared journal, as
// "tag:callback", and can run a hook on any of them.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/core/time.h"

struct Journal {
    std::vector<std::string> lines;
    void add(const std::string& s) { lines.push_back(s); }
    /// Lines written since the last take.
    std::vector<std::string> take() {
        std::vector<std::string> out(lines.begin() + mark, lines.end());
        mark = lines.size();
        return out;
    }
    size_t mark = 0;
};

class Recorder : public eng::Component {
  public:
    Recorder(Journal& j, std::string tag) : mJournal(j), mTag(std::move(tag)) {}
    std::function<void(Recorder&, const std::string&)> hook;
    /// Started in start(): records "routine" every time its scaled wait is over.
    float routineWait = -1.0f;

    void awake() override { note("awake"); }
    void onEnable() override { note("onEnable"); }
    void start() override {
        note("start");
        if (routineWait > 0.0f) startRoutine(tick());
    }
    void fixedUpdate() override { note("fixedUpdate"); }
    void update() override { note("update"); }
    void lateUpdate() override { note("lateUpdate"); }
    void onGui() override { note("onGui"); }
    void onDisable() override { note("onDisable"); }
    void onDestroy() override { note("onDestroy"); }
    void onSceneLoaded(const std::string& scene) override { note("loaded " + scene); }

  private:
    eng::Routine tick() {
        for (;;) {
            co_await eng::waitForSeconds(routineWait);
            note("routine");
        }
    }
    void note(const std::string& what) {
        mJournal.add(mTag + ":" + what);
        if (hook) hook(*this, what);
    }
    Journal& mJournal;
    std::string mTag;
};
