#pragma once
// Bullet's memory comes from size-class free lists: a block Bullet frees (a
// broadphase tree node, a proxy, a grown array) waits for the next request of
// its size, so a warmed-up world steps and takes bodies in and out without
// touching the heap.
namespace eng::physics_detail {

/// Routes Bullet's allocator through the pool (first call only) and stocks it;
/// the physics world calls it before making any Bullet object.
void installBulletPool();
/// Tops the free lists up to their stock (after a scene load, before a race).
void stockBulletPool();
/// Blocks the pool had to take from the heap since the process started.
long long bulletHeapAllocations();

}  // namespace eng::physics_detail
