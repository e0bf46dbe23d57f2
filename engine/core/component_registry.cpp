/*
 * Keeps two maps that addType fills together: type name to factory and cloner, and RTTI name to
 * type name. create uses only the first; clone and typeNameOf start from a live component's RTTI
 * name and so need the second.
 */
#include "engine/core/component_registry.h"

#include <map>
#include <nlohmann/json.hpp>
#include <typeinfo>

#include "engine/core/log.h"

namespace eng {
namespace {
struct Entry {
    ComponentRegistry::Factory factory;
    ComponentRegistry::Cloner cloner;
    std::string rtti;
};
// Made on first use, so it exists whenever a module registers. std::less<> allows lookup by
// string_view without building a string.
std::map<std::string, Entry, std::less<>>& types() {
    static std::map<std::string, Entry, std::less<>> t;
    return t;
}
std::map<std::string, std::string, std::less<>>& byRtti() {
    static std::map<std::string, std::string, std::less<>> t;
    return t;
}
}  // namespace

void ComponentRegistry::addType(std::string typeName, const char* rttiName, Factory f, Cloner c) {
    // Must come first, since the next line moves typeName away.
    byRtti()[rttiName] = typeName;
    types()[std::move(typeName)] = Entry{std::move(f), std::move(c), rttiName};
}

bool ComponentRegistry::has(std::string_view typeName) {
    return types().find(typeName) != types().end();
}

std::unique_ptr<Component> ComponentRegistry::create(std::string_view typeName,
                                                     const Json& fields) {
    auto it = types().find(typeName);
    if (it == types().end()) {
        Log::warning("[core] unknown component type \"" + std::string(typeName) + "\" skipped");
        return nullptr;
    }
    auto c = it->second.factory();
    try {
        c->read(fields);
    } catch (const std::exception& e) {
        // The component is still returned, with whatever it had read before the exception.
        Log::warning("[core] bad fields for component \"" + std::string(typeName) +
                     "\": " + e.what());
    }
    return c;
}

std::unique_ptr<Component> ComponentRegistry::clone(const Component& c) {
    // typeid gives the dynamic type, so an unregistered subclass yields nullptr, not a sliced copy
    // of its base.
    auto it = byRtti().find(typeid(c).name());
    if (it == byRtti().end()) return nullptr;
    return types()[it->second].cloner(c);
}

std::string ComponentRegistry::typeNameOf(const Component& c) {
    auto it = byRtti().find(typeid(c).name());
    return it == byRtti().end() ? std::string() : it->second;
}

}  // namespace eng
