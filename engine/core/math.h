#pragma once
// Maths conventions of the whole game: x right, y up, z forward (left-handed),
// angles in degrees at the API, positive yaw turns +z toward +x.
// Euler angles (x pitch, y yaw, z roll) compose as yaw * pitch * roll.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace eng {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat3 = glm::mat3;
using Mat4 = glm::mat4;

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

namespace vec3 {
inline constexpr Vec3 zero{0.0f, 0.0f, 0.0f};
inline constexpr Vec3 one{1.0f, 1.0f, 1.0f};
inline constexpr Vec3 right{1.0f, 0.0f, 0.0f};
inline constexpr Vec3 up{0.0f, 1.0f, 0.0f};
inline constexpr Vec3 forward{0.0f, 0.0f, 1.0f};
}  // namespace vec3

/// Identity rotation.
inline Quat identityQuat() { return Quat(1.0f, 0.0f, 0.0f, 0.0f); }

/// Rotation of `degrees` about `axis` (axis need not be normalised).
Quat angleAxis(float degrees, const Vec3& axis);
/// Rotation from Euler angles in degrees (x pitch, y yaw, z roll), composed yaw*pitch*roll.
Quat euler(const Vec3& degrees);
inline Quat euler(float x, float y, float z) { return euler(Vec3(x, y, z)); }
/// Euler angles in degrees (each in 0..360) that `euler()` maps back to q.
Vec3 eulerAngles(const Quat& q);
/// Rotation whose +z is `forward` and whose +y is as close to `up` as possible.
Quat lookRotation(const Vec3& forward, const Vec3& up = vec3::up);
/// Rotation taking direction `from` onto direction `to` along the shorter arc.
Quat fromToRotation(const Vec3& from, const Vec3& to);
/// Spherical interpolation; t clamped to 0..1.
Quat slerp(const Quat& a, const Quat& b, float t);
/// Rotates from a toward b by at most maxDegrees.
Quat rotateTowards(const Quat& a, const Quat& b, float maxDegrees);
/// Angle in degrees between two rotations.
float angle(const Quat& a, const Quat& b);
/// Unsigned angle in degrees between two vectors (0 when either is zero).
float angle(const Vec3& a, const Vec3& b);
/// Signed angle in degrees from a to b about axis.
float signedAngle(const Vec3& a, const Vec3& b, const Vec3& axis);

float clamp01(float v);
float clamp(float v, float lo, float hi);  // lower bound tested first
/// Linear blend with t clamped to 0..1.
float lerp(float a, float b, float t);
Vec3 lerp(const Vec3& a, const Vec3& b, float t);
float inverseLerp(float a, float b, float v);
/// Shortest signed difference between two angles in degrees (-180..180].
float deltaAngle(float current, float target);
/// Angle blend along the shorter arc; t clamped to 0..1.
float lerpAngle(float a, float b, float t);
float moveTowards(float current, float target, float maxDelta);
Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDelta);
/// Wraps t into 0..length.
float repeat(float t, float length);
float pingPong(float t, float length);
float smoothStep(float from, float to, float t);
/// -1 for x < 0, +1 otherwise.
inline float sign(float x) { return x < 0.0f ? -1.0f : 1.0f; }
Vec3 normalizeSafe(const Vec3& v);
float magnitude(const Vec3& v);
float sqrMagnitude(const Vec3& v);
Vec3 project(const Vec3& v, const Vec3& onNormal);
Vec3 projectOnPlane(const Vec3& v, const Vec3& planeNormal);
Vec3 clampMagnitude(const Vec3& v, float maxLength);
bool isFinite(const Vec3& v);
bool isFinite(float v);

/// Translation * rotation * scale.
Mat4 trs(const Vec3& t, const Quat& r, const Vec3& s);

/// sRGB-ish colour with alpha, 0..1 per channel.
struct Color {
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    Vec4 vec() const { return Vec4(r, g, b, a); }
    bool operator==(const Color&) const = default;
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    static constexpr Color yellow() { return {1, 0.92f, 0.016f, 1}; }
    static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }
};
Color lerp(const Color& a, const Color& b, float t);

}  // namespace eng
