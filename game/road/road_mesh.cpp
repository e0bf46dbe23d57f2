#include "game/road/road_mesh.h"

#include <cmath>
#include <cstdio>

#include "engine/core/json_util.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/physics/mesh_collider.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/spline/spline_curve.h"

namespace game {

namespace {

eng::SceneObject* findBelow(eng::SceneObject& obj, std::string_view name) {
    if (obj.name() == name) return &obj;
    for (eng::Transform* ch : obj.transform().children())
        if (eng::SceneObject* hit = findBelow(ch->sceneObject(), name)) return hit;
    return nullptr;
}

// One band of the cross-section: from (x0, y0) to (x1, y1) in (right, up)
// coordinates, facing (nx, ny).
struct Band {
    float x0, y0, x1, y1;
    float nx, ny;
    eng::Color color;
    eng::Color alt;  // colour of the "off" stretches of a dashed band
    bool dashed = false;
    int outer = 0;  // -1 / +1: the side's embankment or wall, shaped per row
};

struct Row {
    eng::Vec3 pos, right, up;
    float s;
};

}  // namespace

void RoadMesh::read(const eng::Json& f) {
    using eng::json::read;
    read(f, "points", points);
    read(f, "lanes", lanes);
    read(f, "laneWidth", laneWidth);
    read(f, "shoulder", shoulder);
    read(f, "kerbWidth", kerbWidth);
    read(f, "kerbHeight", kerbHeight);
    read(f, "sidewalk", sidewalk);
    read(f, "skirt", skirt);
    read(f, "groundY", groundY);
    read(f, "parapet", parapet);
    read(f, "spacing", spacing);
    read(f, "centerLine", centerLine);
    read(f, "dash", dash);
    read(f, "gap", gap);
    read(f, "asphalt", asphalt);
    read(f, "line", line);
    read(f, "centerColor", centerColor);
    read(f, "shoulderColor", shoulderColor);
    read(f, "kerb", kerb);
    kerbAlt = kerb;
    read(f, "kerbAlt", kerbAlt);
    read(f, "sidewalkColor", sidewalkColor);
    read(f, "skirtColor", skirtColor);
    read(f, "collider", collider);
    read(f, "groundWidth", groundWidth);
    read(f, "groundDrop", groundDrop);
    read(f, "groundColor", groundColor);
    if (!(groundWidth >= 0.0f) || groundWidth > 1000.0f) groundWidth = 0.0f;
    if (!std::isfinite(groundDrop)) groundDrop = 0.04f;
    if (lanes < 1 || lanes > 12) {
        eng::Log::warning("[road] RoadMesh lanes must be 1..12; using 2");
        lanes = 2;
    }
    if (!(spacing >= 0.25f)) spacing = 3.0f;
    if (!(laneWidth > 0.5f)) laneWidth = 5.0f;
    if (!(dash > 0.0f) || !(gap >= 0.0f)) dash = 3.0f, gap = 6.0f;
}

void RoadMesh::awake() { rebuild(); }

bool RoadMesh::collectPoints(std::vector<eng::Vec3>& pts, eng::Vec3& startDir,
                             eng::Vec3& endDir) const {
    eng::SceneObject& self = sceneObject();
    eng::SceneObject* block = self.parent() ? self.parent() : &self;
    eng::Transform& me = self.transform();
    std::vector<eng::SceneObject*> found;
    if (!points.empty()) {
        for (const std::string& n : points)
            if (eng::SceneObject* o = findBelow(*block, n)) found.push_back(o);
    } else {
        char buf[16];
        for (int i = 0; i < 100; ++i) {
            std::snprintf(buf, sizeof buf, "CP%03d", i);
            eng::SceneObject* o = findBelow(*block, buf);
            if (!o) break;
            found.push_back(o);
        }
    }
    if (found.size() < 2) return false;
    for (eng::SceneObject* o : found)
        pts.push_back(me.inverseTransformPoint(o->transform().position()));
    startDir = me.inverseTransformDirection(found.front()->transform().forward());
    endDir = me.inverseTransformDirection(found.back()->transform().forward());
    return true;
}

void RoadMesh::rebuild() {
    std::vector<eng::Vec3> pts;
    eng::Vec3 startDir, endDir;
    if (!collectPoints(pts, startDir, endDir)) {
        eng::Log::warning("[road] RoadMesh on \"" + sceneObject().name() +
                          "\" finds fewer than two control points");
        return;
    }
    eng::SplineCurve curve;
    curve.build(pts.data(), pts.size(), 0.5f, &startDir, &endDir);
    float len = curve.length();
    if (!(len > 0.0f)) return;

    int n = std::max(1, static_cast<int>(std::lround(len / spacing)));
    std::vector<Row> rows(static_cast<size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) {
        float s = len * static_cast<float>(i) / static_cast<float>(n);
        Row& r = rows[static_cast<size_t>(i)];
        r.s = s;
        r.pos = curve.positionAtDistance(s);
        eng::Vec3 t = curve.tangentAtDistance(s);
        if (i == 0) t = eng::normalizeSafe(startDir);
        if (i == n) t = eng::normalizeSafe(endDir);
        r.right = eng::normalizeSafe(glm::cross(eng::vec3::up, t));
        if (eng::sqrMagnitude(r.right) < 0.5f) r.right = eng::vec3::right;
        r.up = eng::normalizeSafe(glm::cross(t, r.right));
    }

    // The cross-section, left to right.
    const float H = lanes * laneWidth * 0.5f;
    const float lw = 0.15f;
    const float xs = H + shoulder;    // paved edge
    const float xk = xs + kerbWidth;  // kerb back
    const float xw = xk + sidewalk;   // sidewalk back
    const float kh = kerbHeight;
    std::vector<Band> bands;
    auto flat = [&](float a, float b, eng::Color c, bool dashed = false, eng::Color alt = {}) {
        if (b - a > 1e-4f) bands.push_back({a, 0.0f, b, 0.0f, 0.0f, 1.0f, c, alt, dashed});
    };
    // Left outer parts: skirt, sidewalk, kerb top and kerb face.
    bands.push_back({-xw, 0.0f, -xw, kh, -1.0f, 0.8f, skirtColor, skirtColor, false, -1});
    bands.push_back({-xw, kh, -xk, kh, 0.0f, 1.0f, sidewalkColor, sidewalkColor, false});
    bands.push_back({-xk, kh, -xs, kh, 0.0f, 1.0f, kerb, kerbAlt, kerb != kerbAlt});
    bands.push_back({-xs, kh, -xs, 0.0f, 1.0f, 0.0f, kerb, kerbAlt, kerb != kerbAlt});
    // The paved surface with its markings.
    std::vector<std::pair<float, float>> marks;  // painted intervals
    std::vector<std::pair<eng::Color, bool>> markStyle;
    auto mark = [&](float a, float b, eng::Color c, bool dashed) {
        marks.push_back({a, b});
        markStyle.push_back({c, dashed});
    };
    mark(-H, -H + lw, line, false);
    for (int k = 1; k < lanes; ++k) {
        float x = -H + k * laneWidth;
        if (lanes % 2 == 0 && k == lanes / 2) {
            if (centerLine == "double") {
                mark(x - 0.15f - lw, x - 0.15f, centerColor, false);
                mark(x + 0.15f, x + 0.15f + lw, centerColor, false);
            } else if (centerLine == "dashed") {
                mark(x - lw * 0.5f, x + lw * 0.5f, line, true);
            }
        } else {
            mark(x - lw * 0.5f, x + lw * 0.5f, line, true);
        }
    }
    mark(H - lw, H, line, false);
    float x = -xs;
    flat(x, -H, shoulderColor);
    x = -H;
    for (size_t i = 0; i < marks.size(); ++i) {
        flat(x, marks[i].first, asphalt);
        flat(marks[i].first, marks[i].second, markStyle[i].first, markStyle[i].second, asphalt);
        x = marks[i].second;
    }
    flat(x, H, asphalt);
    flat(H, xs, shoulderColor);
    // Right outer parts (mirror of the left).
    bands.push_back({xs, 0.0f, xs, kh, -1.0f, 0.0f, kerb, kerbAlt, kerb != kerbAlt});
    bands.push_back({xs, kh, xk, kh, 0.0f, 1.0f, kerb, kerbAlt, kerb != kerbAlt});
    bands.push_back({xk, kh, xw, kh, 0.0f, 1.0f, sidewalkColor, sidewalkColor, false});
    bands.push_back({xw, kh, xw, 0.0f, 1.0f, 0.8f, skirtColor, skirtColor, false, 1});

    auto mesh = std::make_shared<eng::Mesh>();
    const size_t quads = bands.size() * static_cast<size_t>(n);
    mesh->positions.reserve(quads * 4);
    mesh->normals.reserve(quads * 4);
    mesh->colors.reserve(quads * 4);
    mesh->triangles.reserve(quads * 6);
    const float period = dash + gap;
    for (const Band& b : bands) {
        for (int i = 0; i < n; ++i) {
            const Row& r0 = rows[static_cast<size_t>(i)];
            const Row& r1 = rows[static_cast<size_t>(i) + 1];
            eng::Color c = b.color;
            if (b.dashed) {
                float mid = 0.5f * (r0.s + r1.s);
                if (std::fmod(mid, period) >= dash) c = b.alt;
            }
            eng::Vec3 p[4] = {
                r0.pos + r0.right * b.x0 + r0.up * b.y0, r0.pos + r0.right * b.x1 + r0.up * b.y1,
                r1.pos + r1.right * b.x1 + r1.up * b.y1, r1.pos + r1.right * b.x0 + r1.up * b.y0};
            if (b.outer != 0) {
                // Above the ground an embankment slopes down to it; below it a wall rises to a
                // parapet.
                auto foot = [&](const Row& r) {
                    eng::Vec3 top = r.pos + r.right * (b.outer * xw) + r.up * kh;
                    float h = top.y - groundY;
                    if (h >= 0.0f) {
                        eng::Vec3 q =
                            top + r.right * (b.outer * std::max(0.6f, (h + skirt) * 1.5f));
                        q.y = groundY - skirt;
                        return q;
                    }
                    return eng::Vec3(top.x, groundY + parapet, top.z);
                };
                if (b.outer < 0)
                    p[0] = foot(r0), p[3] = foot(r1);
                else
                    p[1] = foot(r0), p[2] = foot(r1);
            }
            eng::Vec3 n0 = eng::normalizeSafe(r0.right * b.nx + r0.up * b.ny);
            eng::Vec3 n1 = eng::normalizeSafe(r1.right * b.nx + r1.up * b.ny);
            if (b.outer != 0) {
                // Faces the side's open air whichever way the band leans.
                eng::Vec3 fn = eng::normalizeSafe(glm::cross(p[2] - p[0], p[1] - p[3]));
                // An embankment faces outwards and up; a wall faces the road.
                float innerY = b.outer < 0 ? p[1].y + p[2].y : p[0].y + p[3].y;
                float outerY = b.outer < 0 ? p[0].y + p[3].y : p[1].y + p[2].y;
                float side = outerY > innerY ? -1.0f : 1.0f;
                eng::Vec3 want =
                    r0.right * (side * static_cast<float>(b.outer)) + eng::vec3::up * 0.3f;
                if (glm::dot(fn, want) < 0.0f) fn = -fn;
                n0 = n1 = fn;
            }
            eng::Vec3 nm[4] = {n0, n0, n1, n1};
            uint32_t base = static_cast<uint32_t>(mesh->positions.size());
            for (int k = 0; k < 4; ++k) {
                mesh->positions.push_back(p[k]);
                mesh->normals.push_back(nm[k]);
                mesh->colors.push_back(c);
            }
            // Front faces run so that cross(b - a, c - a) points away from the viewer.
            bool flip = glm::dot(glm::cross(p[1] - p[0], p[2] - p[0]), n0 + n1) > 0.0f;
            uint32_t a = base, bb = base + 1, cc = base + 2, d = base + 3;
            if (flip) std::swap(bb, d);
            mesh->triangles.insert(mesh->triangles.end(), {a, bb, cc, a, cc, d});
        }
    }
    // The surrounding ground: flat, from the sidewalks' back outwards, row by row.
    mGroundStart = mesh->triangles.size();
    if (groundWidth > xw) {
        const float gy = groundY - groundDrop;
        for (int side : {-1, 1}) {
            for (int i = 0; i < n; ++i) {
                const Row& r0 = rows[static_cast<size_t>(i)];
                const Row& r1 = rows[static_cast<size_t>(i) + 1];
                auto at = [&](const Row& r, float x) {
                    eng::Vec3 q = r.pos + r.right * (static_cast<float>(side) * x);
                    q.y = gy;
                    return q;
                };
                eng::Vec3 p[4] = {at(r0, xw), at(r0, groundWidth), at(r1, groundWidth), at(r1, xw)};
                uint32_t base = static_cast<uint32_t>(mesh->positions.size());
                for (const eng::Vec3& q : p) {
                    mesh->positions.push_back(q);
                    mesh->normals.push_back(eng::vec3::up);
                    mesh->colors.push_back(groundColor);
                }
                // Facing up, also where the inside of a tight turn folds over itself.
                bool flip = glm::cross(p[1] - p[0], p[2] - p[0]).y > 0.0f;
                uint32_t a = base, bb = base + 1, cc = base + 2, d = base + 3;
                if (flip) std::swap(bb, d);
                mesh->triangles.insert(mesh->triangles.end(), {a, bb, cc, a, cc, d});
            }
        }
    }
    mesh->name = sceneObject().name() + "Mesh";
    mesh->recalculateBounds();

    if (auto* mr = getComponent<eng::MeshRenderer>()) mr->mesh = mesh;
    if (collider)
        if (auto* mc = getComponent<eng::MeshCollider>()) {
            std::vector<uint32_t> tris(
                mesh->triangles.begin(),
                mesh->triangles.begin() + static_cast<std::ptrdiff_t>(mGroundStart));
            mc->setTriangles(mesh->positions, tris);
        }
}

}  // namespace game
