#pragma once
// Reading stored field values: each helper leaves the target untouched when
// the key is missing or has the wrong shape, so defaults in code survive.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace eng::json {

using nlohmann::json;

bool read(const json& j, const char* key, float& out);
bool read(const json& j, const char* key, int& out);
bool read(const json& j, const char* key, bool& out);
bool read(const json& j, const char* key, std::string& out);
bool read(const json& j, const char* key, Vec2& out);
bool read(const json& j, const char* key, Vec3& out);
bool read(const json& j, const char* key, Vec4& out);
/// A colour is [r, g, b] or [r, g, b, a] with 0..1 channels, or "#rrggbb[aa]".
bool read(const json& j, const char* key, Color& out);
/// A rotation is Euler degrees [x, y, z].
bool readEuler(const json& j, const char* key, Quat& out);
bool read(const json& j, const char* key, std::vector<float>& out);
bool read(const json& j, const char* key, std::vector<std::string>& out);

/// The text under `key`, or `fallback` when it is missing or not a text.
std::string text(const json& j, const char* key, const std::string& fallback);

bool toVec3(const json& v, Vec3& out);
bool toColor(const json& v, Color& out);
json fromVec3(const Vec3& v);

}  // namespace eng::json
