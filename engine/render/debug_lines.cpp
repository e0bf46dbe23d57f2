#include "engine/render/debug_lines.h"

#include "engine/render/detail/render_internal.h"

namespace eng {
namespace {
// On from the start only in the Debug build: the test and sanitizer builds keep
// asserts on but must draw what the shipping build draws.
#ifdef KERBLINE_DEBUG_LINES_ON
bool gEnabled = true;
#else
bool gEnabled = false;
#endif
}  // namespace

namespace render_detail {
std::vector<DebugLine>& debugLines() {
    static std::vector<DebugLine> v;
    return v;
}
}  // namespace render_detail

void DebugLines::line(const Vec3& a, const Vec3& b, const Color& c) {
    if (gEnabled) render_detail::debugLines().push_back({a, b, c});
}

void DebugLines::box(const Vec3& center, const Vec3& size, const Color& c) {
    if (!gEnabled) return;
    Vec3 h = size * 0.5f;
    Vec3 p[8];
    for (int i = 0; i < 8; ++i)
        p[i] = center + Vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
    const int e[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                          {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (auto& ed : e) line(p[ed[0]], p[ed[1]], c);
}

void DebugLines::setEnabled(bool on) { gEnabled = on; }
bool DebugLines::enabled() { return gEnabled; }
int DebugLines::queuedCount() { return static_cast<int>(render_detail::debugLines().size()); }

}  // namespace eng
