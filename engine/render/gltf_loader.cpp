// glTF 2.0 files (through tinygltf) into SkinnedModel: the first mesh node,
// its skin, and every animation channel that drives a joint. Damaged data
// never reaches the renderer: any fault gives one log line and an empty model.
#include <tiny_gltf.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/render/skinned_model.h"

namespace eng {
namespace {

// Thrown by reader and build for any fault in the file's content; finish catches it and puts the
// message in the log line.
struct BadData : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// glTF is right-handed with the front along +z; the engine is left-handed.
// Mirroring x maps one onto the other (and keeps the triangles' facing).
Vec3 mirror(const Vec3& p) { return {-p.x, p.y, p.z}; }
// Mirroring x leaves turns about x alone and reverses those about y and z, so y and z change sign:
// 90 degrees about y becomes -90 degrees about y.
Quat mirror(const Quat& q) { return Quat(q.w, q.x, -q.y, -q.z); }
// The scale s is its own inverse, so this is a change of basis. Mirroring each matrix and then
// multiplying gives the same result as multiplying first, which lets nodes and inverse bind
// matrices be converted one by one.
Mat4 mirror(const Mat4& m) {
    const Mat4 s = glm::scale(Mat4(1.0f), Vec3(-1.0f, 1.0f, 1.0f));
    return s * m * s;
}

// One accessor's elements, read as floats whatever their stored type.
struct Reader {
    // Points into the tinygltf model's buffer without owning it, so the model must outlive the
    // reader.
    const uint8_t* data = nullptr;
    // The stride is the distance in bytes between the starts of neighbouring elements, at least
    // one element's size.
    size_t stride = 0, count = 0;
    int comps = 0, ctype = 0;
    bool normalized = false;

    // Does no range check: i must be below count and c below comps. Values are copied with memcpy
    // because the stride and offsets from the file need not suit the type's alignment.
    float get(size_t i, int c) const {
        const uint8_t* p = data + i * stride;
        switch (ctype) {
            case TINYGLTF_COMPONENT_TYPE_FLOAT: {
                float f;
                std::memcpy(&f, p + 4 * c, 4);
                return f;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                return normalized ? p[c] / 255.0f : p[c];
            case TINYGLTF_COMPONENT_TYPE_BYTE: {
                const float v = static_cast<int8_t>(p[c]);
                // Signed types have one more negative value than positive: -128 / 127 is about
                // -1.008, so the result is clamped to -1. The 16-bit case does the same.
                return normalized ? std::max(v / 127.0f, -1.0f) : v;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                uint16_t v;
                std::memcpy(&v, p + 2 * c, 2);
                return normalized ? v / 65535.0f : v;
            }
            case TINYGLTF_COMPONENT_TYPE_SHORT: {
                int16_t v;
                std::memcpy(&v, p + 2 * c, 2);
                return normalized ? std::max(v / 32767.0f, -1.0f) : float(v);
            }
            // A float holds whole numbers exactly only up to 2^24, so vertex indices go through
            // index() instead.
            default: {  // unsigned int (indices)
                uint32_t v;
                std::memcpy(&v, p + 4 * c, 4);
                return float(v);
            }
        }
    }
    // Reads whole numbers without passing through float. Any type other than the two small
    // unsigned ones is read as four bytes, so the caller must first make sure the type is an
    // unsigned integer.
    uint32_t index(size_t i) const {
        const uint8_t* p = data + i * stride;
        if (ctype == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE) return p[0];
        if (ctype == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
            uint16_t v;
            std::memcpy(&v, p, 2);
            return v;
        }
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    // Components the accessor lacks keep their defaults, so a three-part colour comes back with
    // alpha 1.
    Vec4 vec(size_t i) const {
        Vec4 v(0.0f, 0.0f, 0.0f, 1.0f);
        for (int c = 0; c < comps && c < 4; ++c) v[c] = get(i, c);
        return v;
    }
};

// Checks the chain from accessor to buffer view to buffer before forming a pointer, and throws
// BadData with 'what' as prefix at the first broken link. The list of types names the element
// shapes the caller can handle.
Reader reader(const tinygltf::Model& m, int accessor, std::initializer_list<int> types,
              const char* what) {
    if (accessor < 0 || accessor >= int(m.accessors.size()))
        throw BadData(std::string(what) + ": no such accessor");
    const tinygltf::Accessor& a = m.accessors[accessor];
    if (std::find(types.begin(), types.end(), a.type) == types.end())
        throw BadData(std::string(what) + ": unexpected element type");
    if (a.bufferView < 0 || a.bufferView >= int(m.bufferViews.size()))
        throw BadData(std::string(what) + ": accessor without data");
    const tinygltf::BufferView& bv = m.bufferViews[a.bufferView];
    if (bv.buffer < 0 || bv.buffer >= int(m.buffers.size()))
        throw BadData(std::string(what) + ": no such buffer");
    const auto& buf = m.buffers[bv.buffer].data;
    const int csize = tinygltf::GetComponentSizeInBytes(a.componentType);
    const int comps = tinygltf::GetNumComponentsInType(a.type);
    if (csize <= 0 || comps <= 0) throw BadData(std::string(what) + ": unknown component type");
    Reader r;
    r.comps = comps;
    r.ctype = a.componentType;
    r.normalized = a.normalized;
    r.count = a.count;
    const size_t elem = size_t(csize) * comps;
    // A byteStride of zero means tightly packed elements.
    r.stride = bv.byteStride ? bv.byteStride : elem;
    // The last element needs only its own bytes, not a whole stride: 10 elements of 12 bytes at
    // stride 32 need 9 * 32 + 12 = 300 bytes. A count of zero is handled apart because count - 1
    // would wrap around.
    const size_t need = a.count ? a.byteOffset + (a.count - 1) * r.stride + elem : 0;
    // The view has to fit its buffer and the elements their view. A stride shorter than an element
    // would make neighbours overlap.
    if (bv.byteOffset + bv.byteLength > buf.size() || need > bv.byteLength || r.stride < elem)
        throw BadData(std::string(what) + ": data past the end of its buffer");
    r.data = buf.data() + bv.byteOffset + a.byteOffset;
    return r;
}

// Turns a node's local transform, given as a matrix or as separate parts, into a pose in engine
// space. Parts missing from the file keep JointPose's defaults.
JointPose nodePose(const tinygltf::Node& n) {
    JointPose p;
    if (n.matrix.size() == 16) {
        Mat4 m;
        // glTF lists matrices column by column, so i / 4 is the column and i % 4 the row; values
        // 12 to 14 are the translation.
        for (int i = 0; i < 16; ++i) m[i / 4][i % 4] = float(n.matrix[i]);
        p.t = Vec3(m[3]);
        // Scale is the length of each basis column; dividing it out leaves the rotation. The small
        // floor avoids dividing by zero when an axis is scaled to nothing.
        p.s = Vec3(glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2])));
        Mat3 r(Vec3(m[0]) / std::max(p.s.x, 1e-6f), Vec3(m[1]) / std::max(p.s.y, 1e-6f),
               Vec3(m[2]) / std::max(p.s.z, 1e-6f));
        p.r = glm::normalize(glm::quat_cast(r));
    } else {
        if (n.translation.size() == 3)
            p.t = Vec3(float(n.translation[0]), float(n.translation[1]), float(n.translation[2]));
        // The file stores x, y, z, w, while the constructor takes w first.
        if (n.rotation.size() == 4)
            p.r = glm::normalize(Quat(float(n.rotation[3]), float(n.rotation[0]),
                                      float(n.rotation[1]), float(n.rotation[2])));
        if (n.scale.size() == 3)
            p.s = Vec3(float(n.scale[0]), float(n.scale[1]), float(n.scale[2]));
    }
    // Both branches work in file space and are mirrored once here. Scale needs no change, as the
    // two sign flips on the x axis cancel.
    p.t = mirror(p.t);
    p.r = mirror(p.r);
    return p;
}

Mat4 poseMatrix(const JointPose& p) { return trs(p.t, p.r, p.s); }

// Fills the model in dependent steps: node parents, skeleton, geometry, reach of the joints,
// clips. Geometry and clips both need the joint renumbering made with the skeleton. On BadData the
// output is left half filled, and the caller must discard it.
void build(const tinygltf::Model& m, SkinnedModel& out) {
    const int nodeCount = int(m.nodes.size());
    std::vector<int> parentOf(nodeCount, -1);
    for (int i = 0; i < nodeCount; ++i)
        for (int c : m.nodes[i].children) {
            // A node may have one parent only, so a second claim on the same child is refused
            // along with bad indices and nodes that are their own child.
            if (c < 0 || c >= nodeCount || parentOf[c] != -1 || c == i)
                throw BadData("broken node tree");
            parentOf[c] = i;
        }
    // Walks from the node up to its root, putting each parent's matrix on the left. The step
    // counter ends the walk even if the parents form a ring, which the check above does not
    // detect.
    auto globalOf = [&](int node) {
        Mat4 g(1.0f);
        for (int k = 0, n = node; n >= 0 && k <= nodeCount; n = parentOf[n], ++k)
            g = poseMatrix(nodePose(m.nodes[n])) * g;
        return g;
    };

    // The first node with a mesh wins; later mesh nodes are ignored.
    int meshNode = -1;
    for (int i = 0; i < nodeCount && meshNode < 0; ++i)
        if (m.nodes[i].mesh >= 0) meshNode = i;
    if (meshNode < 0) throw BadData("no mesh node");
    const tinygltf::Node& mn = m.nodes[meshNode];
    if (mn.mesh >= int(m.meshes.size())) throw BadData("no such mesh");

    // Skeleton: the skin's joints, ordered so that parents come first.
    std::vector<int> jointNodes;
    std::vector<Mat4> ibms;
    if (mn.skin >= 0) {
        if (mn.skin >= int(m.skins.size())) throw BadData("no such skin");
        const tinygltf::Skin& skin = m.skins[mn.skin];
        jointNodes = skin.joints;
        if (jointNodes.empty()) throw BadData("skin without joints");
        if (int(jointNodes.size()) > SkinnedModel::kMaxJoints)
            throw BadData(std::to_string(jointNodes.size()) + " joints, at most " +
                          std::to_string(SkinnedModel::kMaxJoints));
        for (int j : jointNodes)
            if (j < 0 || j >= nodeCount) throw BadData("joint is not a node");
        // Identity stands in when the skin gives no inverse bind matrices, as glTF prescribes.
        ibms.assign(jointNodes.size(), Mat4(1.0f));
        if (skin.inverseBindMatrices >= 0) {
            Reader r =
                reader(m, skin.inverseBindMatrices, {TINYGLTF_TYPE_MAT4}, "inverse bind matrices");
            if (r.count < jointNodes.size()) throw BadData("too few inverse bind matrices");
            for (size_t j = 0; j < jointNodes.size(); ++j)
                for (int c = 0; c < 16; ++c) ibms[j][c / 4][c % 4] = r.get(j, c);
        }
    }
    // A plain mesh still gets one joint, so the rest of the code can count on a non-empty
    // skeleton.
    const size_t nj = jointNodes.empty() ? 1 : jointNodes.size();
    // Maps a joint's place in the skin's list to its place in the skeleton. Vertex joint indices
    // and animation targets use the file's order and must pass through it.
    std::vector<int> skinToOrder(nj, -1);
    // The nearest joint above each one in the node tree, as an index into the skin's list; -1
    // marks a root.
    std::vector<int> jointParentSkin(nj, -1);
    if (!jointNodes.empty()) {
        for (size_t j = 0; j < nj; ++j) {
            for (int p = parentOf[jointNodes[j]]; p >= 0 && jointParentSkin[j] < 0;
                 p = parentOf[p]) {
                auto it = std::find(jointNodes.begin(), jointNodes.end(), p);
                if (it != jointNodes.end()) jointParentSkin[j] = int(it - jointNodes.begin());
            }
        }
        int placed = 0;
        // Each pass places the joints whose parent already has a place. For a list of hand, arm,
        // shoulder, the first pass places the shoulder as 0, the second the arm as 1, the third
        // the hand as 2. Each pass places at least one joint unless there is a loop, so nj passes
        // are enough.
        for (size_t pass = 0; pass < nj && placed < int(nj); ++pass)
            for (size_t j = 0; j < nj; ++j)
                if (skinToOrder[j] < 0 &&
                    (jointParentSkin[j] < 0 || skinToOrder[jointParentSkin[j]] >= 0))
                    skinToOrder[j] = placed++;
        if (placed != int(nj)) throw BadData("joint hierarchy has a loop");
        out.skeleton.resize(nj);
        for (size_t j = 0; j < nj; ++j) {
            SkeletonJoint& sj = out.skeleton[skinToOrder[j]];
            const tinygltf::Node& n = m.nodes[jointNodes[j]];
            sj.name = n.name;
            // The parent's number is always lower than the joint's own, so poses can be combined
            // in one forward run over the skeleton.
            sj.parent = jointParentSkin[j] < 0 ? -1 : skinToOrder[jointParentSkin[j]];
            sj.rest = nodePose(n);
            sj.inverseBind = mirror(ibms[j]);
            // A root joint may hang below ordinary nodes. Their combined placement goes into base,
            // because rest holds just the joint's own local transform.
            if (sj.parent < 0 && parentOf[jointNodes[j]] >= 0)
                sj.base = globalOf(parentOf[jointNodes[j]]);
        }
    } else {
        // A plain mesh: one joint carrying the node's placement.
        out.skeleton.resize(1);
        out.skeleton[0].name = mn.name.empty() ? "root" : mn.name;
        // The global matrix already includes the mesh node's own transform, so rest is left
        // untouched to avoid applying it twice.
        out.skeleton[0].base = globalOf(meshNode);
        skinToOrder[0] = 0;
    }

    // Geometry: every triangle primitive of the mesh, merged.
    Mesh& mesh = *out.mesh;
    for (const tinygltf::Primitive& pr : m.meshes[mn.mesh].primitives) {
        // tinygltf uses -1 for a mode that was not set, which counts as triangles. Points, lines,
        // strips and fans are skipped without an error.
        if (pr.mode != TINYGLTF_MODE_TRIANGLES && pr.mode != -1) continue;
        auto attr = [&](const char* name) {
            auto it = pr.attributes.find(name);
            return it == pr.attributes.end() ? -1 : it->second;
        };
        if (attr("POSITION") < 0) throw BadData("primitive without positions");
        Reader pos = reader(m, attr("POSITION"), {TINYGLTF_TYPE_VEC3}, "positions");
        // Vertices of earlier primitives come first in the merged mesh, so this primitive's
        // indices are shifted by 'first': with 100 vertices already there, index 5 becomes 105.
        const size_t first = mesh.positions.size(), n = pos.count;
        auto sameCount = [&](const Reader& r, const char* what) {
            if (r.count != n)
                throw BadData(std::string(what) + ": count differs from the positions");
        };
        // The material's base colour is multiplied into the vertex colours, since the merged mesh
        // keeps no record of which primitive had which material.
        Color tint = Color::white();
        if (pr.material >= 0 && pr.material < int(m.materials.size())) {
            const auto& f = m.materials[pr.material].pbrMetallicRoughness.baseColorFactor;
            if (f.size() == 4) tint = Color(float(f[0]), float(f[1]), float(f[2]), float(f[3]));
        }
        const int ni = attr("NORMAL"), ci = attr("COLOR_0"), ui = attr("TEXCOORD_0"),
                  ji = attr("JOINTS_0"), wi = attr("WEIGHTS_0");
        // A reader whose attribute is absent stays empty with a null pointer; the loop below must
        // test the attribute's index before using it.
        Reader nr, cr, ur, jr, wr;
        if (ni >= 0) sameCount(nr = reader(m, ni, {TINYGLTF_TYPE_VEC3}, "normals"), "normals");
        if (ci >= 0)
            sameCount(cr = reader(m, ci, {TINYGLTF_TYPE_VEC3, TINYGLTF_TYPE_VEC4}, "colours"),
                      "colours");
        if (ui >= 0) sameCount(ur = reader(m, ui, {TINYGLTF_TYPE_VEC2}, "uvs"), "uvs");
        // Joints and weights are useful only together and with a skin; otherwise the vertices are
        // bound rigidly.
        const bool skinned = !jointNodes.empty() && ji >= 0 && wi >= 0;
        if (skinned) {
            sameCount(jr = reader(m, ji, {TINYGLTF_TYPE_VEC4}, "joints"), "joints");
            sameCount(wr = reader(m, wi, {TINYGLTF_TYPE_VEC4}, "weights"), "weights");
        }
        for (size_t i = 0; i < n; ++i) {
            const Vec3 p = mirror(Vec3(pos.vec(i)));
            // One infinite or NaN position would spoil the bounds and the joint reach computed
            // later.
            if (!isFinite(p)) throw BadData("position is not a number");
            mesh.positions.push_back(p);
            mesh.normals.push_back(ni >= 0 ? normalizeSafe(mirror(Vec3(nr.vec(i))))
                                           : Vec3(0, 1, 0));
            Vec4 c = ci >= 0 ? cr.vec(i) : Vec4(1.0f);
            mesh.colors.emplace_back(c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a);
            mesh.uvs.push_back(ui >= 0 ? Vec2(ur.vec(i)) : Vec2(0.0f));
            // Default binding is full weight on skeleton joint 0, which for a plain mesh is its
            // only joint.
            glm::u8vec4 jv(0);
            Vec4 wv(1.0f, 0.0f, 0.0f, 0.0f);
            if (skinned) {
                Vec4 w = wr.vec(i);
                float sum = 0.0f;
                for (int k = 0; k < 4; ++k) {
                    const float jf = jr.get(i, k);
                    // Written as a negated comparison so that NaN, which fails every comparison,
                    // is zeroed together with negative weights.
                    if (!(w[k] >= 0.0f)) w[k] = 0.0f;
                    // Slots with zero weight may hold any index, so only slots that count are
                    // checked; the others are set to joint 0.
                    if (w[k] > 0.0f && (jf < 0.0f || jf >= float(nj)))
                        throw BadData("joint index past the skin");
                    jv[k] = w[k] > 0.0f ? uint8_t(skinToOrder[size_t(jf)]) : 0;
                    sum += w[k];
                }
                // Rescales the weights to add up to 1: 0.5 and 0.3 become 0.625 and 0.375. If all
                // are zero the vertex falls back to joint 0 rather than dividing by zero.
                wv = sum > 0.0f ? w / sum : Vec4(1.0f, 0.0f, 0.0f, 0.0f);
            }
            // Pushed for every vertex, skinned or not, so joints and weights stay parallel to the
            // positions.
            out.joints.push_back(jv);
            out.weights.push_back(wv);
        }
        if (pr.indices >= 0) {
            Reader ir = reader(m, pr.indices, {TINYGLTF_TYPE_SCALAR}, "indices");
            // Reader::index handles just these three types, so others must be refused before it is
            // called.
            if (ir.ctype != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
                ir.ctype != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
                ir.ctype != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)
                throw BadData("indices of a non-integer type");
            // Leftover indices that do not make a whole triangle are dropped: 8 indices give two
            // triangles.
            for (size_t i = 0; i + 2 < ir.count; i += 3)
                for (size_t k = 0; k < 3; ++k) {
                    const uint32_t v = ir.index(i + k);
                    // The limit is this primitive's own vertex count, tested before the shift;
                    // otherwise an index could reach into another primitive's vertices.
                    if (v >= n) throw BadData("triangle index past the vertices");
                    mesh.triangles.push_back(uint32_t(first) + v);
                }
        } else {
            // Without indices, each run of three vertices is a triangle.
            for (size_t i = 0; i + 2 < n; i += 3)
                for (size_t k = 0; k < 3; ++k) mesh.triangles.push_back(uint32_t(first + i + k));
        }
    }
    // Also reached when every primitive was skipped for its mode.
    if (mesh.triangles.empty()) throw BadData("no triangles");
    mesh.recalculateBounds();

    // How far vertices reach from the joint that carries them, for the skinned bounds.
    std::vector<Vec3> bindPos(out.skeleton.size());
    // Inverting the inverse bind matrix gives the joint's bind transform, whose last column is its
    // position. Both it and the mesh are already mirrored, so the distances below are measured in
    // one space.
    for (size_t j = 0; j < out.skeleton.size(); ++j)
        bindPos[j] = Vec3(glm::inverse(out.skeleton[j].inverseBind)[3]);
    // Each vertex is measured from its heaviest joint only, the lower slot winning a tie. The
    // largest distance over the whole mesh becomes the single radius used for all joints.
    for (size_t i = 0; i < mesh.positions.size(); ++i) {
        int best = 0;
        for (int k = 1; k < 4; ++k)
            if (out.weights[i][k] > out.weights[i][best]) best = k;
        out.boneRadius =
            std::max(out.boneRadius, glm::length(mesh.positions[i] - bindPos[out.joints[i][best]]));
    }

    // Clips: channels that drive joints.
    for (const tinygltf::Animation& a : m.animations) {
        AnimationClip clip;
        clip.name = a.name;
        for (const tinygltf::AnimationChannel& ch : a.channels) {
            // Targets outside the skin are skipped. A plain mesh has an empty joint list, so its
            // clips end up without channels.
            auto it = std::find(jointNodes.begin(), jointNodes.end(), ch.target_node);
            if (it == jointNodes.end()) continue;
            AnimationChannel c;
            if (ch.target_path == "translation")
                c.path = AnimationChannel::Path::Translation;
            else if (ch.target_path == "rotation")
                c.path = AnimationChannel::Path::Rotation;
            else if (ch.target_path == "scale")
                c.path = AnimationChannel::Path::Scale;
            else
                continue;
            if (ch.sampler < 0 || ch.sampler >= int(a.samplers.size()))
                throw BadData("channel without a sampler");
            const tinygltf::AnimationSampler& s = a.samplers[ch.sampler];
            c.joint = skinToOrder[size_t(it - jointNodes.begin())];
            c.step = s.interpolation == "STEP";
            const bool cubic = s.interpolation == "CUBICSPLINE";
            Reader in = reader(m, s.input, {TINYGLTF_TYPE_SCALAR}, "key times");
            const bool rot = c.path == AnimationChannel::Path::Rotation;
            Reader ov =
                reader(m, s.output, {rot ? TINYGLTF_TYPE_VEC4 : TINYGLTF_TYPE_VEC3}, "key values");
            // A cubic spline stores three elements per key, so 5 keys need 15 values. Refusing
            // zero keys also keeps the later times.back() valid.
            if (ov.count != in.count * (cubic ? 3 : 1) || in.count == 0)
                throw BadData("key count mismatch");
            for (size_t k = 0; k < in.count; ++k) {
                const float t = in.get(k, 0);
                // Equal neighbouring times are allowed; only a step backwards is an error.
                if (!isFinite(t) || (k > 0 && t < c.times.back()))
                    throw BadData("key times not ascending");
                c.times.push_back(t);
                // A spline key is laid out as in-tangent, value, out-tangent, so the middle one is
                // taken: key 2 reads element 7. The tangents are not kept.
                Vec4 v = ov.vec(cubic ? k * 3 + 1 : k);
                if (rot) {
                    // Keys get the same mirroring as the rest pose, and are stored in x, y, z, w
                    // order. Translations flip x below; scales pass through unchanged.
                    const Quat q = mirror(glm::normalize(Quat(v.w, v.x, v.y, v.z)));
                    v = Vec4(q.x, q.y, q.z, q.w);
                } else if (c.path == AnimationChannel::Path::Translation) {
                    v.x = -v.x;
                }
                c.values.push_back(v);
            }
            // Times ascend, so the last key is the channel's latest, and the clip lasts as long as
            // its longest channel.
            clip.length = std::max(clip.length, c.times.back());
            clip.channels.push_back(std::move(c));
        }
        out.clips.push_back(std::move(clip));
    }
}

// Shared end of both loading paths, which never returns null. Failures of the parser and of build
// both lead to one warning and a fresh empty model, so a half-filled one is not handed out.
std::shared_ptr<SkinnedModel> finish(bool ok, const tinygltf::Model& m, const std::string& err,
                                     const std::string& what) {
    auto out = std::make_shared<SkinnedModel>();
    // Keeps the parser's first line only, so the warning stays on one line.
    std::string why = err.substr(0, err.find('\n'));
    if (ok) {
        try {
            build(m, *out);
            return out;
        } catch (const std::exception& e) {
            why = e.what();
        }
    }
    Log::warning("[render] glTF '" + what + "': " + (why.empty() ? "not a valid file" : why) +
                 "; nothing drawn");
    return std::make_shared<SkinnedModel>();
}

// Images are not used by the figures: skip them rather than decode.
bool skipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int,
               const unsigned char*, int, void*) {
    // Returning false would make tinygltf reject the whole file because of a picture nobody needs.
    return true;
}

}  // namespace

// The error_code overload reports a failed file query as false instead of throwing, so such a path
// ends in the same warning as a missing file.
std::shared_ptr<SkinnedModel> SkinnedModel::loadFile(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        Log::warning("[render] glTF '" + file.string() + "': file not found; nothing drawn");
        return std::make_shared<SkinnedModel>();
    }
    tinygltf::TinyGLTF loader;
    // Has to be set before loading, since images are handled while the file is parsed.
    loader.SetImageLoader(&skipImage, nullptr);
    tinygltf::Model m;
    std::string err, warn;
    const bool glb = file.extension() == ".glb";
    bool ok = glb ? loader.LoadBinaryFromFile(&m, &err, &warn, file.string())
                  : loader.LoadASCIIFromFile(&m, &err, &warn, file.string());
    return finish(ok, m, err, file.string());
}

// Takes the JSON form only. Buffers that the text names by relative path are looked up under
// baseDir, and 'what' serves as the name in the log.
std::shared_ptr<SkinnedModel> SkinnedModel::fromGltfText(const std::string& text,
                                                         const std::string& what,
                                                         const std::filesystem::path& baseDir) {
    tinygltf::TinyGLTF loader;
    loader.SetImageLoader(&skipImage, nullptr);
    tinygltf::Model m;
    std::string err, warn;
    bool ok = loader.LoadASCIIFromString(&m, &err, &warn, text.c_str(),
                                         static_cast<unsigned>(text.size()), baseDir.string());
    return finish(ok, m, err, what);
}

namespace render_detail {
// Has to run before glTF files are requested through Resources. Both extensions share one function
// because loadFile itself tells the binary form from the text form.
void registerGltfLoader() {
    auto load = [](const std::filesystem::path& f) -> std::shared_ptr<Resource> {
        return SkinnedModel::loadFile(f);
    };
    Resources::registerFileLoader(".gltf", load);
    Resources::registerFileLoader(".glb", load);
}
}  // namespace render_detail

}  // namespace eng
