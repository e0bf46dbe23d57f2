/*
 * Converts JSON values into engine types, reporting a wrong shape through the return value. The
 * keyed readers find the value with get(), check and convert it, often through asFloat, asInt or
 * nums, and assign the caller's target as the last step, so a failure halfway leaves it whole.
 * Vectors and colour arrays share nums, and text() builds on the string reader.
 */
#include "engine/core/json_util.h"

#include <cfloat>
#include <climits>
#include <cmath>

namespace eng::json {

// Out-of-range narrowing is undefined behaviour: such a number counts as the wrong shape.
static bool asFloat(const json& v, float& out) {
    if (!v.is_number()) return false;
    double d = v.get<double>();
    // The limit is tested while the number is still a double: 1e39 is finite there but above
    // FLT_MAX, so it is refused, not narrowed.
    if (!std::isfinite(d) || std::fabs(d) > double(FLT_MAX)) return false;
    out = static_cast<float>(d);
    return true;
}
static bool asInt(const json& v, int& out) {
    // Unsigned values come first because is_number_integer() is also true for them, and reading
    // 18446744073709551615 as int64_t would give -1 and pass the range test below.
    if (v.is_number_unsigned()) {
        if (v.get<uint64_t>() > uint64_t(INT_MAX)) return false;
        out = static_cast<int>(v.get<uint64_t>());
        return true;
    }
    if (v.is_number_integer()) {
        int64_t i = v.get<int64_t>();
        if (i < INT_MIN || i > INT_MAX) return false;
        out = static_cast<int>(i);
        return true;
    }
    if (!v.is_number()) return false;
    // Fractions are cut toward zero before the range test, so 3.9 gives 3 and -3.9 gives -3. The
    // negated comparison also refuses NaN.
    double d = std::trunc(v.get<double>());
    if (!(d >= double(INT_MIN) && d <= double(INT_MAX))) return false;
    out = static_cast<int>(d);
    return true;
}

std::string text(const json& j, const char* key, const std::string& fallback) {
    std::string s = fallback;
    read(j, key, s);
    return s;
}

// The pointer looks into j, so it holds only while j lives unchanged. Null covers both a missing
// key and a j that is not an object.
static const json* get(const json& j, const char* key) {
    if (!j.is_object()) return nullptr;
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

bool read(const json& j, const char* key, float& out) {
    auto* v = get(j, key);
    float f;
    if (!v || !asFloat(*v, f)) return false;
    out = f;
    return true;
}
bool read(const json& j, const char* key, int& out) {
    auto* v = get(j, key);
    int i;
    if (!v || !asInt(*v, i)) return false;
    out = i;
    return true;
}
bool read(const json& j, const char* key, bool& out) {
    auto* v = get(j, key);
    if (!v) return false;
    // Numbers serve as flags too: 0 is false, other numbers are true.
    if (v->is_boolean())
        out = v->get<bool>();
    else if (v->is_number())
        out = v->get<double>() != 0.0;
    else
        return false;
    return true;
}
bool read(const json& j, const char* key, std::string& out) {
    auto* v = get(j, key);
    if (!v || !v->is_string()) return false;
    out = v->get<std::string>();
    return true;
}
// Needs n of at most 4, the size of tmp. Longer arrays are accepted and their extra elements
// ignored. Filling tmp first keeps out unchanged when a later element fails.
static bool nums(const json& v, float* out, size_t n) {
    if (!v.is_array() || v.size() < n) return false;
    float tmp[4];
    for (size_t i = 0; i < n; ++i)
        if (!asFloat(v[i], tmp[i])) return false;
    for (size_t i = 0; i < n; ++i) out[i] = tmp[i];
    return true;
}
bool toVec3(const json& v, Vec3& out) {
    float f[3];
    if (!nums(v, f, 3)) return false;
    out = Vec3(f[0], f[1], f[2]);
    return true;
}
bool read(const json& j, const char* key, Vec2& out) {
    auto* v = get(j, key);
    float f[2];
    if (!v || !nums(*v, f, 2)) return false;
    out = Vec2(f[0], f[1]);
    return true;
}
bool read(const json& j, const char* key, Vec3& out) {
    auto* v = get(j, key);
    return v && toVec3(*v, out);
}
bool read(const json& j, const char* key, Vec4& out) {
    auto* v = get(j, key);
    float f[4];
    if (!v || !nums(*v, f, 4)) return false;
    out = Vec4(f[0], f[1], f[2], f[3]);
    return true;
}
static int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
bool toColor(const json& v, Color& out) {
    if (v.is_string()) {
        std::string s = v.get<std::string>();
        if (s.empty() || s[0] != '#' || (s.size() != 7 && s.size() != 9)) return false;
        float ch[4] = {0, 0, 0, 1};
        // Each pass reads two digits: "#ff8000" runs for i = 0 to 2 and gives 1, 128/255 and 0,
        // leaving alpha at its preset 1. Nine characters add a fourth pass for alpha.
        for (size_t i = 0; i * 2 + 1 < s.size(); ++i) {
            int hi = hexDigit(s[1 + i * 2]), lo = hexDigit(s[2 + i * 2]);
            if (hi < 0 || lo < 0) return false;
            ch[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        out = Color(ch[0], ch[1], ch[2], ch[3]);
        return true;
    }
    float f[4] = {1, 1, 1, 1};
    // The exact length is checked here because nums would let a longer array through.
    if (!v.is_array() || (v.size() != 3 && v.size() != 4)) return false;
    if (!nums(v, f, v.size())) return false;
    out = Color(f[0], f[1], f[2], v.size() == 4 ? f[3] : 1.0f);
    return true;
}
bool read(const json& j, const char* key, Color& out) {
    auto* v = get(j, key);
    return v && toColor(*v, out);
}
bool readEuler(const json& j, const char* key, Quat& out) {
    Vec3 e;
    if (!read(j, key, e)) return false;
    out = euler(e);
    return true;
}
bool read(const json& j, const char* key, std::vector<float>& out) {
    auto* v = get(j, key);
    if (!v || !v->is_array()) return false;
    std::vector<float> r;
    // One bad element rejects the whole list, while an empty array succeeds and empties out.
    for (auto& e : *v) {
        float f;
        if (!asFloat(e, f)) return false;
        r.push_back(f);
    }
    out = std::move(r);
    return true;
}
bool read(const json& j, const char* key, std::vector<std::string>& out) {
    auto* v = get(j, key);
    if (!v || !v->is_array()) return false;
    std::vector<std::string> r;
    for (auto& e : *v) {
        if (!e.is_string()) return false;
        r.push_back(e.get<std::string>());
    }
    out = std::move(r);
    return true;
}
json fromVec3(const Vec3& v) { return json::array({v.x, v.y, v.z}); }

}  // namespace eng::json
