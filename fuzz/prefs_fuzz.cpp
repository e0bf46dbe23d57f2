// The preferences file: any bytes parse without a crash, and what is kept of
// them saves and reads back exactly (nothing dropped the second time).
#include <cstdint>
#include <string>

#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    eng::Log::setQuiet(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    eng::Log::clearKept();
    eng::Prefs::reset();
    bool damaged = false;
    if (!eng::Prefs::parseText(std::string(reinterpret_cast<const char*>(data), size), damaged))
        return 0;
    // Every typed read is safe on whatever was kept.
    for (const char* k : {"volume_music", "shadows", "player_scores", ""}) {
        (void)eng::Prefs::getInt(k, 7);
        (void)eng::Prefs::getFloat(k, 0.5f);
        (void)eng::Prefs::getString(k, "x");
    }
    std::string first = eng::Prefs::toText();
    bool again = false;
    FUZZ_CHECK(eng::Prefs::parseText(first, again));
    FUZZ_CHECK(!again);
    FUZZ_CHECK(eng::Prefs::toText() == first);
    eng::Prefs::reset();
    return 0;
}
