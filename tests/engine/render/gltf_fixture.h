/*
 * Produces a whole glTF 2.0 document as one JSON string, its binary data embedded as a base64 data
 * URI. text() has box() fill plain vertex and index arrays, then hands each array to a Builder,
 * which appends the bytes to one blob and returns an accessor number for the JSON to refer to.
 * Order matters: faults in the arrays go in before packing, the truncation comes after it, and the
 * blob is encoded last so that its byteLength and URI agree.
 */
#pragma once
// A small skinned glTF written in code: two joints ("root" at the origin and
// "arm" at (0, 1, 0), glTF axes), a box around each bound to it, and a clip
// "swing" that moves "arm" from (0, 1, 0) to (1, 1, 0) over one second.
// Faults can be injected to check the loader's refusals.
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace gltf_fixture {

// The defaults inject nothing, so text() without arguments gives the intact model.
struct Faults {
    bool shortBuffer = false;  // the buffer ends before the positions do
    int jointIndex = -1;       // >= 0: the first vertex names this joint
    int extraJoints = 0;       // more skin joints (nodes) than the palette holds
    bool badIndex = false;     // a triangle index past the vertices
};

// Turns each three bytes into four characters and pads a short tail with '='. The single byte 0xFF
// becomes v = 0xFF0000, whose top six-bit groups are 63 and 48, giving "/w==".
inline std::string base64(const std::vector<uint8_t>& in) {
    static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Written as i + 2 < size() because size() - 2 would wrap around for an input shorter than two
    // bytes.
    for (; i + 2 < in.size(); i += 3) {
        uint32_t v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        out += {t[v >> 18], t[(v >> 12) & 63], t[(v >> 6) & 63], t[v & 63]};
    }
    if (i + 1 == in.size()) {
        uint32_t v = in[i] << 16;
        out += {t[v >> 18], t[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == in.size()) {
        uint32_t v = (in[i] << 16) | (in[i + 1] << 8);
        out += {t[v >> 18], t[(v >> 12) & 63], t[(v >> 6) & 63], '='};
    }
    return out;
}

class Builder {
  public:
    nlohmann::json views = nlohmann::json::array(), accessors = nlohmann::json::array();
    std::vector<uint8_t> blob;

    // Returns the new accessor's index. The count is in elements, not in T values: 48 floats of
    // VEC3 positions are 16 elements. The start is padded to a multiple of four because glTF wants
    // offsets aligned to the component size.
    template <class T>
    int add(const std::vector<T>& data, const char* type, int ctype, int count) {
        while (blob.size() % 4) blob.push_back(0);
        const size_t start = blob.size();
        blob.resize(start + data.size() * sizeof(T));
        std::memcpy(blob.data() + start, data.data(), data.size() * sizeof(T));
        views.push_back(nlohmann::json{
            {"buffer", 0}, {"byteOffset", start}, {"byteLength", data.size() * sizeof(T)}});
        accessors.push_back(nlohmann::json{{"bufferView", views.size() - 1},
                                           {"componentType", ctype},
                                           {"count", count},
                                           {"type", type}});
        return int(accessors.size() - 1);
    }
};

// A box of half size h at c (glTF axes), with one joint for all its vertices.
inline void box(std::vector<float>& pos, std::vector<uint8_t>& joints, std::vector<uint16_t>& idx,
                float cx, float cy, float cz, float h, uint8_t joint) {
    // Must be read before the corners are added: the second box finds 24 floats, so its indices
    // start at 8.
    const uint16_t b = uint16_t(pos.size() / 3);
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i choose the signs of x, y and z; i = 5 is the corner (+h, -h,
        // +h).
        pos.insert(pos.end(),
                   {cx + ((i & 1) ? h : -h), cy + ((i & 2) ? h : -h), cz + ((i & 4) ? h : -h)});
        joints.insert(joints.end(), {joint, 0, 0, 0});
    }
    const uint16_t f[36] = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                            2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
    for (uint16_t k : f) idx.push_back(uint16_t(b + k));
}

inline std::string text(const Faults& f = {}) {
    Builder b;
    std::vector<float> pos;
    std::vector<uint8_t> joints;
    std::vector<uint16_t> idx;
    box(pos, joints, idx, 0, 0, 0, 0.25f, 0);
    box(pos, joints, idx, 0, 1, 0, 0.25f, 1);
    // Only the low eight bits survive the cast, so a joint index above 255 wraps.
    if (f.jointIndex >= 0) joints[0] = uint8_t(f.jointIndex);
    // The two boxes have 16 vertices, so valid indices end at 15.
    if (f.badIndex) idx[0] = 999;
    const int n = int(pos.size() / 3);
    std::vector<float> weights;
    for (int i = 0; i < n; ++i) weights.insert(weights.end(), {1, 0, 0, 0});
    const int aPos = b.add(pos, "VEC3", 5126, n);
    const int aJ = b.add(joints, "VEC4", 5121, n);
    const int aW = b.add(weights, "VEC4", 5126, n);
    const int aI = b.add(idx, "SCALAR", 5123, int(idx.size()));
    const int joints2 = 2 + f.extraJoints;
    std::vector<float> ibm;
    // Matrices are column-major, so the translation sits in elements 12 to 14. Joint 1 gets y =
    // -1, which cancels the arm's rest position at y = 1 and leaves its box unmoved at rest.
    for (int j = 0; j < joints2; ++j)
        ibm.insert(ibm.end(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, j == 1 ? -1.0f : 0.0f, 0, 1});
    const int aIbm = b.add(ibm, "MAT4", 5126, joints2);
    const int aT = b.add(std::vector<float>{0.0f, 1.0f}, "SCALAR", 5126, 2);
    const int aV = b.add(std::vector<float>{0, 1, 0, 1, 1, 0}, "VEC3", 5126, 2);
    // glTF requires min and max on positions and on animation times. The upper box is centred at y
    // = 1, hence 1.25; these must follow any change to the boxes or the clip.
    b.accessors[aPos]["min"] = nlohmann::json::array({-0.25, -0.25, -0.25});
    b.accessors[aPos]["max"] = nlohmann::json::array({0.25, 1.25, 0.25});
    b.accessors[aT]["min"] = nlohmann::json::array({0.0});
    b.accessors[aT]["max"] = nlohmann::json::array({1.0});
    // The positions alone take 16 * 12 = 192 bytes. The views keep their full lengths, while the
    // buffer's own byteLength will honestly say 40.
    if (f.shortBuffer) b.blob.resize(40);

    nlohmann::json nodes = nlohmann::json::array();
    // Nodes are referred to by position: figure is 0, root 1, arm 2, extras from 3 on. The scene,
    // skin and animation target below rely on this order.
    nodes.push_back({{"name", "figure"}, {"mesh", 0}, {"skin", 0}});
    nodes.push_back({{"name", "root"}, {"children", nlohmann::json::array({2})}});
    nodes.push_back({{"name", "arm"}, {"translation", nlohmann::json::array({0, 1, 0})}});
    nlohmann::json skinJoints = nlohmann::json::array({1, 2});
    for (int j = 0; j < f.extraJoints; ++j) {
        nodes.push_back({{"name", "extra" + std::to_string(j)}});
        skinJoints.push_back(3 + j);
    }
    using nlohmann::json;
    json doc = json::object();
    doc["asset"] = {{"version", "2.0"}};
    doc["scene"] = 0;
    doc["scenes"] = json::array({json{{"nodes", json::array({0, 1})}}});
    doc["nodes"] = nodes;
    json attrs = {{"POSITION", aPos}, {"JOINTS_0", aJ}, {"WEIGHTS_0", aW}};
    json prim = {{"attributes", attrs}, {"indices", aI}};
    doc["meshes"] = json::array({json{{"primitives", json::array({prim})}}});
    doc["skins"] = json::array({json{{"joints", skinJoints}, {"inverseBindMatrices", aIbm}}});
    json sampler = {{"input", aT}, {"output", aV}, {"interpolation", "LINEAR"}};
    json target = {{"node", 2}, {"path", "translation"}};
    json channel = {{"sampler", 0}, {"target", target}};
    doc["animations"] = json::array({json{{"name", "swing"},
                                          {"samplers", json::array({sampler})},
                                          {"channels", json::array({channel})}}});
    doc["buffers"] =
        json::array({json{{"byteLength", b.blob.size()},
                          {"uri", "data:application/octet-stream;base64," + base64(b.blob)}}});
    doc["bufferViews"] = b.views;
    doc["accessors"] = b.accessors;
    return doc.dump();
}

}  // namespace gltf_fixture
