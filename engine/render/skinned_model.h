#pragma once
// A skinned, animated model: one mesh with up to four joint weights per vertex,
// a skeleton and keyframed animation clips (joint translation, rotation, scale).
// Loaded from glTF 2.0 files (".gltf", ".glb") through Resources, e.g.
// "Pedestrians/walker1" is assets/Pedestrians/walker1.gltf. glTF's right-handed
// axes are mirrored on x into the engine's left-handed frame at load.
#include <filesystem>
#include <glm/vec4.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/resources.h"
#include "engine/render/mesh.h"

namespace eng {

/// A joint's placement relative to its parent joint.
struct JointPose {
    Vec3 t{0.0f};
    Quat r{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 s{1.0f};
};

struct SkeletonJoint {
    std::string name;
    int parent = -1;         ///< index of the parent joint, always below this one; -1 for roots
    JointPose rest;          ///< the pose without animation
    Mat4 base{1.0f};         ///< roots only: placement of the nodes above the skeleton
    Mat4 inverseBind{1.0f};  ///< model space to the joint's bind space
};

struct AnimationChannel {
    enum class Path : uint8_t { Translation, Rotation, Scale };
    int joint = 0;
    Path path = Path::Translation;
    bool step = false;         ///< hold each key instead of blending
    std::vector<float> times;  ///< ascending key times in seconds
    std::vector<Vec4>
        values;  ///< xyz for translation and scale, a quaternion (x, y, z, w) for rotation
};

/// A keyframed clip over the model's joints.
struct AnimationClip {
    std::string name;
    float length = 0.0f;  ///< time of the last key
    std::vector<AnimationChannel> channels;

    /// Writes the clip's values at `time` (clamped to 0..length) into `pose`
    /// (one entry per joint); joints the clip does not drive are left alone.
    /// Allocation-free.
    void sample(float time, JointPose* pose, size_t jointCount) const;
};

class SkinnedModel : public Resource {
  public:
    /// Joints a model may have (the size of the GPU's bone palette).
    static constexpr int kMaxJoints = 32;

    SkinnedModel();

    std::shared_ptr<Mesh> mesh;           ///< never null; empty for an empty model
    std::vector<glm::u8vec4> joints;      ///< per vertex: four joint indices
    std::vector<Vec4> weights;            ///< per vertex: their weights, summing to 1
    std::vector<SkeletonJoint> skeleton;  ///< parents before children
    std::vector<AnimationClip> clips;
    /// How far any vertex lies from the joint that moves it most, for bounds.
    float boneRadius = 0.0f;

    /// No triangles to draw.
    bool empty() const { return mesh->triangles.empty(); }
    const AnimationClip* findClip(std::string_view name) const;
    int findJoint(std::string_view name) const;
    /// The rest pose, one entry per joint.
    void restPose(std::vector<JointPose>& out) const;
    /// Model-space joint matrices and skin matrices (joint · inverse bind) for a
    /// pose; each array has one entry per joint. Allocation-free.
    void computePalette(const JointPose* pose, Mat4* jointModel, Mat4* palette) const;

    /// Loads a .gltf or .glb file. Never null: a missing or damaged file logs
    /// one "[render]" line and gives an empty model.
    static std::shared_ptr<SkinnedModel> loadFile(const std::filesystem::path& file);
    /// The same from glTF JSON text (buffers as data URIs or next to `baseDir`).
    static std::shared_ptr<SkinnedModel> fromGltfText(const std::string& text,
                                                      const std::string& what,
                                                      const std::filesystem::path& baseDir = {});
};

namespace render_detail {
/// Registers the ".gltf" and ".glb" loaders with Resources.
void registerGltfLoader();
}  // namespace render_detail

}  // namespace eng
