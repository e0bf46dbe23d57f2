#include "game/road/road_mesh.h"

#include <algorithm>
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

    // Quads of one band or ground strip, row by row: p[0], p[1] on the row they
    // start at, p[3], p[2] on the next.
    struct Quad {
        eng::Vec3 p[4];
        eng::Vec3 n[4];
        eng::Color c;
    };
    const float period = dash + gap;
    auto bandQuad = [&](const Band& b, int i, Quad& q) {
        const Row& r0 = rows[static_cast<size_t>(i)];
        const Row& r1 = rows[static_cast<size_t>(i) + 1];
        q.c = b.color;
        if (b.dashed) {
            float mid = 0.5f * (r0.s + r1.s);
            if (std::fmod(mid, period) >= dash) q.c = b.alt;
        }
        eng::Vec3* p = q.p;
        p[0] = r0.pos + r0.right * b.x0 + r0.up * b.y0;
        p[1] = r0.pos + r0.right * b.x1 + r0.up * b.y1;
        p[2] = r1.pos + r1.right * b.x1 + r1.up * b.y1;
        p[3] = r1.pos + r1.right * b.x0 + r1.up * b.y0;
        if (b.outer != 0) {
            // Above the ground an embankment slopes down to it; below it a wall rises to a
            // parapet.
            auto foot = [&](const Row& r) {
                eng::Vec3 top = r.pos + r.right * (b.outer * xw) + r.up * kh;
                float h = top.y - groundY;
                if (h >= 0.0f) {
                    eng::Vec3 f = top + r.right * (b.outer * std::max(0.6f, (h + skirt) * 1.5f));
                    f.y = groundY - skirt;
                    return f;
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
            eng::Vec3 want = r0.right * (side * static_cast<float>(b.outer)) + eng::vec3::up * 0.3f;
            if (glm::dot(fn, want) < 0.0f) fn = -fn;
            n0 = n1 = fn;
        }
        q.n[0] = q.n[1] = n0;
        q.n[2] = q.n[3] = n1;
    };

    auto mesh = std::make_shared<eng::Mesh>();
    std::vector<eng::Vec3> solid;  // the collider keeps one quad per row
    std::vector<uint32_t> solidTris;
    const size_t rowQuads = bands.size() * static_cast<size_t>(n);
    solid.reserve(rowQuads * 4);
    solidTris.reserve(rowQuads * 6);
    auto addQuad = [](std::vector<eng::Vec3>& pos, std::vector<uint32_t>& tris,
                      const eng::Vec3(&p)[4], bool flip) {
        uint32_t a = static_cast<uint32_t>(pos.size()), bb = a + 1, cc = a + 2, d = a + 3;
        pos.insert(pos.end(), p, p + 4);
        if (flip) std::swap(bb, d);
        tris.insert(tris.end(), {a, bb, cc, a, cc, d});
    };
    // Front faces run so that cross(b - a, c - a) points away from the viewer.
    auto flipOf = [](const eng::Vec3(&p)[4], const eng::Vec3& n) {
        return glm::dot(glm::cross(p[1] - p[0], p[2] - p[0]), n) > 0.0f;
    };
    // The drawn mesh joins rows that lie in one flat, straight run where the
    // colour stays: a software rasteriser pays per triangle, and a straight
    // block needs few rows. Every band breaks at the same rows, so no edge
    // ends in the middle of a neighbour's (such T-joints show as sparkling
    // cracks). Runs stay short enough that fog, worked out per vertex, still
    // follows the distance.
    constexpr float kMaxRun = 15.0f;
    constexpr float kOnLine = 1e-3f;
    auto sameDir = [](const eng::Vec3& a, const eng::Vec3& b) { return glm::dot(a, b) > 0.99999f; };
    // May quad b join the run of quads a..b-1 of one strip?
    auto fits = [&](const std::vector<Quad>& qs, int a, int b) {
        const Quad& qa = qs[static_cast<size_t>(a)];
        const Quad& qb = qs[static_cast<size_t>(b)];
        const float s0 = rows[static_cast<size_t>(a)].s, s1 = rows[static_cast<size_t>(b) + 1].s;
        if (s1 - s0 > kMaxRun || !(qb.c == qa.c)) return false;
        for (int k = 0; k < 4; ++k)
            if (!sameDir(qb.n[k], qa.n[0])) return false;
        for (int k = a + 1; k <= b; ++k) {
            const Quad& q = qs[static_cast<size_t>(k)];
            const float t = (rows[static_cast<size_t>(k)].s - s0) / (s1 - s0);
            if (glm::length(q.p[0] - glm::mix(qa.p[0], qb.p[3], t)) > kOnLine ||
                glm::length(q.p[1] - glm::mix(qa.p[1], qb.p[2], t)) > kOnLine)
                return false;
        }
        return true;
    };
    // Rows where a run starts, shared by the strips given; n closes the last.
    auto runStarts = [&](const std::vector<std::vector<Quad>>& strips) {
        std::vector<int> starts;
        for (int a = 0; a < n;) {
            starts.push_back(a);
            int b = a + 1;
            while (b < n &&
                   std::all_of(strips.begin(), strips.end(),
                               [&](const std::vector<Quad>& qs) { return fits(qs, a, b); }))
                ++b;
            a = b;
        }
        starts.push_back(n);
        return starts;
    };
    // One quad per run; `up` draws it as ground (facing up, normal up).
    auto drawStrip = [&](const std::vector<Quad>& qs, const std::vector<int>& starts, bool up) {
        for (size_t r = 0; r + 1 < starts.size(); ++r) {
            const Quad& qa = qs[static_cast<size_t>(starts[r])];
            const Quad& ql = qs[static_cast<size_t>(starts[r + 1]) - 1];
            const eng::Vec3 p[4] = {qa.p[0], qa.p[1], ql.p[2], ql.p[3]};
            const eng::Vec3 nm[4] = {qa.n[0], qa.n[1], ql.n[2], ql.n[3]};
            const bool flip =
                up ? glm::cross(p[1] - p[0], p[2] - p[0]).y > 0.0f : flipOf(p, nm[0] + nm[2]);
            addQuad(mesh->positions, mesh->triangles, p, flip);
            if (up)
                mesh->normals.insert(mesh->normals.end(), 4, eng::vec3::up);
            else
                mesh->normals.insert(mesh->normals.end(), nm, nm + 4);
            mesh->colors.insert(mesh->colors.end(), 4, qa.c);
        }
    };
    // A dashed band is drawn in its gap colour throughout, the dashes laid a
    // few millimetres over it: its rows need not break at every dash.
    constexpr float kPaint = 0.005f;
    std::vector<std::vector<Quad>> strips(bands.size(), std::vector<Quad>(static_cast<size_t>(n)));
    std::vector<Quad> paint;
    for (size_t j = 0; j < bands.size(); ++j) {
        std::vector<Quad>& qs = strips[j];
        for (int i = 0; i < n; ++i) {
            bandQuad(bands[j], i, qs[static_cast<size_t>(i)]);
            const Quad& q = qs[static_cast<size_t>(i)];
            addQuad(solid, solidTris, q.p, flipOf(q.p, q.n[0] + q.n[2]));
        }
        if (!bands[j].dashed) continue;
        for (int a = 0; a < n;) {
            int b = a + 1;
            while (b < n && fits(qs, a, b)) ++b;
            const Quad& qa = qs[static_cast<size_t>(a)];
            const Quad& ql = qs[static_cast<size_t>(b) - 1];
            if (qa.c == bands[j].color) {
                Quad d;
                d.c = qa.c;
                for (int k : {0, 1}) {
                    d.n[k] = qa.n[k], d.p[k] = qa.p[k] + qa.n[k] * kPaint;
                    d.n[k + 2] = ql.n[k + 2], d.p[k + 2] = ql.p[k + 2] + ql.n[k + 2] * kPaint;
                }
                paint.push_back(d);
            }
            a = b;
        }
        for (Quad& q : qs) q.c = bands[j].alt;
    }
    const std::vector<int> starts = runStarts(strips);
    for (const std::vector<Quad>& qs : strips) drawStrip(qs, starts, false);
    std::vector<int> each(paint.size() + 1);
    for (size_t i = 0; i < each.size(); ++i) each[i] = static_cast<int>(i);
    drawStrip(paint, each, false);
    // The surrounding ground: flat, from the sidewalks' back outwards. It meets
    // no band edge, so it has rows of its own.
    mGroundStart = mesh->triangles.size();
    if (groundWidth > xw) {
        const float gy = groundY - groundDrop;
        std::vector<std::vector<Quad>> ground(2, std::vector<Quad>(static_cast<size_t>(n)));
        for (int side : {-1, 1}) {
            for (int i = 0; i < n; ++i) {
                const Row& r0 = rows[static_cast<size_t>(i)];
                const Row& r1 = rows[static_cast<size_t>(i) + 1];
                auto at = [&](const Row& r, float x) {
                    eng::Vec3 g = r.pos + r.right * (static_cast<float>(side) * x);
                    g.y = gy;
                    return g;
                };
                Quad& q = ground[side < 0 ? 0 : 1][static_cast<size_t>(i)];
                q.p[0] = at(r0, xw), q.p[1] = at(r0, groundWidth);
                q.p[2] = at(r1, groundWidth), q.p[3] = at(r1, xw);
                // Where the inside of a tight turn folds over itself the winding turns
                // over: such rows never join their neighbours, and all are drawn facing up.
                const bool folded = glm::cross(q.p[1] - q.p[0], q.p[2] - q.p[0]).y > 0.0f;
                for (eng::Vec3& nn : q.n) nn = folded ? -eng::vec3::up : eng::vec3::up;
                q.c = groundColor;
            }
        }
        const std::vector<int> groundStarts = runStarts(ground);
        for (const std::vector<Quad>& qs : ground) drawStrip(qs, groundStarts, true);
    }
    mesh->name = sceneObject().name() + "Mesh";
    mesh->recalculateBounds();

    if (auto* mr = getComponent<eng::MeshRenderer>()) mr->mesh = mesh;
    if (collider)
        if (auto* mc = getComponent<eng::MeshCollider>()) {
            mc->setTriangles(solid, solidTris);
        }
}

}  // namespace game
