#pragma once
// A small stored component: an int and a label read from model files.
#include <string>

#include "engine/core/component.h"
#include "engine/core/component_registry.h"
#include "engine/core/json_util.h"

class TestCounter : public eng::Component {
  public:
    int value = 0;
    std::string label = "none";
    int awakes = 0;
    void read(const eng::Json& f) override {
        eng::json::read(f, "value", value);
        eng::json::read(f, "label", label);
    }
    void awake() override { ++awakes; }
    static void registerType() { eng::ComponentRegistry::add<TestCounter>("TestCounter"); }
};
