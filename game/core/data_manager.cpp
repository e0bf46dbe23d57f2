/*
 * Keeps the player's options, money, unlocked cars and roads, prices and ratings, and moves the
 * changeable ones between memory and the preferences store. The values are class-wide statics;
 * building the instance resets them and fills the price and rating tables. RestoreData reads the
 * options through range checks and then unpacks the progress record, which passes through
 * EncryptionHelper; StoreData writes the same keys back. Other layers come in through the port
 * object at the end, whose references point straight at the statics, so a change lives only in
 * memory until StoreData runs.
 */
#include "game/core/data_manager.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/prefs.h"
#include "game/common/audio_port.h"
#include "game/core/encryption_helper.h"

namespace game {

DataManager* DataManager::mInstance = nullptr;
int DataManager::mController = 0;
int DataManager::mReversedCtrl = 0;
int DataManager::mShadows = 1;
float DataManager::mSensivity = 0.5f;
float DataManager::mMusicVolume = 0.5f;
float DataManager::mSoundVolume = 0.75f;
int DataManager::mMoney = 100;
// A bit set, like mRoadState: bit i stands for car i, so 1 opens only car 0.
int DataManager::mVehicleState = 1;
int DataManager::mRoadState = 1;
std::map<std::string, int> DataManager::mPrices;
std::map<std::string, DataManager::Stats> DataManager::mStats;

namespace {
struct CarRow {
    const char* name;
    int price, acc, spd, brk, hnd;
};
// Fills both mPrices and mStats, so one name finds a car's price and its ratings. Cars and roads
// share mPrices, so their names must not collide.
constexpr CarRow kCars[] = {
    {"6A3", 0, 30, 50, 40, 60},           {"2Pickup", 1000, 27, 40, 50, 40},
    {"BTaxi", 5000, 36, 50, 73, 55},      {"ASedan", 7500, 38, 55, 70, 60},
    {"4Van", 10000, 42, 60, 68, 55},      {"9Police", 15000, 47, 65, 80, 65},
    {"8Coupe", 25000, 51, 68, 95, 70},    {"5Golf", 35000, 59, 73, 85, 80},
    {"7Coupe", 50000, 67, 75, 95, 75},    {"3PoliceCar", 75000, 81, 81, 90, 80},
    {"1Sport", 150000, 100, 100, 90, 90},
};
struct RoadRow {
    const char* name;
    int price;
};
constexpr RoadRow kRoads[] = {
    {"Road0", 0}, {"Road1", 7500}, {"Road2", 25000}, {"Road3", 50000}, {"Road4", 100000},
};

// Keep these equal to the static initialisers above, which apply until a constructor or reset has
// run.
constexpr int kDefController = 0, kDefReversed = 0, kDefShadows = 1;
constexpr float kDefSensivity = 0.5f, kDefMusic = 0.5f, kDefSound = 0.75f;

// A record part: decimal integer, optional sign, blanks around it. Anything
// else is 0 and a number beyond the int range saturates; both are logged.
int parsePart(const std::string& s, const char* what, bool& clean) {
    // Logs the reason, marks the record as not clean and hands back the fallback value, so each
    // failed check is a single return.
    auto bad = [&](const std::string& why, int v) {
        eng::Log::warning(std::string("[data] progress record: ") + what + " \"" + s + "\" " + why +
                          ", using " + std::to_string(v));
        clean = false;
        return v;
    };
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return bad("is not a number", 0);
    size_t e = s.find_last_not_of(" \t\r\n");
    // A non-blank character was found, so t holds at least one character and t[0] exists.
    std::string t = s.substr(b, e - b + 1);
    size_t i = (t[0] == '+' || t[0] == '-') ? 1 : 0;
    if (i >= t.size()) return bad("is not a number", 0);
    // strtoll alone would read "12abc" as 12; checking every character first turns such text into
    // 0.
    for (size_t k = i; k < t.size(); ++k)
        if (t[k] < '0' || t[k] > '9') return bad("is not a number", 0);
    errno = 0;
    long long v = std::strtoll(t.c_str(), nullptr, 10);
    // ERANGE catches numbers beyond long long, the comparisons those beyond int: "3000000000"
    // becomes 2147483647.
    if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        return bad("is out of range", t[0] == '-' ? INT32_MIN : INT32_MAX);
    return static_cast<int>(v);
}

std::vector<std::string> split(const std::string& s, char sep) {
    // Starting with one empty part makes n separators give n + 1 parts, so "5//" yields "5" and
    // two empty strings and still counts as three.
    std::vector<std::string> parts(1);
    for (char c : s) {
        if (c == sep)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// Reads one stored option over `field`, or writes the default when the key is missing.
void restoreFloat(const char* key, float& field, float def, float lo, float hi, bool clampIt) {
    // The field is not touched here, so it must already hold the default; RestoreData resets the
    // options first for this reason.
    if (!eng::Prefs::hasKey(key)) {
        eng::Prefs::setFloat(key, def);
        return;
    }
    auto stored = eng::Prefs::findFloat(key);
    // NaN has to be caught here, because both range comparisons below are false for it.
    if (!stored || !std::isfinite(*stored)) {
        eng::Log::warning(std::string("[data] stored option \"") + key +
                          "\" is not a number; default kept");
        field = def;
        return;
    }
    float v = *stored;
    if (v < lo || v > hi) {
        if (clampIt) {
            float c = eng::clamp(v, lo, hi);
            eng::Log::warning(std::string("[data] stored option \"") + key + "\" out of range (" +
                              std::to_string(v) + "), using " + std::to_string(c));
            v = c;
        } else {
            eng::Log::warning(std::string("[data] stored option \"") + key + "\" out of range (" +
                              std::to_string(v) + "), kept; its use clamps it");
        }
    }
    field = v;
}

// Works like restoreFloat but always clamps; a caller that wants no limit passes the whole int
// range.
void restoreInt(const char* key, int& field, int def, int lo, int hi) {
    if (!eng::Prefs::hasKey(key)) {
        eng::Prefs::setInt(key, def);
        return;
    }
    auto stored = eng::Prefs::findInt(key);
    if (!stored) {
        eng::Log::warning(std::string("[data] stored option \"") + key +
                          "\" is not an integer; default kept");
        field = def;
        return;
    }
    int v = *stored;
    if (v < lo || v > hi) {
        int c = v < lo ? lo : hi;
        eng::Log::warning(std::string("[data] stored option \"") + key + "\" out of range (" +
                          std::to_string(v) + "), using " + std::to_string(c));
        v = c;
    }
    field = v;
}
}  // namespace

// Resets the class-wide values as well as filling the tables, so the first GetInstance call
// replaces whatever the statics held before. DestroyInstance relies on this.
DataManager::DataManager() {
    ResetOptionData();
    mMoney = 100;
    mVehicleState = 1;
    mRoadState = 1;
    mPrices.clear();
    mStats.clear();
    for (const CarRow& c : kCars) mPrices[c.name] = c.price;
    for (const RoadRow& r : kRoads) mPrices[r.name] = r.price;
    for (const CarRow& c : kCars) mStats[c.name] = addStat(c.acc, c.spd, c.brk, c.hnd);
}

DataManager& DataManager::GetInstance() {
    if (!mInstance) mInstance = new DataManager();
    return *mInstance;
}

// Afterwards mInstance is null but the tables are filled, since the temporary's constructor runs
// last. The next GetInstance builds a new instance.
void DataManager::DestroyInstance() {
    delete mInstance;
    mInstance = nullptr;
    DataManager defaults;  // puts every class-wide value back
}

// Touches options only; money and unlocks keep their values.
void DataManager::ResetOptionData() {
    mMusicVolume = kDefMusic;
    mSoundVolume = kDefSound;
    mController = kDefController;
    mSensivity = kDefSensivity;
    mReversedCtrl = kDefReversed;
    mShadows = kDefShadows;
}

void DataManager::RestoreData() {
    ResetOptionData();
    restoreFloat("volume_music", mMusicVolume, kDefMusic, 0.0f, 1.0f, true);
    restoreFloat("volume_sound", mSoundVolume, kDefSound, 0.0f, 1.0f, true);
    // Kept as stored: getSensivity clamps its blend, so the end values apply.
    restoreFloat("sensivity", mSensivity, kDefSensivity, 0.0f, 1.0f, false);
    // The controller and shadow choices index fixed lists; out of range would read past them.
    restoreInt("user_controller", mController, kDefController, 0, 2);
    // Any integer is accepted, so the range check never changes this one.
    restoreInt("reversed_controller", mReversedCtrl, kDefReversed, INT32_MIN, INT32_MAX);
    restoreInt("shadows", mShadows, kDefShadows, 0, 2);

    // Without a stored record, money and unlocks keep what they held, and no record is written
    // here.
    if (eng::Prefs::hasKey(kScoresKey)) {
        std::string stored = eng::Prefs::getString(kScoresKey, "");
        auto text = EncryptionHelper::Decrypt(stored);
        bool clean = true;
        // The text is tested first, so a failed Decrypt never reaches the parser and the warning
        // below can tell the two cases apart.
        bool three = text && applyProgressRecord(*text, clean);
        if (!three) {
            // Same as a record with the wrong number of parts: start values kept. The
            // stored text stays as it is, and a copy of the file outlives the next store.
            eng::Log::warning(text ? "[data] stored progress record does not have 3 parts; "
                                     "progress left at its start values"
                                   : "[data] stored progress record is not valid; progress left at "
                                     "its start values");
            eng::Prefs::backupFile("progress record unreadable");
            // The record's own contract: end at once, the listener volume step is skipped.
            eng::Prefs::save();
            return;
        }
        // The readable parts are already in use, and the next StoreData will overwrite the damaged
        // record, so a copy is taken now.
        if (!clean) eng::Prefs::backupFile("progress record partly unreadable");
    }
    AudioPort::get().setListenerVolume(mSoundVolume);
    eng::Prefs::save();
}

// Splits "money/cars/roads": "250/5/1" gives 250 money, cars 0 and 2, and road 0. The part count
// is checked before anything is assigned, so a false return leaves the progress unchanged.
bool DataManager::applyProgressRecord(const std::string& text, bool& clean) {
    clean = true;
    auto parts = split(text, '/');
    if (parts.size() != 3) return false;
    mMoney = parsePart(parts[0], "credits", clean);
    mVehicleState = parsePart(parts[1], "cars", clean);
    mRoadState = parsePart(parts[2], "roads", clean);
    // The first car and road are free: a damaged record must not make them cost.
    if (!(mVehicleState & 1) || !(mRoadState & 1)) {
        eng::Log::warning(
            "[data] progress record had the first car or road locked; unlocked again");
        mVehicleState |= 1;
        mRoadState |= 1;
    }
    return true;
}

void DataManager::addMoney(long long amount) {
    // The sum is formed in 64 bits so it can be limited before narrowing: 2147483000 plus 1000
    // stays at 2147483647 instead of wrapping. A negative amount takes money away.
    long long m = static_cast<long long>(mMoney) + amount;
    mMoney = m > INT32_MAX ? INT32_MAX : (m < INT32_MIN ? INT32_MIN : static_cast<int>(m));
}

// The order must match applyProgressRecord. If bit 31 of a set is on, the number prints as
// negative, and parsePart reads it back to the same bits.
std::string DataManager::progressRecord() {
    return std::to_string(mMoney) + "/" + std::to_string(mVehicleState) + "/" +
           std::to_string(mRoadState);
}

void DataManager::StoreData() {
    eng::Prefs::setInt("version", mVersion);
    eng::Prefs::setFloat("volume_music", mMusicVolume);
    eng::Prefs::setFloat("volume_sound", mSoundVolume);
    eng::Prefs::setFloat("sensivity", mSensivity);
    eng::Prefs::setInt("user_controller", mController);
    eng::Prefs::setInt("reversed_controller", mReversedCtrl);
    eng::Prefs::setInt("shadows", mShadows);
    eng::Prefs::setString(kScoresKey, EncryptionHelper::Encrypt(progressRecord()));
    // Atomic write: a crash keeps either the old or the new file whole.
    // A failure is logged with its reason by the store and shown by the game manager;
    // the values stay pending and the next store tries again.
    if (!eng::Prefs::save() && !eng::Prefs::file().empty())
        eng::Log::error("[data] could not save the preferences; progress kept in memory");
}

// Progress goes back to the start, while the options are stored as they stand. A record is written
// again, so this does not bring back isFirstPlay.
void DataManager::resetGame() {
    mMoney = 100;
    mVehicleState = 1;
    mRoadState = 1;
    StoreData();
}

// Only the progress record counts; the option defaults that RestoreData writes do not end the
// first play.
bool DataManager::isFirstPlay() { return !eng::Prefs::hasKey(kScoresKey); }

int DataManager::getPrice(const std::string& name) const {
    auto it = mPrices.find(name);
    // 0 is also the listed price of "6A3" and "Road0", so the warning is the only sign of an
    // unknown name.
    if (it == mPrices.end()) {
        eng::Log::warning("[data] no price for \"" + name + "\"");
        return 0;
    }
    return it->second;
}

DataManager::Stats DataManager::getStats(const std::string& name) const {
    // find instead of operator[], which would insert an empty entry for an unknown name.
    auto it = mStats.find(name);
    if (it == mStats.end()) {
        eng::Log::warning("[data] no ratings for \"" + name + "\"");
        return {};
    }
    return it->second;
}

DataManager::Stats DataManager::addStat(int acc, int spd, int brk, int hnd) const {
    return Stats{acc, spd, brk, hnd};
}

// i mod 32 like a 32-bit shift; negative indices fold into 0..31 as well.
static int bitOf(int i) { return ((i % 32) + 32) % 32; }

// Shifts the wanted bit to the bottom and masks it: state 5 (binary 101) answers true for 0 and 2,
// false for 1. Indices wrap, so 32 reads bit 0 and -1 reads bit 31.
bool DataManager::isVehicleAvailable(int i) const {
    return (static_cast<uint32_t>(mVehicleState) >> bitOf(i)) & 1u;
}
bool DataManager::isRoadAvailable(int i) const {
    return (static_cast<uint32_t>(mRoadState) >> bitOf(i)) & 1u;
}

static void setBit(int& set, int i, bool enabled) {
    // Unsigned arithmetic lets bit 31 be handled like the others. Enabling index 2 on state 1
    // gives 5, and disabling it again gives 1.
    uint32_t v = static_cast<uint32_t>(set), m = 1u << bitOf(i);
    v = enabled ? (v | m) : (v & ~m);
    set = static_cast<int>(v);
}
void DataManager::setVehicleState(int i, bool enabled) { setBit(mVehicleState, i, enabled); }
void DataManager::setRoadState(int i, bool enabled) { setBit(mRoadState, i, enabled); }

// Two straight pieces that meet at factor 1 when the sensitivity is 0.5. With r false the factor
// rises from 0.25 to 2, with r true it falls from 2 to 0.25; a sensitivity of 0.25 gives 0.625 or
// 1.5.
float DataManager::getSensivity(bool r) {
    float s = mSensivity;
    if (s < 0.5f) return r ? eng::lerp(2.0f, 1.0f, 2.0f * s) : eng::lerp(0.25f, 1.0f, 2.0f * s);
    // Stretches 0.5..1 to 0..1: a sensitivity of 0.75 gives t = 0.5, hence 1.5 with r false and
    // 0.625 with r true.
    float t = 2.0f * (s - 0.5f);
    return r ? eng::lerp(1.0f, 0.25f, t) : eng::lerp(1.0f, 2.0f, t);
}

namespace {
// The data store as the screens and the car reach it (game/common/player_data.h).
class DataStorePort final : public PlayerData {
  public:
    // Hands out the static itself without creating the instance. Writes through the reference
    // bypass the saturation in addMoney.
    int& money() override { return DataManager::mMoney; }
    int& controller() override { return DataManager::mController; }
    int& reversedCtrl() override { return DataManager::mReversedCtrl; }
    int& shadows() override { return DataManager::mShadows; }
    float& sensivity() override { return DataManager::mSensivity; }
    float& musicVolume() override { return DataManager::mMusicVolume; }
    float& soundVolume() override { return DataManager::mSoundVolume; }
    bool isVehicleAvailable(int i) const override {
        return DataManager::GetInstance().isVehicleAvailable(i);
    }
    bool isRoadAvailable(int i) const override {
        return DataManager::GetInstance().isRoadAvailable(i);
    }
    void setVehicleState(int i, bool on) override {
        DataManager::GetInstance().setVehicleState(i, on);
    }
    void setRoadState(int i, bool on) override { DataManager::GetInstance().setRoadState(i, on); }
    int getPrice(const std::string& name) const override {
        // Goes through the instance because its constructor fills the price table; a lookup before
        // that would find nothing.
        return DataManager::GetInstance().getPrice(name);
    }
    CarStats getStats(const std::string& name) const override {
        return DataManager::GetInstance().getStats(name);
    }
    float getSensivity(bool r) const override { return DataManager::getSensivity(r); }
    void StoreData() override { DataManager::GetInstance().StoreData(); }
};
// Stands before the flag below because globals within one file are initialised in order, so the
// port is built before it is installed.
DataStorePort gDataStorePort;
// Installed before main: whatever links the data store reaches it through the port.
[[maybe_unused]] const bool gDataStorePortInstalled = (PlayerData::install(&gDataStorePort), true);
}  // namespace

}  // namespace game
