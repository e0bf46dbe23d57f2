// The stored progress record (Base64 of UTF-16LE "money/cars/roads"): any text
// decodes without a crash; a decoded record never locks the first car or road,
// and what is stored again reads back to the same progress.
#include <cstdint>
#include <string>

#include "engine/core/log.h"
#include "fuzz_check.h"
#include "game/core/data_manager.h"
#include "game/core/encryption_helper.h"

using game::DataManager;
using game::EncryptionHelper;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    eng::Log::setQuiet(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    eng::Log::clearKept();
    std::string in(reinterpret_cast<const char*>(data), size);
    // Both readings of the input: as the stored Base64 and as the record itself.
    for (bool encoded : {true, false}) {
        std::optional<std::string> text =
            encoded ? EncryptionHelper::Decrypt(in) : std::optional<std::string>(in);
        if (!text) continue;
        // Decoding is the exact reverse of encoding (after the first encoding has
        // made invalid UTF-8 into U+FFFD; a decoded text is always valid already).
        std::string once = EncryptionHelper::Encrypt(*text);
        auto back = EncryptionHelper::Decrypt(once);
        FUZZ_CHECK(back.has_value());
        FUZZ_CHECK(EncryptionHelper::Encrypt(*back) == once);
        if (encoded) FUZZ_CHECK(*back == *text);
        DataManager::DestroyInstance();
        bool clean = true;
        if (!DataManager::applyProgressRecord(*text, clean)) continue;
        FUZZ_CHECK(DataManager::mVehicleState & 1);
        FUZZ_CHECK(DataManager::mRoadState & 1);
        int money = DataManager::mMoney, cars = DataManager::mVehicleState,
            roads = DataManager::mRoadState;
        auto stored =
            EncryptionHelper::Decrypt(EncryptionHelper::Encrypt(DataManager::progressRecord()));
        FUZZ_CHECK(stored.has_value());
        DataManager::DestroyInstance();
        bool clean2 = false;
        FUZZ_CHECK(DataManager::applyProgressRecord(*stored, clean2));
        FUZZ_CHECK(clean2);
        FUZZ_CHECK(DataManager::mMoney == money && DataManager::mVehicleState == cars &&
                   DataManager::mRoadState == roads);
        // Pay-outs saturate instead of wrapping.
        DataManager::addMoney(2000);
        FUZZ_CHECK(DataManager::mMoney >= money);
    }
    DataManager::DestroyInstance();
    return 0;
}
