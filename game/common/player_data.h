#pragma once
// The player's progress and options as the screens and the car read and change
// them. The data store in core installs itself as this port; until then (and in
// binaries without it) a null port with zero values answers.
#include <string>

namespace game {

/// Display ratings of a car, each 0..100.
struct CarStats {
    int acceleration = 0;
    int topspeed = 0;
    int braking = 0;
    int handling = 0;
};

class PlayerData {
  public:
    virtual ~PlayerData() = default;

    // The stored values, read and written in place.
    virtual int& money() { return mMoney; }
    virtual int& controller() { return mController; }
    virtual int& reversedCtrl() { return mReversedCtrl; }
    virtual int& shadows() { return mShadows; }
    virtual float& sensivity() { return mSensivity; }
    virtual float& musicVolume() { return mMusicVolume; }
    virtual float& soundVolume() { return mSoundVolume; }

    virtual bool isVehicleAvailable(int) const { return false; }
    virtual bool isRoadAvailable(int) const { return false; }
    virtual void setVehicleState(int, bool) {}
    virtual void setRoadState(int, bool) {}
    virtual int getPrice(const std::string&) const { return 0; }
    virtual CarStats getStats(const std::string&) const { return {}; }
    /// Steering factor from the sensitivity (see DataManager::getSensivity).
    virtual float getSensivity(bool) const { return 1.0f; }
    /// Writes progress and options to the preferences store.
    virtual void StoreData() {}

    /// The installed port (the null port when none is installed).
    static PlayerData& get();
    /// Installs `port` (not owned); nullptr puts the null port back.
    static void install(PlayerData* port);

  private:
    int mMoney = 0, mController = 0, mReversedCtrl = 0, mShadows = 0;
    float mSensivity = 0.5f, mMusicVolume = 1.0f, mSoundVolume = 1.0f;
};

}  // namespace game
