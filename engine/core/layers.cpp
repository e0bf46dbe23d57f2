/*
 * Keeps one process-wide table of layer names and translates between a name, its index and its
 * bit. Lookups and changes all go to the table behind names(), where an empty string marks a free
 * slot.
 */
#include "engine/core/layers.h"

#include <array>

namespace eng {
namespace {
std::array<std::string, Layers::kCount>& names() {
    static std::array<std::string, Layers::kCount> n = [] {
        std::array<std::string, Layers::kCount> a;
        a[0] = "Default";
        a[1] = "TransparentFX";
        a[2] = "Ignore Raycast";
        a[4] = "Water";
        a[5] = "UI";
        return a;
    }();
    return n;
}
}  // namespace

int Layers::nameToLayer(std::string_view name) {
    auto& n = names();
    // Empty slots are skipped so that an empty name matches none of them. With duplicate names the
    // lowest index wins.
    for (int i = 0; i < kCount; ++i)
        if (!n[i].empty() && n[i] == name) return i;
    return -1;
}

const std::string& Layers::layerToName(int layer) {
    static const std::string empty;
    if (layer < 0 || layer >= kCount) return empty;
    return names()[layer];
}

bool Layers::setName(int layer, std::string name) {
    if (layer < 0 || layer >= kCount) return false;
    names()[layer] = std::move(name);
    return true;
}

int Layers::add(std::string name) {
    int existing = nameToLayer(name);
    if (existing >= 0) return existing;
    // Slots below 8 are not handed out, even the unnamed 3, 6 and 7. The result is -1 once 8 to 31
    // are full.
    for (int i = 8; i < kCount; ++i)
        if (names()[i].empty()) {
            names()[i] = std::move(name);
            return i;
        }
    return -1;
}

unsigned Layers::mask(std::initializer_list<std::string_view> list) {
    unsigned m = 0;
    for (auto n : list) {
        int l = nameToLayer(n);
        // With the starting names, "Default" and "Water" give 1 | 16 = 17.
        if (l >= 0) m |= 1u << l;
    }
    return m;
}

void Layers::reset() {
    auto& n = names();
    for (int i = 8; i < kCount; ++i) n[i].clear();
}

}  // namespace eng
