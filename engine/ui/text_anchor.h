#pragma once
// The nine ways a text block sits in its rectangle.
#include <string_view>

namespace eng::ui {

enum class TextAnchor : int {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

/// "MiddleCenter" and friends; false when the name is unknown.
bool textAnchorFromName(std::string_view name, TextAnchor& out);

}  // namespace eng::ui
