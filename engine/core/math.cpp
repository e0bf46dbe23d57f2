/*
 * Supplies rotation, vector, angle and blending helpers on top of glm, as functions without shared
 * state. The rotation builders pass directions through normalizeSafe and take its zero result as
 * the signal for the identity rotation, while the blends limit t through clamp01. Degrees become
 * radians only around the glm and standard library calls.
 */
#include "engine/core/math.h"

#include <algorithm>
#include <cmath>

namespace eng {

Quat angleAxis(float degrees, const Vec3& axis) {
    Vec3 n = normalizeSafe(axis);
    if (n == vec3::zero) return identityQuat();
    return glm::angleAxis(degrees * kDeg2Rad, n);
}

Quat euler(const Vec3& d) {
    Quat qy = glm::angleAxis(d.y * kDeg2Rad, vec3::up);
    Quat qx = glm::angleAxis(d.x * kDeg2Rad, vec3::right);
    Quat qz = glm::angleAxis(d.z * kDeg2Rad, vec3::forward);
    // A product applies its right factor first: roll, then pitch, then yaw. eulerAngles() relies
    // on this order, so both must change together.
    return qy * qx * qz;
}

static float wrap360(float a) {
    a = std::fmod(a, 360.0f);
    if (a < 0.0f) a += 360.0f;
    // fmod keeps the sign, so -90 has become 270 by now. A tiny negative such as -0.00001 ends up
    // at about 360 and is snapped to 0.
    if (a >= 360.0f - 1e-4f) a = 0.0f;
    return a;
}

Vec3 eulerAngles(const Quat& qIn) {
    // R = Ry * Rx * Rz; read pitch from the matrix element m[2][1] (row 1, col 2).
    Quat q = glm::normalize(qIn);
    Mat3 m = glm::mat3_cast(q);  // column-major: m[col][row]
    // This element is -sin(pitch) for the order above. asin limits pitch to -90..90, so euler(100,
    // 0, 0) comes back as about (80, 180, 180), which is the same rotation.
    float sinX = -m[2][1];
    sinX = std::clamp(sinX, -1.0f, 1.0f);
    float x = std::asin(sinX);
    float y, z;
    if (std::fabs(sinX) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: put everything in yaw.
        y = std::atan2(-m[0][2], m[0][0]);
        // Yaw and roll turn about one axis here, so the yaw above already carries yaw minus roll
        // at pitch 90, or their sum at -90.
        z = 0.0f;
    }
    return Vec3(wrap360(x * kRad2Deg), wrap360(y * kRad2Deg), wrap360(z * kRad2Deg));
}

Quat lookRotation(const Vec3& forward, const Vec3& up) {
    Vec3 f = normalizeSafe(forward);
    if (f == vec3::zero) return identityQuat();
    Vec3 r = glm::cross(up, f);
    // A zero up vector also ends here. Without the fallback, normalize would divide by zero.
    if (sqrMagnitude(r) < 1e-12f) {
        // forward parallel to up: pick any perpendicular right axis
        r = glm::cross(std::fabs(f.y) < 0.99f ? vec3::up : vec3::right, f);
    }
    r = glm::normalize(r);
    Vec3 u = glm::cross(f, r);
    Mat3 m(r, u, f);
    return glm::normalize(glm::quat_cast(m));
}

Quat fromToRotation(const Vec3& from, const Vec3& to) {
    Vec3 a = normalizeSafe(from), b = normalizeSafe(to);
    if (a == vec3::zero || b == vec3::zero) return identityQuat();
    float d = glm::dot(a, b);
    if (d > 0.999999f) return identityQuat();
    // Opposite directions have no usable cross product, so a half turn about a perpendicular axis
    // is used. up replaces right when a lies along x.
    if (d < -0.999999f) {
        Vec3 axis = glm::cross(vec3::right, a);
        if (sqrMagnitude(axis) < 1e-6f) axis = glm::cross(vec3::up, a);
        return glm::angleAxis(kPi, glm::normalize(axis));
    }
    Vec3 c = glm::cross(a, b);
    // This is the half-angle quaternion before scaling: at 90 degrees d is 0 and c has length 1,
    // which normalises to cos 45 and sin 45.
    Quat q(1.0f + d, c.x, c.y, c.z);
    return glm::normalize(q);
}

Quat slerp(const Quat& a, const Quat& b, float t) { return glm::slerp(a, b, clamp01(t)); }

float angle(const Quat& a, const Quat& b) {
    // q and -q are the same rotation, hence fabs. The dot is the cosine of half the angle: 0.7071
    // gives 45, doubled to 90.
    float d = std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)));
    d = std::min(d, 1.0f);
    return 2.0f * std::acos(d) * kRad2Deg;
}

Quat rotateTowards(const Quat& a, const Quat& b, float maxDegrees) {
    float ang = angle(a, b);
    if (ang <= 1e-5f) return b;
    return slerp(a, b, std::min(1.0f, maxDegrees / ang));
}

float angle(const Vec3& a, const Vec3& b) {
    float den = std::sqrt(sqrMagnitude(a) * sqrMagnitude(b));
    if (den < 1e-15f) return 0.0f;
    float d = std::clamp(glm::dot(a, b) / den, -1.0f, 1.0f);
    return std::acos(d) * kRad2Deg;
}

float signedAngle(const Vec3& a, const Vec3& b, const Vec3& axis) {
    float u = angle(a, b);
    float s = glm::dot(axis, glm::cross(a, b));
    // The axis decides only the sign, so its length does not matter: forward to right about up is
    // +90.
    return s < 0.0f ? -u : u;
}

float clamp01(float v) { return clamp(v, 0.0f, 1.0f); }
float clamp(float v, float lo, float hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}
float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
Vec3 lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * clamp01(t); }
Color lerp(const Color& a, const Color& b, float t) {
    t = clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}
float inverseLerp(float a, float b, float v) {
    if (a == b) return 0.0f;
    return clamp01((v - a) / (b - a));
}
float repeat(float t, float length) {
    if (length <= 0.0f) return 0.0f;
    // floor rounds down, so repeat(-1, 3) is 2. The clamp trims rounding errors at the ends.
    return clamp(t - std::floor(t / length) * length, 0.0f, length);
}
float pingPong(float t, float length) {
    t = repeat(t, length * 2.0f);
    // For t = 4 and length = 3 this is 3 - |4 - 3| = 2, already on the way back.
    return length - std::fabs(t - length);
}
float deltaAngle(float current, float target) {
    float d = repeat(target - current, 360.0f);
    // From 350 to 10 gives 20 directly; from 10 to 350 gives 340, which becomes -20.
    if (d > 180.0f) d -= 360.0f;
    return d;
}
float lerpAngle(float a, float b, float t) { return a + deltaAngle(a, b) * clamp01(t); }
float moveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + sign(target - current) * maxDelta;
}
Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDelta) {
    Vec3 d = target - current;
    float m = magnitude(d);
    // The zero test matters for a negative maxDelta, where d / m would otherwise be 0 / 0.
    if (m <= maxDelta || m == 0.0f) return target;
    return current + d / m * maxDelta;
}
float smoothStep(float from, float to, float t) {
    t = clamp01(t);
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
}
float magnitude(const Vec3& v) { return std::sqrt(glm::dot(v, v)); }
float sqrMagnitude(const Vec3& v) { return glm::dot(v, v); }
Vec3 normalizeSafe(const Vec3& v) {
    float m = magnitude(v);
    return m > 1e-5f ? v / m : vec3::zero;
}
Vec3 project(const Vec3& v, const Vec3& n) {
    float d = glm::dot(n, n);
    if (d < 1e-15f) return vec3::zero;
    return n * (glm::dot(v, n) / d);
}
Vec3 projectOnPlane(const Vec3& v, const Vec3& n) { return v - project(v, n); }
Vec3 clampMagnitude(const Vec3& v, float maxLength) {
    float m = magnitude(v);
    return m > maxLength ? v * (maxLength / m) : v;
}
bool isFinite(float v) { return std::isfinite(v); }
bool isFinite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

Mat4 trs(const Vec3& t, const Quat& r, const Vec3& s) {
    Mat4 m = glm::mat4_cast(r);
    // Scaling the rotation's columns makes scale act first, along the object's own axes, before
    // rotation and translation.
    m[0] *= s.x;
    m[1] *= s.y;
    m[2] *= s.z;
    m[3] = Vec4(t, 1.0f);
    return m;
}

}  // namespace eng
