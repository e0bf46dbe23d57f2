// The settings file next to the save: any bytes load without a crash, and
// whatever is accepted is usable: a non-empty game id and a plain web address.
#include <cstdint>
#include <string>

#include "engine/core/log.h"
#include "fuzz_check.h"
#include "game/ui/settings.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    eng::Log::setQuiet(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    eng::Log::clearKept();
    game::Settings::LoadText(std::string(reinterpret_cast<const char*>(data), size), "fuzz");
    FUZZ_CHECK(!game::Settings::mAdGameId.empty());
    const std::string& url = game::Settings::mPrivacyPolicyUrl;
    FUZZ_CHECK(url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0);
    for (unsigned char c : url) FUZZ_CHECK(c > 0x20 && c != 0x7f && c != '"' && c != '\'');
    return 0;
}
