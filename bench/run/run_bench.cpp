// A whole run of the game in process, set up as the application does: menu,
// road selection, then a race driven by the autopilot. Reports start-up time,
// simulated seconds per wall second (headless) or frame times (windowed),
// resident memory and heap allocations per frame in the race.
//
// Traffic: --density 0..2 (Low, Normal, High; High by default) and --one-way
// (two-way by default), --no-traffic (no pool); the pool's figures are printed
// after the run.
//
//   bench_run [--road 0..4] [--density 0..2] [--one-way] [--no-traffic] [--race-seconds S]
//   [--windowed] [--uncapped]
//             [--allocs] [--traces N]
//
//   bench_run [--road 0..4] [--density 0..2] [--one-way] [--no-traffic] [--race-seconds S]
//   [--windowed] [--size WxH] [--shadows 0..2]
//             [--passes-off shadows,opaque,sky,transparent,overlay] [--uncapped] [--allocs]
//             [--traces N]
//   bench_run --peers [--runs N] [--race-seconds S] [--ghost-cars N]
//   bench_run --windowed --menu-seconds S [--unfocused] [--menu-screen car|road|options]
//             [--menu-wait S]   (CPU of the idle menu, on the screen named, from S
//             seconds after it opens: 1 by default, while the menu still fades in from dark)
//
// --ghost-cars N adds N car models to the lanes around the player (renderers
// only): a traffic-like draw load for builds without traffic. --shot FILE
// saves the race frame at --shot-at seconds, stepping fixed frames so the same
// seed gives the same picture. Windowed runs also print the frame's split:
// simulation (steps and updates), draw (the render phase, which waits for the
// shadow map on a software rasteriser) and swap (the rest of the rasterising).
// The race is started with High density two-way traffic, so it carries the
// full traffic pool of the build. --peers runs this program once per row
// (a fresh process each, so memory figures do not mix) and prints one table:
// frame times per size and shadow setting, start-up to the menu, resident
// memory, headless speed. Set LP_NUM_THREADS (6 is our reference) and run
// under Xvfb for the windowed rows.
#include <SDL.h>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/modules.h"
#include "app/options.h"
#include "bench/support/process_memory.h"
#include "engine/core/engine.h"
#include "engine/core/model.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/resources.h"
#include "engine/core/scene_manager.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/platform/frame_pacer.h"
#include "engine/platform/idle_throttle.h"
#include "engine/platform/platform.h"
#include "engine/platform/platform_module.h"
#include "engine/platform/window.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_module.h"
#include "engine/render/renderer.h"
#include "engine/ui/text.h"
#include "game/common/asset_manager.h"
#include "game/common/utility.h"
#include "game/core/data_manager.h"
#include "game/core/game_level.h"
#include "game/core/level_manager.h"
#include "game/vehicles/player_car.h"
#include "game/world/ai_car.h"
#include "game/world/entity_manager.h"

// ---- allocation counting (main thread only) --------------------------------
extern "C" void* __libc_malloc(size_t);
// These are glibc's own entry points. The replacements below forward to them, since calling malloc
// by its public name from inside the replacement would recurse without end.
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void* __libc_memalign(size_t, size_t);
extern "C" void __libc_free(void*);

namespace {
using bench_support::currentRssKb;
using bench_support::peakRssKb;
using Clock = std::chrono::steady_clock;
// Initialised before main runs, so the start-up times include the work main does before the engine
// exists. The hard stop of the main loop is measured from here too.
const Clock::time_point gProcessStart = Clock::now();

// False on every thread until main sets it on its own, so allocations by worker threads, such as
// those of a software rasteriser, are left out of the count.
thread_local bool tMainThread = false;
// Guards against re-entry: backtrace may itself allocate, and that allocation would come back into
// noteAlloc.
thread_local bool tInHook = false;
bool gCounting = false;
// Plain integers are enough for the totals because only the main thread gets past the checks in
// noteAlloc. They only ever grow, so the report subtracts the values saved when measuring began.
long long gAllocs = 0;
long long gAllocBytes = 0;

// The trace store is made of fixed arrays because the hook runs inside malloc and must not
// allocate. The --traces value is capped to this size, which keeps the index in noteAlloc within
// bounds.
constexpr int kMaxTraces = 8192;
constexpr int kTraceDepth = 14;
int gTraceWanted = 0;
int gTraceCount = 0;
void* gTraces[kMaxTraces][kTraceDepth];
int gTraceDepths[kMaxTraces];
size_t gTraceSizes[kMaxTraces];

// Records one allocation of n requested bytes. It measures allocation traffic, not live memory:
// nothing is subtracted on free, and a realloc adds its whole new size even when the block grows
// in place.
inline void noteAlloc(size_t n) {
    if (!gCounting || !tMainThread || tInHook) return;
    tInHook = true;
    ++gAllocs;
    gAllocBytes += static_cast<long long>(n);
    // Only the first gTraceWanted allocations keep a call stack. After that the totals go on
    // counting, so the list of sites is a sample from the start of the measured period.
    if (gTraceCount < gTraceWanted) {
        gTraceDepths[gTraceCount] = backtrace(gTraces[gTraceCount], kTraceDepth);
        gTraceSizes[gTraceCount] = n;
        ++gTraceCount;
    }
    tInHook = false;
}
}  // namespace

extern "C" {
void* malloc(size_t n) {
    noteAlloc(n);
    return __libc_malloc(n);
}
// The product serves only the byte count. Both factors are passed on unchanged, so the overflow
// check stays with the C library.
void* calloc(size_t a, size_t b) {
    noteAlloc(a * b);
    return __libc_calloc(a, b);
}
void* realloc(void* p, size_t n) {
    noteAlloc(n);
    return __libc_realloc(p, n);
}
// Frees are not counted, but the function has to be replaced along with the others so that the
// whole family uses the same underlying allocator.
void free(void* p) { __libc_free(p); }
}

namespace {

double since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// Turns one line of backtrace_symbols into a readable name. For example "bench(_Z3foov+0x12)
// [0x...]" becomes "foo()". A line with no symbol between the bracket and the plus sign is
// returned whole.
std::string demangleFrame(const char* line) {
    // "binary(mangled+0x12) [0x...]"
    std::string s(line);
    // The search for the plus sign starts at the bracket, so a plus sign in the path of the binary
    // is not mistaken for the offset.
    auto open = s.find('('), plus = s.find('+', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || plus == std::string::npos || plus == open + 1) return s;
    std::string mangled = s.substr(open + 1, plus - open - 1);
    int status = 0;
    // The demangler returns a malloc'ed string, or null on failure. Plain C names such as main do
    // not demangle and are kept as they are; freeing null is harmless.
    char* d = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
    std::string out = status == 0 && d ? std::string(d) : mangled;
    std::free(d);
    if (out.size() > 150) out = out.substr(0, 150) + "...";
    return out;
}

// Frames in this binary go through addr2line: hidden and static functions
// have no dynamic symbol, so dladdr would name a neighbour.
std::string frameName(void* addr, const char* line) {
    // dladdr supplies the file that contains the address and its load base. Both are needed to
    // turn a run-time address into an offset that addr2line understands.
    Dl_info info{};
    if (dladdr(addr, &info) && info.dli_fname) {
        std::error_code ec;
        // Compares the files themselves rather than their path text, since the loader may report a
        // relative path. An error leaves the result false, and the name then comes from the symbol
        // line instead.
        if (std::filesystem::equivalent(info.dli_fname, "/proc/self/exe", ec)) {
            char cmd[512];
            // The numeric pid is needed because /proc/self inside the child would mean addr2line
            // itself. The extra 1 is taken off because a return address points just past the call
            // and may already belong to the next line. Address 0x555555561235 with base
            // 0x555555554000 gives 0xd234.
            std::snprintf(
                cmd, sizeof cmd, "addr2line -f -C -s -e /proc/%d/exe 0x%lx", int(getpid()),
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(addr) -
                                           reinterpret_cast<uintptr_t>(info.dli_fbase) - 1));
            if (FILE* f = popen(cmd, "r")) {
                char fn[1024] = {0}, where[512] = {0};
                // With -f, addr2line prints two lines per address, the function and then the file
                // and line. A missing second line leaves an empty location, while a missing first
                // line falls through to the symbol name.
                if (std::fgets(fn, sizeof fn, f)) {
                    if (!std::fgets(where, sizeof where, f)) where[0] = 0;
                    fn[std::strcspn(fn, "\n")] = 0;
                    where[std::strcspn(where, "\n")] = 0;
                    std::string out = fn;
                    if (out.size() > 120) out = out.substr(0, 120) + "...";
                    pclose(f);
                    return out + "  (" + where + ")";
                }
                pclose(f);
            }
        }
    }
    // Reached for frames in shared libraries, and for this binary when addr2line could not be
    // started or printed nothing.
    return demangleFrame(line);
}

struct Args {
    int road = 0;
    int density = 2;
    bool oneWay = false;
    bool noTraffic = false;  // the developer switch: a race without its pool, for comparison
    double raceSeconds = 60.0;
    bool windowed = false;
    bool allocs = false;
    bool uncapped = false;  // no frame pacing and no vsync: frame times are the work alone
    int width = 1280, height = 720;
    int shadows = -1;  // -1: the stored default
    // Bits of the render passes to leave out. They are cleared from PassAll before the first scene
    // loads, so 0 draws everything.
    unsigned passesOff = 0;
    bool peers = false;
    // Child processes per table row; used only with --peers.
    int runs = 3;
    int ghostCars = 0;       // car models carried along the road with the player: draw load only
    bool smaps = false;      // print where the resident memory is, by mapping
    double menuSeconds = 0;  // > 0: measure the idle menu's CPU instead of racing
    bool unfocused = false;  // with the window's focus taken away
    double menuWait = 1.0;   // seconds on the menu screen before measuring
    std::string menuScreen = "car";  // the menu screen measured: car, road or options
    std::string shot;  // PNG of the race frame at shotAt seconds, frames of a fixed 1/60 s
    double shotAt = 6.0;
    // Call stacks to keep; it has an effect only together with --allocs.
    int traces = 4096;
    double warmup = 2.0;  // race seconds skipped before measuring
};

// Counts the player's car's contacts with traffic (the autopilot should mostly avoid them).
struct TrafficHits : eng::Component {
    // Static so that the final report can read it without a pointer to the component. It counts
    // from the moment the component is attached, so contacts during the warm-up are included.
    static int hits;
    // Called when a contact begins, so a long scrape along one car adds one hit rather than one
    // per step.
    void onCollisionEnter(const eng::Collision& c) override {
        if (c.sceneObject && c.sceneObject->getComponent<game::AICar>()) ++hits;
    }
};
int TrafficHits::hits = 0;

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    // Nearest rank on the sorted copy. Ten samples at p = 0.95 give 0.95 * 9 + 0.5 = 9.05, so
    // entry 9, and four samples at p = 0.5 give entry 2. The limit to the last entry covers p = 1.
    size_t i =
        std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
    return v[i];
}

// Resident memory by mapping, largest first: shared libraries by file, the
// heap, and anonymous mappings (llvmpipe's buffers, thread stacks, arenas);
// then the same in groups, and how much of the heap malloc holds free.
void printMemoryMap(const char* when, bool all) {
    std::ifstream f("/proc/self/smaps");
    std::map<std::string, long> byName;
    long anonExec = 0;  // anonymous executable mappings: code the software rasteriser compiled
    std::string line, name;
    bool exec = false;
    while (std::getline(f, line)) {
        // A mapping's header starts with a hexadecimal address followed closely by a dash. The
        // dash is checked as well because field names such as AnonHugePages also start with a
        // hexadecimal letter; for those find returns npos, which is not below 16.
        if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) &&
            line.find('-') < 16) {
            // "start-end perms offset dev inode   path"
            std::istringstream is(line);
            std::string range, perms, off, dev, inode, path;
            is >> range >> perms >> off >> dev >> inode;
            // The path is read as the rest of the line, not as one word, because it can contain
            // spaces. For a mapping without a path the erase clears whatever is left and the name
            // becomes [anonymous].
            std::getline(is, path);
            path.erase(0, path.find_first_not_of(' '));
            name = path.empty() ? "[anonymous]" : path;
            exec = perms.size() > 2 && perms[2] == 'x';
        } else if (line.rfind("Rss:", 0) == 0) {
            // The name and exec flag still hold the values of the last header, as the field lines
            // follow the header they belong to. Adding by name merges the several mappings that
            // one library usually has.
            const long kb = std::atol(line.c_str() + 4);
            byName[name] += kb;
            if (exec && name == "[anonymous]") anonExec += kb;
        }
    }
    // The size is placed first in the pair so that the default comparison orders by it. Sorting
    // through reverse iterators puts the largest first.
    std::vector<std::pair<long, std::string>> order;
    for (auto& [n, kb] : byName) order.push_back({kb, n});
    std::sort(order.rbegin(), order.rend());
    if (all) {
        std::printf("resident memory by mapping (KiB):\n");
        for (size_t i = 0; i < order.size() && i < 16; ++i)
            std::printf("  %8ld  %s\n", order[i].first, order[i].second.c_str());
    }
    // The tests run in order and each name lands in exactly one group, so the groups add up to the
    // whole resident size read above.
    long llvm = 0, driver = 0, heap = 0, anon = 0, other = 0;
    for (auto& [n, kb] : byName) {
        if (n.find("libLLVM") != std::string::npos)
            llvm += kb;
        else if (n.find("/dri/") != std::string::npos)
            driver += kb;
        else if (n == "[heap]")
            heap += kb;
        else if (n == "[anonymous]")
            anon += kb;
        else
            other += kb;
    }
    // In glibc's figures uordblks does not include blocks that have their own mapping. Hence
    // hblkhd is added for the total in use, and fordblks is what the allocator holds free.
    const struct mallinfo2 mi = mallinfo2();
    std::printf("memory %s:\n", when);
    std::printf(
        "  resident groups (MiB): heap %.1f, anonymous %.1f (of it compiled code %.1f), LLVM "
        "library %.1f, GL driver library %.1f, everything else %.1f\n",
        heap / 1024.0, anon / 1024.0, anonExec / 1024.0, llvm / 1024.0, driver / 1024.0,
        other / 1024.0);
    std::printf(
        "  malloc (MiB): in use %.1f (of it in large mappings %.1f), held free in the heap %.1f\n",
        double(mi.uordblks + mi.hblkhd) / 1048576.0, double(mi.hblkhd) / 1048576.0,
        double(mi.fordblks) / 1048576.0);
}

int countTrafficCars() { return game::GameLevel::aiCount; }

// A traffic-like draw load for builds without traffic: n car models in the
// lanes around the player, carried along with it. Only their renderers stay
// on (no physics, no scripts), so they cost what drawing and shadowing cars
// costs and nothing else.
int addGhostCars(int n) {
    // The first child of Units is taken as the player. Without that object or any child there is
    // nothing to attach to, and the function reports 0 cars.
    eng::SceneObject* units = eng::SceneObject::find("Units");
    if (!units || units->transform().children().empty()) return 0;
    eng::SceneObject& player = units->transform().children().front()->sceneObject();
    game::AssetManager& assets = game::AssetManager::GetInstance();
    int made = 0;
    // The check on the number of user cars also protects the modulo below from a division by zero.
    // With fewer models than n, the index wraps round and models repeat.
    for (int i = 0; i < n && assets.getTotalUserCars() > 0; ++i) {
        auto model = eng::Resources::load<eng::Model>(
            "Entity/" + assets.getUserCar(i % assets.getTotalUserCars()));
        // A model that does not load leaves its slot empty and is not replaced, so the number
        // returned can be lower than n.
        if (!model) continue;
        eng::SceneObject* car = eng::instantiate(*model, &player);
        std::vector<eng::Component*> all;
        car->getComponentsInChildren<eng::Component>(all, true);
        // Everything but the mesh renderers is switched off, or the copies would bring their own
        // scripts and physics into the race and change what is measured.
        for (eng::Component* c : all)
            if (!dynamic_cast<eng::MeshRenderer*>(c)) c->setEnabled(false);
        // Four lanes 5 apart from -7.5 to 7.5, with each group of four 14 further on and the odd
        // cars moved back by 40. Car 5 sits at lane -2.5 and 12 + 14 - 40 = -14 along, and car 6
        // at lane 2.5 and 26 along.
        const float lane = float(i % 4) * 5.0f - 7.5f,
                    along = 12.0f + 14.0f * float(i / 4) - 40.0f * float(i % 2);
        // The car is a child of the player, so this position is relative to it. That is what
        // carries the copies along the road without any code per frame.
        car->transform().setLocalPosition({lane, 0.0f, along});
        car->transform().setLocalRotation(eng::identityQuat());
        ++made;
    }
    return made;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// One child run; the figures it printed, keyed by the first words of each line.
struct RunFigures {
    // Set only by the frame time line, which a child prints after it has measured at least one
    // race frame. A child that never got into the race therefore leaves it false.
    bool ok = false;
    double medianMs = 0, p95Ms = 0, toMenu = 0, rss = 0, simSpeed = 0, simPerCpu = 0, cpuMs = 0;
    int traffic = 0;
};

RunFigures runChild(const std::string& self, const std::string& args) {
    RunFigures r;
    // The command goes through the shell. The program path is quoted so that spaces in it survive,
    // and the child's messages are dropped so that they do not break up the table.
    const std::string cmd = "'" + self + "' " + args + " 2>/dev/null";
    FILE* f = popen(cmd.c_str(), "r");
    if (!f) return r;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        double a = 0, b = 0, c = 0, d = 0;
        int n = 0;
        // A space in the format matches any run of spaces, so the padded labels match. The texts
        // must agree with what main prints: if a label is changed there alone, its figure silently
        // stays 0 here, and for this line the whole run is thrown away.
        if (std::sscanf(line, "frame ms mean %lf median %lf p95 %lf max %lf", &a, &b, &c, &d) ==
            4) {
            r.medianMs = b;
            r.p95Ms = c;
            r.ok = true;
        } else if (std::sscanf(line, "to menu %lf", &a) == 1)
            r.toMenu = a;
        else if (std::sscanf(line, "rss in race %lf", &a) == 1)
            r.rss = a;
        else if (std::sscanf(line, "sim speed %lf", &a) == 1)
            r.simSpeed = a;
        else if (std::sscanf(line, "sim per cpu %lf", &a) == 1)
            r.simPerCpu = a;
        else if (std::sscanf(line, "cpu per frame %lf", &a) == 1)
            r.cpuMs = a;
        else if (std::sscanf(line, "traffic cars %d", &n) == 1)
            r.traffic = n;
    }
    // Waits for the child to end, so runs never overlap and compete for the processor.
    pclose(f);
    return r;
}

// Our own figures in one table, each row the median of several fresh processes.
int peersTable(const char* self, const Args& a) {
    // Shown for the record only; the children inherit the variable through the environment.
    const char* threads = std::getenv("LP_NUM_THREADS");
    std::printf(
        "Kerbline race benchmark: road %d, %d run(s) per row, %.0f s of racing each, "
        "LP_NUM_THREADS=%s\n",
        a.road, a.runs, a.raceSeconds, threads ? threads : "(unset: llvmpipe picks one per core)");
    std::printf(
        "| race | frames/s (median) | frame ms median | p95 | CPU ms/frame | to menu s | resident "
        "MiB | traffic cars |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    static const char* kShadow[] = {"shadows off", "medium shadows", "high shadows"};
    struct Row {
        std::string label, args;
    };
    std::vector<Row> rows;
    // Two window sizes by three shadow settings make six rows. They run uncapped so that the times
    // show the work rather than the pacing.
    for (const char* size : {"1280x720", "640x480"})
        for (int sh = 0; sh < 3; ++sh)
            rows.push_back({std::string(size) + ", " + kShadow[sh],
                            std::string("--windowed --uncapped --size ") + size + " --shadows " +
                                std::to_string(sh)});
    char common[128];
    // The leading space matters because this is glued straight onto the arguments of the row. Only
    // the road, the race length and the ghost cars are handed on; the children use their defaults
    // for density and lanes.
    std::snprintf(common, sizeof common, " --road %d --race-seconds %g --ghost-cars %d", a.road,
                  a.raceSeconds, a.ghostCars);
    if (a.ghostCars > 0)
        std::printf("(plus %d car models carried along the lanes as a draw load)\n", a.ghostCars);
    for (const Row& row : rows) {
        std::vector<double> med, p95, menu, rss, cpu;
        int traffic = 0;
        for (int k = 0; k < a.runs; ++k) {
            RunFigures r = runChild(self, row.args + common);
            // Runs without race figures are skipped, so the medians are taken over the runs that
            // succeeded, which may be fewer than asked for.
            if (!r.ok) continue;
            med.push_back(r.medianMs);
            p95.push_back(r.p95Ms);
            menu.push_back(r.toMenu);
            rss.push_back(r.rss);
            cpu.push_back(r.cpuMs);
            traffic = r.traffic;
        }
        // With no usable run the median would be 0 and the frame rate below would divide by it, so
        // the row is printed without figures.
        if (med.empty()) {
            std::printf("| %s | no race (no window?) | | | | | | |\n", row.label.c_str());
            continue;
        }
        // The frame rate is derived from the median frame time, so 8 ms reads as 125 frames per
        // second.
        const double m = median(med);
        std::printf("| %s | %.1f | %.2f | %.2f | %.2f | %.3f | %.1f | %d |\n", row.label.c_str(),
                    1000.0 / m, m, median(p95), median(cpu), median(menu), median(rss), traffic);
        // Rows can be a long time apart, and this shows each one as it is finished even when the
        // output goes to a pipe or file.
        std::fflush(stdout);
    }
    std::vector<double> speed, perCpu;
    int traffic = 0;
    for (int k = 0; k < a.runs; ++k) {
        // The headless runs always cover 120 simulated seconds, whatever --race-seconds says, and
        // use neither the window options nor the ghost cars.
        RunFigures r =
            runChild(self, std::string("--race-seconds 120") + " --road " + std::to_string(a.road));
        if (r.ok) speed.push_back(r.simSpeed), perCpu.push_back(r.simPerCpu), traffic = r.traffic;
    }
    std::printf(
        "\nheadless whole race: %.1f x real time, %.1f x per CPU second (median of %zu runs, %d "
        "traffic cars)\n",
        median(speed), median(perCpu), speed.size(), traffic);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Marks this thread for noteAlloc. Nothing is counted yet, because gCounting stays false until
    // the warm-up of the race is over.
    tMainThread = true;
    Args a;
    // An option that takes a value matches only when another argument follows. Given last without
    // its value, it falls through to the usage text and exit status 2.
    for (int i = 1; i < argc; ++i) {
        std::string s = argv[i];
        if (s == "--road" && i + 1 < argc)
            a.road = std::atoi(argv[++i]);
        else if (s == "--density" && i + 1 < argc)
            a.density = std::clamp(std::atoi(argv[++i]), 0, 2);
        else if (s == "--one-way")
            a.oneWay = true;
        else if (s == "--no-traffic")
            a.noTraffic = true;
        else if (s == "--race-seconds" && i + 1 < argc)
            a.raceSeconds = std::atof(argv[++i]);
        else if (s == "--warmup" && i + 1 < argc)
            a.warmup = std::atof(argv[++i]);
        else if (s == "--windowed")
            a.windowed = true;
        else if (s == "--allocs")
            a.allocs = true;
        else if (s == "--uncapped")
            a.uncapped = true;
        else if (s == "--size" && i + 1 < argc) {
            // Both numbers must be read, so a lone "640" is refused, as is a side shorter than 64
            // pixels.
            if (std::sscanf(argv[++i], "%dx%d", &a.width, &a.height) != 2 || a.width < 64 ||
                a.height < 64) {
                std::fprintf(stderr, "bench_run: --size wants WxH, e.g. 640x480\n");
                return 2;
            }
        } else if (s == "--shadows" && i + 1 < argc)
            a.shadows = std::clamp(std::atoi(argv[++i]), 0, 2);
        else if (s == "--passes-off" && i + 1 < argc) {
            // The names are looked for as substrings, so "shadows,sky" sets two bits whatever the
            // separator. Words that match no pass are ignored.
            std::string list = argv[++i];
            for (auto [name, bit] : {std::pair{"shadows", eng::Renderer::PassShadows},
                                     {"opaque", eng::Renderer::PassOpaque},
                                     {"sky", eng::Renderer::PassSky},
                                     {"transparent", eng::Renderer::PassTransparent},
                                     {"overlay", eng::Renderer::PassOverlay}})
                if (list.find(name) != std::string::npos) a.passesOff |= bit;
        } else if (s == "--menu-seconds" && i + 1 < argc)
            a.menuSeconds = std::atof(argv[++i]);
        else if (s == "--unfocused")
            a.unfocused = true;
        else if (s == "--menu-wait" && i + 1 < argc)
            a.menuWait = std::max(0.0, std::atof(argv[++i]));
        else if (s == "--menu-screen" && i + 1 < argc) {
            a.menuScreen = argv[++i];
            if (a.menuScreen != "car" && a.menuScreen != "road" && a.menuScreen != "options") {
                std::fprintf(stderr, "bench_run: --menu-screen takes car, road or options\n");
                return 2;
            }
        } else if (s == "--smaps")
            a.smaps = true;
        else if (s == "--ghost-cars" && i + 1 < argc)
            a.ghostCars = std::clamp(std::atoi(argv[++i]), 0, 64);
        else if (s == "--shot" && i + 1 < argc)
            a.shot = argv[++i];
        else if (s == "--shot-at" && i + 1 < argc)
            a.shotAt = std::atof(argv[++i]);
        else if (s == "--peers")
            a.peers = true;
        else if (s == "--runs" && i + 1 < argc)
            a.runs = std::max(1, std::atoi(argv[++i]));
        else if (s == "--traces" && i + 1 < argc)
            a.traces = std::min(kMaxTraces, std::atoi(argv[++i]));
        else {
            std::fprintf(
                stderr,
                "usage: bench_run [--road 0..4] [--density 0..2] [--one-way] [--no-traffic] "
                "[--race-seconds S] [--warmup S] [--windowed] [--size WxH]\n"
                "                 [--shadows 0..2] [--passes-off LIST] [--uncapped] [--allocs] "
                "[--traces N]\n"
                "       bench_run --peers [--runs N] [--race-seconds S] [--ghost-cars N]\n"
                "       bench_run --windowed --menu-seconds S [--unfocused] [--menu-screen "
                "car|road|options] [--menu-wait S]\n"
                "       more: --ghost-cars N, --shot FILE [--shot-at S], --smaps\n");
            return 2;
        }
    }
    // Leaves before the engine is started, so the parent only launches children and prints, and
    // its own memory does not enter the figures.
    if (a.peers) return peersTable(argv[0], a);
    // The scene name is built from road + 1, so this range gives GameLevel01 to GameLevel05.
    a.road = std::clamp(a.road, 0, 4);
    {
        void* warm[4];
        backtrace(warm, 4);  // loads the unwinder before counting starts
    }

    // The process id keeps runs that go on at the same time from sharing a script or preferences
    // file.
    const std::string tmp = "/tmp/bench_run_" + std::to_string(getpid());
    const std::string scriptFile = tmp + "_script.txt";
    const std::string prefsFile = tmp + "_prefs.json";
    {
        // The stream lives in its own block, so it is flushed and closed before the options that
        // name the script are put to use.
        std::ofstream sc(scriptFile);
        sc << "autopilot on\nwait-scene MenuLevel 30\n";
        // For a menu measurement the script opens the wanted screen and then waits far longer than
        // the hard stop allows. The race commands written after it are therefore never reached.
        if (a.menuSeconds > 0) {
            if (a.menuScreen == "road") sc << "wait 0.5\nclick SelectButton\n";
            if (a.menuScreen == "options") sc << "wait 0.5\nclick OptionsButton\n";
            sc << "wait 100000\n";
        }
        sc << "wait 0.5\nclick SelectButton\nwait 0.5\n";
        // One click per road, so road 2 takes two. The density follows the same idea: High needs
        // (2 + 2) % 3 = 1 click, Low needs 2 and Normal none. The waits give the screen time to
        // react to each click.
        for (int i = 0; i < a.road; ++i) sc << "click nextButton\nwait 0.3\n";
        // The road screen opens on Normal two-way traffic; density cycles Normal, High, Low.
        for (int i = 0; i < (a.density + 2) % 3; ++i) sc << "click densityButton\nwait 0.2\n";
        // The screen starts on two-way traffic, so a single click is enough to reach one-way.
        if (a.oneWay) sc << "click laneButton\nwait 0.2\n";
        // The scene name uses the same road + 1 as raceScene below; the main loop recognises the
        // race by that name. The long wait leaves ending the race to the loop rather than to the
        // script.
        sc << "click StartButton\nwait-scene GameLevel0" << (a.road + 1)
           << " 60\nwait 100000\nquit\n";
    }
    // Process ids are reused, so a file left by an earlier process is removed to make the run
    // start from default preferences.
    std::filesystem::remove(prefsFile);
    const std::string raceScene = "GameLevel0" + std::to_string(a.road + 1);

    // Going through the application's own option parser keeps the set-up the same as a real start.
    // The fixed seed makes the random choices start from the same point in every run.
    std::vector<std::string> optArgs = {"--autopilot", "--seed",   "7",       "--prefs",
                                        prefsFile,     "--script", scriptFile};
    if (a.windowed)
        optArgs.insert(optArgs.end(),
                       {"--windowed", std::to_string(a.width), std::to_string(a.height)});
    else
        optArgs.push_back("--headless");
    std::string error;
    auto parsed = app::parseOptions(optArgs, error);
    if (!parsed) {
        std::fprintf(stderr, "bench_run: %s\n", error.c_str());
        return 2;
    }
    app::Options opt = *parsed;

    eng::Resources::setSearchPaths({KERBLINE_ASSET_DIR, KERBLINE_GEN_ASSET_DIR});
    const long rssAtStart = currentRssKb();
    eng::Engine::init();
    // Tells what was actually obtained, while a.windowed is only what was asked for. The code
    // below tests this one wherever it depends on a window being there.
    bool windowed = false;
    if (!opt.headless) {
        eng::WindowOptions w;
        w.width = opt.width;
        w.height = opt.height;
        // The platform has to be installed before a window can be opened, and the renderer needs
        // the size that the window really got. If either of the first two fails, the run goes on
        // without a window.
        if (eng::platform::install(true) && eng::Window::open(w)) {
            eng::Vec2 d = eng::Window::drawableSize();
            eng::render::install(true, int(d.x), int(d.y));
            windowed = true;
        } else {
            std::fprintf(stderr, "bench_run: no window; running headless\n");
            opt.headless = true;
        }
    }
    // Serves both the runs asked to be headless and those whose window failed to open.
    if (!windowed) {
        eng::platform::install(false);
        eng::render::install(false, opt.width, opt.height);
    }
    const long rssWithRenderer = currentRssKb();
    if (a.smaps) printMemoryMap("with the renderer", false);
    if (!app::installModules(opt)) return 2;
    eng::Renderer::setHeadless(!windowed);  // as the application does
    if (opt.seed) eng::Random::seed(*opt.seed);
    // Set before any scene is loaded, so that the race already finds it when it starts.
    game::Utility::noAI = a.noTraffic;
    eng::Prefs::open(opt.prefsFile);
    // Written after the preferences file is opened and before the first scene loads. With -1
    // nothing is written and the default stands.
    if (a.shadows >= 0) eng::Prefs::setInt("shadows", a.shadows);
    eng::Renderer::setPasses(eng::Renderer::PassAll & ~a.passesOff);
    if (windowed) eng::Engine::setTimingEnabled(true);  // the sim / draw / swap split
    if (!eng::SceneManager::loadNow(opt.scene)) {
        std::fprintf(stderr, "bench_run: start-up scene missing\n");
        return 1;
    }

    eng::FramePacer pacer;
    // -1 means not reached yet. The main loop uses these two as state flags as well as times,
    // testing them with >= 0.
    double toMenu = -1.0, toRace = -1.0;
    long long menuFrame = -1, raceFrame = -1;
    bool unlocked = false;
    // Race measurement.
    double raceSim = 0.0;
    bool measuring = false;
    long long measuredFrames = 0;
    double measuredSim = 0.0;
    Clock::time_point measureStart;
    std::vector<double> frameMs;
    // Room is reserved up front because a growing vector would allocate on the main thread during
    // the measured frames. That would show up in the allocation count and as odd slow frames.
    frameMs.reserve(200000);
    std::vector<double> runFrameMs;
    runFrameMs.reserve(200000);
    // The frame split: simulation (steps and updates), draw (render phase) and swap.
    std::vector<double> simMs, drawMs, swapMs;
    simMs.reserve(200000);
    drawMs.reserve(200000);
    swapMs.reserve(200000);
    long long allocsAtStart = 0, bytesAtStart = 0;
    long rssInRace = 0, rssInMenu = 0;
    bool done = false;
    // A limit in wall seconds from process start, so a script that gets stuck or a race that never
    // loads cannot keep the program running.
    const double hardStop = 900.0;
    long long trafficActive = 0, trafficSamples = 0;
    long long drawCalls = 0, triangles = 0, casters = 0, flares = 0;
    TrafficHits* hitCounter = nullptr;

    // Idle menu: CPU time of the whole process (llvmpipe's threads included).
    auto cpuSeconds = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
               1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
    };
    double menuCpu0 = 0, menuWall0 = 0, raceCpu0 = 0;
    long long menuFrames0 = 0;
    bool menuMeasuring = false;

    // Each pass runs one engine frame and moves through three stages: waiting for the menu,
    // waiting for the race, then measuring after the warm-up. The later blocks are skipped with
    // continue until their stage is reached.
    while (!done && !eng::Engine::quitRequested() && since(gProcessStart) < hardStop) {
        if (a.menuSeconds > 0 && toMenu >= 0) {
            const double t = since(gProcessStart);
            if (!menuMeasuring && t > toMenu + a.menuWait) {
                menuMeasuring = true;
                // The focus loss is a made-up SDL event that arrives through the normal event
                // queue, so it is handled like a real one. It is sent before the starting figures
                // are taken.
                if (a.unfocused && windowed) {
                    SDL_Event e{};
                    e.type = SDL_WINDOWEVENT;
                    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
                    SDL_PushEvent(&e);
                }
                menuCpu0 = cpuSeconds();
                menuWall0 = t;
                menuFrames0 = eng::Time::frameCount();
            } else if (menuMeasuring && t > menuWall0 + a.menuSeconds) {
                // Wall and processor time are both differences from the start of the measurement.
                // 0.5 s of processor time over 10 s reads as 5 % of one core.
                const double wall = t - menuWall0, cpu = cpuSeconds() - menuCpu0;
                const long long frames = eng::Time::frameCount() - menuFrames0;
                std::printf("menu            %s%s, %.1f s\n", windowed ? "windowed" : "headless",
                            a.unfocused ? " unfocused" : "", wall);
                std::printf(
                    "menu cpu        %.1f %% of one core, %.1f frames/s, %.1f ms of CPU per "
                    "frame\n",
                    100.0 * cpu / wall, double(frames) / wall,
                    frames ? 1000.0 * cpu / double(frames) : 0.0);
                const eng::RenderStats& rs = eng::Renderer::stats();
                std::printf(
                    "menu frame      %d draw calls, %d triangles, %d visible, %d culled, %d shadow "
                    "casters\n",
                    rs.drawCalls, rs.triangles, rs.visibleRenderers, rs.culledRenderers,
                    rs.shadowCasters);
                std::printf(
                    "menu ui         %d quads, %d draw calls, %.2f Mpx blended, %.2f Mpx "
                    "opaque\n",
                    rs.quads2d, rs.uiDrawCalls, rs.uiBlendedPixels / 1e6, rs.uiOpaquePixels / 1e6);
                std::printf("menu view       %s, %d pixels drawn again\n",
                            rs.viewReused ? "kept picture reused" : "drawn whole",
                            rs.viewReused ? rs.viewRedrawnPixels : a.width * a.height);
                done = true;
                break;
            }
        }
        // When the throttle holds a frame back, the loop goes round without drawing. The menu
        // timing sits above this line so that it still ends on time while no frames are produced.
        if (windowed && !eng::IdleThrottle::beforeFrame()) continue;
        // Repeated for every frame, so that a frame rate or vsync setting applied by the game in
        // between does not last.
        if (a.uncapped && windowed) {
            eng::Time::setTargetFrameRate(-1);
            SDL_GL_SetSwapInterval(0);
        }
        // A screenshot run steps fixed frames, so the same seed gives the same picture.
        const float dt = windowed && a.shot.empty() ? pacer.tick() : opt.dt;
        // The clock starts after the pacer has ticked, so time spent there does not count as frame
        // time.
        const Clock::time_point f0 = Clock::now();
        // Without a window there is little to receive, so events are pumped only now and then and
        // cost a fast headless run less.
        if (windowed || eng::Time::frameCount() % eng::Platform::kHeadlessPumpFrames == 0)
            eng::Platform::pumpEvents();
        eng::Engine::runFrame(dt);
        const double runMs = since(f0) * 1000.0;
        // raceSim does not include the current frame until further down, which is why dt is added
        // here. Leaving the loop at this point skips the measurement of this frame.
        if (!a.shot.empty() && toRace >= 0 && raceSim + dt >= a.shotAt) {
            // The frame just drawn, before the swap.
            eng::Renderer::saveScreenshot(a.shot);
            break;
        }
        if (windowed) eng::Window::swap();
        const double ms = since(f0) * 1000.0;

        const std::string& scene = eng::SceneManager::activeScene();
        if (toMenu < 0 && scene == "MenuLevel" && !eng::SceneManager::isLoading()) {
            toMenu = since(gProcessStart);
            menuFrame = eng::Time::frameCount();
        }
        // Sampled 30 frames after the menu appeared, so that its first frames have had time to
        // load and upload what they need.
        if (rssInMenu == 0 && toMenu >= 0 && eng::Time::frameCount() == menuFrame + 30) {
            rssInMenu = currentRssKb();
            if (a.smaps) printMemoryMap("in the menu", false);
        }
        if (toMenu >= 0 && !unlocked) {
            // Every road open, so the selection can start any of them.
            for (int i = 0; i < 5; ++i) game::DataManager::GetInstance().setRoadState(i, true);
            unlocked = true;
        }
        if (toRace < 0 && scene == raceScene && !eng::SceneManager::isLoading()) {
            toRace = since(gProcessStart);
            raceFrame = eng::Time::frameCount();
        }
        // Everything below belongs to the race. Menu and loading frames stop here, so they add
        // neither race time nor samples.
        if (toRace < 0) continue;
        // The level and the car may not exist on the first race frames, so this is tried again on
        // each frame until the component is attached, and then no more.
        if (!hitCounter && game::LevelManager::mInstance)
            if (game::GameLevel* gl = game::LevelManager::mInstance->GetCurrentGameLevel())
                if (game::PlayerCar* car = gl->getPlayerCar())
                    hitCounter = car->sceneObject().addComponent<TrafficHits>();
        raceSim += dt;
        // Added once, half a simulated second into the race. With the default warm-up of 2 s the
        // cost of loading them falls before the measurement.
        static bool ghostsMade = false;
        if (a.ghostCars > 0 && !ghostsMade && raceSim > 0.5) {
            ghostsMade = true;
            std::printf("ghost cars      %d\n", addGhostCars(a.ghostCars));
        }
        // The frame that completes the warm-up only records the starting values and is not
        // measured itself. Counting is switched on last, so the set-up for it stays out of the
        // totals.
        if (!measuring && raceSim >= a.warmup) {
            measuring = true;
            measureStart = Clock::now();
            raceCpu0 = cpuSeconds();
            allocsAtStart = gAllocs;
            bytesAtStart = gAllocBytes;
            gTraceWanted = a.allocs ? a.traces : 0;
            gCounting = a.allocs;
            continue;
        }
        if (!measuring) continue;
        ++measuredFrames;
        measuredSim += dt;
        frameMs.push_back(ms);
        runFrameMs.push_back(runMs);
        // The swap time is what remains of the whole frame after the engine's part. The split is
        // kept only with a window, as timing is switched on only then.
        if (windowed) {
            const eng::FrameTimings& ft = eng::Engine::lastFrameTimings();
            simMs.push_back(ft.fixedUpdateMs + ft.physicsMs + ft.updateMs);
            drawMs.push_back(ft.drawMs);
            swapMs.push_back(ms - runMs);
        }
        // Taken a fixed number of frames into the measurement, so that the figure does not depend
        // on how long the race lasts.
        if (measuredFrames == 60) rssInRace = currentRssKb();
        trafficActive += game::GameLevel::activeCount;
        {
            const eng::RenderStats& rs = eng::Renderer::stats();
            drawCalls += rs.drawCalls;
            triangles += rs.triangles;
            casters += rs.shadowCasters;
            flares += rs.flares;
        }
        ++trafficSamples;
        if (measuredFrames == 60 && a.smaps) printMemoryMap("in the race", true);
        // The end is set by simulated time, not wall time. A headless run therefore covers the
        // same stretch of race whether the machine is fast or slow.
        if (measuredSim >= a.raceSeconds) done = true;
    }
    // Switched off before anything is printed, so the report's own strings and vectors are neither
    // counted nor traced. The wall and processor times are closed here for the same reason.
    gCounting = false;
    const double wall = measuring ? since(measureStart) : 0.0;
    const double raceCpu = measuring ? cpuSeconds() - raceCpu0 : 0.0;

    if (windowed)
        std::printf("mode            windowed %dx%d (GL)\n", a.width, a.height);
    else
        std::printf("mode            headless\n");
    std::printf("shadows         %d\n", game::DataManager::mShadows);
    std::printf("traffic cars    %d\n", countTrafficCars());
    std::printf("road            %s\n", raceScene.c_str());
    std::printf("renderer        %s\n", eng::Renderer::deviceName().c_str());
    // The labels printed from here on are what runChild looks for, so changing one means changing
    // it there too.
    std::printf("to menu         %.3f s (frame %lld)\n", toMenu, menuFrame);
    std::printf("to race         %.3f s (frame %lld)\n", toRace, raceFrame);
    if (measuredFrames > 0) {
        std::vector<double> sorted = frameMs;
        double sum = 0;
        for (double v : frameMs) sum += v;
        std::printf(
            "race measured   %.2f s simulated, %lld frames, %.3f s wall (after %.1f s warm-up)\n",
            measuredSim, measuredFrames, wall, a.warmup);
        // Simulated seconds per wall second: 60 s of race done in 3 s reads as 20 x.
        std::printf("sim speed       %.1f x real time\n", measuredSim / wall);
        // Per second of the process's CPU: a shared machine's preemption left out.
        if (raceCpu > 0) std::printf("sim per cpu     %.1f x\n", measuredSim / raceCpu);
        std::printf("frame ms        mean %.3f  median %.3f  p95 %.3f  max %.3f\n",
                    sum / double(frameMs.size()), percentile(frameMs, 0.5),
                    percentile(frameMs, 0.95), percentile(frameMs, 1.0));
        if (windowed) {
            double rs = 0;
            for (double v : runFrameMs) rs += v;
            std::printf("runFrame ms     mean %.3f  median %.3f  p95 %.3f (the rest is the swap)\n",
                        rs / double(runFrameMs.size()), percentile(runFrameMs, 0.5),
                        percentile(runFrameMs, 0.95));
            std::printf("split ms        sim median %.3f  draw median %.3f  swap median %.3f\n",
                        percentile(simMs, 0.5), percentile(drawMs, 0.5), percentile(swapMs, 0.5));
            std::printf("target fps      %d\n", eng::Time::targetFrameRate());
        }
        if (windowed)
            std::printf("fps (work)      %.1f\n", 1000.0 / (sum / double(frameMs.size())));
        if (windowed)
            std::printf(
                "per frame       %.0f draw calls, %.0f triangles, %.0f shadow casters, %.0f lamp "
                "flares\n",
                double(drawCalls) / double(measuredFrames),
                double(triangles) / double(measuredFrames),
                double(casters) / double(measuredFrames), double(flares) / double(measuredFrames));
        // All threads' CPU (llvmpipe's included): steadier than wall time on a busy machine.
        std::printf("cpu per frame   %.3f ms (%.0f %% of one core)\n",
                    1000.0 * raceCpu / double(measuredFrames), 100.0 * raceCpu / wall);
        if (a.allocs)
            std::printf("allocs/frame    %.2f (%lld in %lld frames, %.1f bytes/frame)\n",
                        double(gAllocs - allocsAtStart) / double(measuredFrames),
                        gAllocs - allocsAtStart, measuredFrames,
                        double(gAllocBytes - bytesAtStart) / double(measuredFrames));
    } else {
        std::printf("race            not reached\n");
    }
    for (const char* n : {"distText", "speedText", "timeText"}) {
        eng::SceneObject* o = eng::SceneObject::find(n);
        eng::ui::Text* t = o ? o->getComponent<eng::ui::Text>() : nullptr;
        // The text may sit on the named object itself or on one of its children, so both are
        // tried. Objects that are not there, as when the run ended in the menu, print nothing.
        if (!t && o) t = o->getComponentInChildren<eng::ui::Text>();
        if (t) std::printf("%-15s %s\n", n, t->text().c_str());
    }
    if (game::LevelManager::mInstance)
        if (game::GameLevel* gl = game::LevelManager::mInstance->GetCurrentGameLevel()) {
            int parked = 0, inPlay = 0, opposite = 0;
            game::EntityManager* em = gl->getEntityManager();
            // Entry 0 is left out, and the cast drops any other vehicle that is not an AICar. The
            // counts describe the moment the loop ended, while the mean comes from the samples
            // taken on each measured frame.
            for (int i = 1; em && i < em->getTotalVehicles(); ++i)
                if (auto* ai = dynamic_cast<game::AICar*>(em->getVehicle(i))) {
                    if (ai->isActive()) {
                        ++inPlay;
                        if (ai->oppositeWay) ++opposite;
                    } else {
                        ++parked;
                    }
                }
            std::printf(
                "traffic         %s, pool %d, in play %d (%d oncoming), parked %d, mean in play "
                "%.1f\n",
                gl->isDoubleWay() ? "two-way" : "one-way", game::GameLevel::aiCount, inPlay,
                opposite, parked,
                trafficSamples ? double(trafficActive) / double(trafficSamples) : 0.0);
            if (game::PlayerCar* car = gl->getPlayerCar())
                std::printf(
                    "player          %.0f m driven, %d busted cars, %d contacts with traffic\n",
                    car->getTotalDistanceTraveled(), car->getBustedCars(), TrafficHits::hits);
        }
    if (measuredFrames > 0) {
        // These are the figures of the last frame drawn, unlike the per-frame averages printed
        // further up.
        const eng::RenderStats& rs = eng::Renderer::stats();
        std::printf(
            "race frame      %d draw calls, %d triangles, %d visible, %d culled, %d shadow "
            "casters\n",
            rs.drawCalls, rs.triangles, rs.visibleRenderers, rs.culledRenderers, rs.shadowCasters);
    }
    std::printf("rss at start    %.1f MiB, with the renderer %.1f MiB, in the menu %.1f MiB\n",
                double(rssAtStart) / 1024.0, double(rssWithRenderer) / 1024.0,
                double(rssInMenu) / 1024.0);
    std::printf("rss in race     %.1f MiB (at its end %.1f MiB)\n", double(rssInRace) / 1024.0,
                double(currentRssKb()) / 1024.0);
    std::printf("peak rss        %.1f MiB\n", double(peakRssKb()) / 1024.0);

    if (a.allocs && gTraceCount > 0) {
        // Group the recorded allocations by call stack, most frequent first.
        std::map<std::vector<void*>, std::pair<long long, long long>> sites;
        for (int t = 0; t < gTraceCount; ++t) {
            // Entry 0 of a stack lies inside the allocation hook itself and would be the same for
            // every site, so it is dropped. What is left identifies the caller.
            std::vector<void*> key(gTraces[t] + 1, gTraces[t] + gTraceDepths[t]);
            auto& e = sites[key];
            ++e.first;
            e.second += static_cast<long long>(gTraceSizes[t]);
        }
        std::vector<std::pair<long long, std::vector<void*>>> order;
        for (auto& [k, v] : sites) order.push_back({v.first, k});
        std::sort(order.begin(), order.end(), [](auto& x, auto& y) { return x.first > y.first; });
        std::printf(
            "\nallocation sites among the first %d allocations after warm-up (%lld frames):\n",
            gTraceCount, measuredFrames);
        int shown = 0;
        for (auto& [count, key] : order) {
            // At most 60 sites are printed with up to 9 frames each. Names are looked up only for
            // these, because each frame in this binary starts an addr2line process.
            if (++shown > 60) break;
            std::printf("%lld allocations, %lld bytes:\n", count, sites[key].second);
            // The library returns the array and its strings as one block, so the single free below
            // releases all of it. A null result skips the loop.
            char** sym = backtrace_symbols(key.data(), int(key.size()));
            for (size_t k = 0; sym && k < key.size() && k < 9; ++k)
                std::printf("      %s\n", frameName(key[k], sym[k]).c_str());
            std::free(sym);
        }
    }

    // The game is told about the quit while everything still works. Then the parts go down in the
    // reverse order of their set-up, with the platform last because the renderer depends on its
    // window.
    eng::Engine::applicationQuit();
    eng::Engine::shutdown();
    app::shutdownModules();
    eng::render::shutdown();
    eng::platform::shutdown();
    // Removed only after the shutdown, so that preferences saved while quitting do not leave a
    // file behind.
    std::filesystem::remove(scriptFile);
    std::filesystem::remove(prefsFile);
    std::fflush(stdout);
    // The exit status tells a calling script whether the race scene was ever reached.
    return toRace >= 0 ? 0 : 1;
}
