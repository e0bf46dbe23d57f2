#pragma once
// Every component type that can appear in a model or scene file registers here
// under its type name: how to make one, read its stored fields, and copy it.
// Registration is explicit (a register function per module), because static
// initialisers in static libraries are dropped by the linker.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/component.h"

namespace eng {

class ComponentRegistry {
  public:
    using Factory = std::function<std::unique_ptr<Component>()>;
    using Cloner = std::function<std::unique_ptr<Component>(const Component&)>;

    template <class T>
    static void add(std::string typeName) {
        addType(
            std::move(typeName), typeid(T).name(),
            [] {
                auto c = std::make_unique<T>();
                Component::noteDefaultCallbacks<T>(*c);
                return c;
            },
            [](const Component& c) {
                auto copy = std::make_unique<T>(static_cast<const T&>(c));
                Component::noteDefaultCallbacks<T>(*copy);
                return copy;
            });
    }
    static void addType(std::string typeName, const char* rttiName, Factory f, Cloner c);
    static bool has(std::string_view typeName);
    /// New default component of that type with `fields` read; nullptr (and a log line) if unknown.
    static std::unique_ptr<Component> create(std::string_view typeName, const Json& fields);
    /// Copy of a live component, or nullptr if its type is not registered.
    static std::unique_ptr<Component> clone(const Component& c);
    /// Registered name of a component's type ("" if none).
    static std::string typeNameOf(const Component& c);
};

}  // namespace eng
