#pragma once
// The player's progress (credits, unlocked cars and roads) and options, kept
// in the preferences store, plus the fixed price and rating tables. All data
// is class-wide; the singleton only runs the operations.
#include <map>
#include <string>

#include "game/common/player_data.h"

namespace game {

class DataManager {
  public:
    /// Display ratings of a car, each 0..100.
    using Stats = CarStats;

    /// Built on first use with every default set.
    static DataManager& GetInstance();
    /// Drops the singleton and puts every class-wide value back to its default (tests).
    static void DestroyInstance();

    /// Reads the store over the defaults; missing options are written back with their defaults.
    void RestoreData();
    /// Writes all eight keys and saves the store.
    void StoreData();
    /// The six options to their defaults; progress untouched.
    void ResetOptionData();
    /// Progress back to 100 credits, car 0 and road 0, then stored.
    void resetGame();
    /// No progress record stored yet.
    static bool isFirstPlay();

    int getPrice(const std::string& name) const;
    Stats getStats(const std::string& name) const;
    Stats addStat(int acc, int spd, int brk, int hnd) const;

    bool isVehicleAvailable(int i) const;
    bool isRoadAvailable(int i) const;
    void setVehicleState(int i, bool enabled);
    void setRoadState(int i, bool enabled);

    /// Steering factor from mSensivity: 0.25..2 (r false) or 2..0.25 (r true).
    static float getSensivity(bool r);

    /// The progress record text "money/cars/roads" of the current values.
    static std::string progressRecord();
    /// Reads a decoded record over the progress values. False (values untouched)
    /// when it does not have three parts; `clean` is false when a part was bad.
    static bool applyProgressRecord(const std::string& text, bool& clean);
    /// Adds `amount` to the credits, saturating at the limits of an int.
    static void addMoney(long long amount);

    /// Preferences key of the encoded progress record.
    static constexpr const char* kScoresKey = "player_scores";

    static DataManager* mInstance;
    static constexpr int mVersion = 100;
    static int mController;
    static int mReversedCtrl;
    static int mShadows;
    static float mSensivity;
    static float mMusicVolume;
    static float mSoundVolume;
    static int mMoney;
    static int mVehicleState;
    static int mRoadState;
    static std::map<std::string, int> mPrices;
    static std::map<std::string, Stats> mStats;

  private:
    DataManager();
};

}  // namespace game
