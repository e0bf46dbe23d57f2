#include "engine/physics/detail/bullet_pool.h"

#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace eng::physics_detail {
namespace {

// Classes of 16 B to 64 KiB by powers of two; larger blocks go straight to the heap.
constexpr int kClasses = 13;
constexpr std::size_t kMinBlock = 16;
constexpr std::size_t kHeader = 16;  // keeps Bullet's 16-byte alignment
constexpr std::uint32_t kMagic = 0x6b6c6270u;
constexpr std::int32_t kLarge = -1;

struct Header {
    std::uint32_t magic;
    std::int32_t cls;
    std::uint64_t pad;
};
static_assert(sizeof(Header) == kHeader);

struct FreeBlock {
    FreeBlock* next;
};

std::mutex gLock;
FreeBlock* gFree[kClasses] = {};
int gFreeCount[kClasses] = {};
std::atomic<long long> gHeapAllocs{0};

std::size_t blockSize(int cls) { return kMinBlock << cls; }

int classOf(std::size_t n) {
    int cls = 0;
    while (cls < kClasses && blockSize(cls) < n) ++cls;
    return cls < kClasses ? cls : kLarge;
}

void* fromHeap(std::size_t payload, std::int32_t cls) {
    ++gHeapAllocs;
    auto* h = static_cast<Header*>(std::malloc(kHeader + payload));
    if (!h) return nullptr;
    h->magic = kMagic;
    h->cls = cls;
    return reinterpret_cast<char*>(h) + kHeader;
}

void* poolAlloc(std::size_t size, int alignment) {
    if (alignment > static_cast<int>(kHeader)) {
        // Bullet asks for 16; anything stricter is served unpooled, aligned by hand.
        const std::size_t a = static_cast<std::size_t>(alignment);
        char* raw = static_cast<char*>(std::malloc(size + a + kHeader));
        if (!raw) return nullptr;
        ++gHeapAllocs;
        auto addr = reinterpret_cast<std::uintptr_t>(raw + kHeader);
        char* p = reinterpret_cast<char*>((addr + a - 1) & ~(a - 1));
        auto* h = reinterpret_cast<Header*>(p - kHeader);
        h->magic = kMagic;
        h->cls = kLarge - 1;
        h->pad = static_cast<std::uint64_t>(p - raw);
        return p;
    }
    const int cls = classOf(size);
    if (cls == kLarge) return fromHeap(size, kLarge);
    {
        std::lock_guard<std::mutex> g(gLock);
        if (FreeBlock* b = gFree[cls]) {
            gFree[cls] = b->next;
            --gFreeCount[cls];
            return b;
        }
    }
    return fromHeap(blockSize(cls), cls);
}

void poolFree(void* p) {
    if (!p) return;
    auto* h = reinterpret_cast<Header*>(static_cast<char*>(p) - kHeader);
    if (h->magic != kMagic) {
        // Allocated by Bullet's default allocator before the pool was installed:
        // it keeps the real block just before the pointer.
        std::free(static_cast<void**>(p)[-1]);
        return;
    }
    if (h->cls == kLarge) {
        h->magic = 0;
        std::free(h);
        return;
    }
    if (h->cls == kLarge - 1) {
        h->magic = 0;
        std::free(static_cast<char*>(p) - h->pad);
        return;
    }
    std::lock_guard<std::mutex> g(gLock);
    auto* b = static_cast<FreeBlock*>(p);
    b->next = gFree[h->cls];
    gFree[h->cls] = b;
    ++gFreeCount[h->cls];
}

}  // namespace

void installBulletPool() {
    static const bool installed = [] {
        btAlignedAllocSetCustomAligned(poolAlloc, poolFree);
        return true;
    }();
    (void)installed;
    stockBulletPool();
}

void stockBulletPool() {
    // What a race churns through after its load: tree nodes, proxies and
    // manifolds' arrays, and a few large blocks for island and solver arrays
    // reaching a new high (untouched pages of those cost no resident memory).
    constexpr int kStock[kClasses] = {64, 128, 256, 128, 64, 32, 16, 8, 4, 4, 2, 2, 1};
    for (int cls = 0; cls < kClasses; ++cls) {
        int missing;
        {
            std::lock_guard<std::mutex> g(gLock);
            missing = kStock[cls] - gFreeCount[cls];
        }
        for (int i = 0; i < missing; ++i) poolFree(fromHeap(blockSize(cls), cls));
    }
}

long long bulletHeapAllocations() { return gHeapAllocs.load(); }

}  // namespace eng::physics_detail
