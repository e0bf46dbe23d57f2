/*
 * Derives world placement from local values and the chain of parents, and maintains the parent and
 * child links. Setters store local values and mark the subtree dirty; getters recompute on demand,
 * through updateWorld() for position and rotation or updateMatrix() for the full matrix.
 * World-space setters first convert into the parent's space. Re-parenting also ends in the owner's
 * activity refresh, so it can run component callbacks.
 */
#include "engine/core/transform.h"

#include <glm/gtc/matrix_inverse.hpp>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"

namespace eng {

// Reading a placement cleans it and its ancestors only, so a dirty object
// always has dirty descendants and the walk can stop there.
void Transform::markDirty() {
    // Several setters in a row with no read between them raise mChanges once at most, since the
    // first leaves the transform dirty.
    if (mDirty) return;
    mDirty = true;
    ++mChanges;
    for (Transform* c : mChildren) c->markDirty();
}

void Transform::updateWorld() const {
    if (!mDirty) return;
    if (mParent) {
        // The parent's full matrix is needed, not just its position and rotation, because its
        // scale stretches the child's offset.
        mParent->updateMatrix();
        // The translation column of parent * trs(local), term by term as the
        // matrix product forms it, so it is the same position to the bit.
        const Mat4& m = mParent->mWorldMatrix;
        const Vec3& t = mLocalPosition;
        mWorldPosition = Vec3(m[0] * t.x + m[1] * t.y + m[2] * t.z + m[3] * 1.0f);
        mWorldRotation = glm::normalize(mParent->mWorldRotation * mLocalRotation);
    } else {
        mWorldRotation = mLocalRotation;
        mWorldPosition = mLocalPosition;
    }
    mDirty = false;
    // The matrix is left stale here and rebuilt when updateMatrix() is called.
    mMatrixDirty = true;
}

void Transform::updateMatrix() const {
    // Must come before the test below: setters raise mDirty alone, and updateWorld() is what turns
    // that into mMatrixDirty. Testing first could return an old matrix.
    updateWorld();
    if (!mMatrixDirty) return;
    Mat4 local = trs(mLocalPosition, mLocalRotation, mLocalScale);
    if (mParent) {
        mParent->updateMatrix();
        mWorldMatrix = mParent->mWorldMatrix * local;
    } else {
        mWorldMatrix = local;
    }
    mMatrixDirty = false;
}

void Transform::setLocalPosition(const Vec3& p) {
    mLocalPosition = p;
    markDirty();
}
void Transform::setLocalRotation(const Quat& q) {
    mLocalRotation = glm::normalize(q);
    markDirty();
}
Vec3 Transform::localEulerAngles() const { return eng::eulerAngles(mLocalRotation); }
void Transform::setLocalEulerAngles(const Vec3& d) { setLocalRotation(euler(d)); }
void Transform::setLocalScale(const Vec3& s) {
    mLocalScale = s;
    markDirty();
}

Vec3 Transform::position() const {
    updateWorld();
    return mWorldPosition;
}
// Under an unrotated parent at (10, 0, 0) with scale 2, the world position (14, 0, 0) is stored as
// local (2, 0, 0).
void Transform::setPosition(const Vec3& p) {
    if (mParent)
        setLocalPosition(mParent->inverseTransformPoint(p));
    else
        setLocalPosition(p);
}
Quat Transform::rotation() const {
    updateWorld();
    return mWorldRotation;
}
void Transform::setRotation(const Quat& q) {
    // World rotation is parent * local, so the local one is inverse(parent) * world, in that
    // order.
    if (mParent)
        setLocalRotation(glm::inverse(mParent->rotation()) * q);
    else
        setLocalRotation(q);
}
Vec3 Transform::eulerAngles() const { return eng::eulerAngles(rotation()); }
void Transform::setEulerAngles(const Vec3& d) { setRotation(euler(d)); }
void Transform::setPositionAndRotation(const Vec3& p, const Quat& q) {
    setPosition(p);
    setRotation(q);
}
Vec3 Transform::lossyScale() const {
    Vec3 s = mLocalScale;
    for (Transform* p = mParent; p; p = p->mParent) s *= p->mLocalScale;
    return s;
}

Vec3 Transform::forward() const { return rotation() * vec3::forward; }
Vec3 Transform::right() const { return rotation() * vec3::right; }
Vec3 Transform::up() const { return rotation() * vec3::up; }

Mat4 Transform::localToWorldMatrix() const {
    updateMatrix();
    return mWorldMatrix;
}
// A placement matrix is affine: its 3x3 part inverted alone is far cheaper than a
// general 4x4 inverse (setting a child's world position goes through here).
Mat4 Transform::worldToLocalMatrix() const { return glm::affineInverse(localToWorldMatrix()); }
Vec3 Transform::transformPoint(const Vec3& p) const {
    return Vec3(localToWorldMatrix() * Vec4(p, 1.0f));
}
Vec3 Transform::inverseTransformPoint(const Vec3& p) const {
    updateMatrix();
    // Takes off the translation first, then undoes rotation and scale together. The 3x3 part must
    // be invertible, so no scale up the chain may be zero.
    return glm::inverse(Mat3(mWorldMatrix)) * (p - Vec3(mWorldMatrix[3]));
}
Vec3 Transform::transformDirection(const Vec3& d) const { return rotation() * d; }
Vec3 Transform::inverseTransformDirection(const Vec3& d) const {
    return glm::inverse(rotation()) * d;
}
Vec3 Transform::transformVector(const Vec3& v) const {
    // The w of 0 cancels the translation column.
    return Vec3(localToWorldMatrix() * Vec4(v, 0.0f));
}

// A local delta is turned by the world rotation but not scaled: (0, 0, 1) moves one world unit
// even on an object scaled by 2.
void Transform::translate(const Vec3& delta, bool worldSpace) {
    if (worldSpace)
        setPosition(position() + delta);
    else
        setPosition(position() + transformDirection(delta));
}
void Transform::rotate(const Vec3& e, bool worldSpace) {
    Quat q = euler(e);
    // Multiplying on the left turns about the world axes, on the right about the object's own
    // axes.
    if (worldSpace)
        setRotation(q * rotation());
    else
        setLocalRotation(mLocalRotation * q);
}
void Transform::rotateAround(const Vec3& point, const Vec3& axis, float degrees) {
    Quat q = angleAxis(degrees, axis);
    // With the point at (1, 0, 0) and the object at (3, 0, 0), 180 degrees about y turns the
    // offset 2 into -2 and gives (-1, 0, 0).
    setPosition(point + q * (position() - point));
    setRotation(q * rotation());
}
void Transform::lookAt(const Vec3& target, const Vec3& worldUp) {
    Vec3 d = target - position();
    // Closer than about 1e-6 units there is no usable direction, so the rotation stays as it is.
    if (sqrMagnitude(d) < 1e-12f) return;
    setRotation(lookRotation(d, worldUp));
}

void Transform::setParent(Transform* parent, bool worldPositionStays) {
    if (parent == mParent) return;
    // A cycle would make the loops that climb mParent run forever.
    if (parent == this || (parent && parent->isChildOf(this))) {
        Log::warning("[core] refused to parent an object under its own subtree");
        return;
    }
    // Read before the links change; afterwards these would be computed from the new parent.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    if (mParent) {
        auto& sib = mParent->mChildren;
        std::erase(sib, this);
    }
    mParent = parent;
    if (parent) parent->mChildren.push_back(this);
    if (worldPositionStays) {
        Transform* p = mParent;
        if (p) {
            mLocalPosition = p->inverseTransformPoint(wp);
            mLocalRotation = glm::normalize(glm::inverse(p->rotation()) * wr);
            Vec3 ps = p->lossyScale();
            // A world scale of 6 under a parent scale of 2 is stored as 3. A zero parent axis
            // keeps the world value instead of dividing by zero.
            mLocalScale = Vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                               ps.z != 0 ? ws.z / ps.z : ws.z);
        } else {
            mLocalPosition = wp;
            mLocalRotation = wr;
            mLocalScale = ws;
        }
    }
    markDirty();
    // Comes last because it may run onEnable() or onDisable(), which should see the final links
    // and placement.
    mOwner.hierarchyChanged();
}

Transform* Transform::find(std::string_view name) const {
    auto slash = name.find('/');
    std::string_view head = name.substr(0, slash);
    for (Transform* c : mChildren) {
        if (c->mOwner.name() == head) {
            if (slash == std::string_view::npos) return c;
            // Siblings may share a name: for "a/b", a first "a" without a "b" is passed over and
            // the next "a" is tried.
            if (Transform* r = c->find(name.substr(slash + 1))) return r;
        }
    }
    return nullptr;
}

int Transform::siblingIndex() const {
    if (!mParent) return 0;
    auto& s = mParent->mChildren;
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] == this) return static_cast<int>(i);
    return 0;
}

void Transform::setSiblingIndex(int index) {
    if (!mParent) return;
    auto& s = mParent->mChildren;
    std::erase(s, this);
    if (index < 0) index = 0;
    // The limit is the size after removal, so the index is the final position: moving A to 2 in
    // [A, B, C] gives [B, C, A].
    if (index > static_cast<int>(s.size())) index = static_cast<int>(s.size());
    s.insert(s.begin() + index, this);
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->mParent) t = t->mParent;
    return t;
}

// A transform counts as a child of itself, as the walk starts at this.
bool Transform::isChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->mParent)
        if (t == other) return true;
    return false;
}

}  // namespace eng
