#pragma once
// The 32 object layers and their names. "Default" is layer 0. Which layers
// collide is the physics module's business.
#include <string>
#include <string_view>

namespace eng {

class Layers {
  public:
    static constexpr int kCount = 32;
    /// Index of a named layer, or -1.
    static int nameToLayer(std::string_view name);
    /// Name of a layer ("" when unnamed or out of range).
    static const std::string& layerToName(int layer);
    /// Names a layer (0..31). Returns false for a bad index.
    static bool setName(int layer, std::string name);
    /// Names the first free layer from 8 up (or returns the existing index).
    static int add(std::string name);
    /// Bit mask of the named layers (unknown names are skipped).
    static unsigned mask(std::initializer_list<std::string_view> names);
    static void reset();
};

}  // namespace eng
