/*
 * Holds the fixed name lists for cars and roads and maps names to display text. Init must run
 * before a name is fetched by index; until then, and again after Deinit, the lists don't exist and
 * the totals are 0. Display names need neither the instance nor the lists.
 */
#include "game/common/asset_manager.h"

#include <cassert>
#include <utility>

#include "engine/core/log.h"

namespace game {

AssetManager* AssetManager::mInstance = nullptr;

AssetManager& AssetManager::GetInstance() {
    if (!mInstance) mInstance = new AssetManager();
    return *mInstance;
}

void AssetManager::DestroyInstance() {
    // References to the instance or its names dangle after this; the next GetInstance starts
    // without lists until Init runs.
    delete mInstance;
    mInstance = nullptr;
}

void AssetManager::Init() {
    // Fresh lists replace old ones, so a repeated Init doesn't double the entries, but name
    // references handed out earlier become invalid.
    mUserCarList = std::make_unique<std::vector<std::string>>();
    mAICarList = std::make_unique<std::vector<std::string>>();
    mRoadList = std::make_unique<std::vector<std::string>>();
    // Order sets the index: "6A3" is 0 and "1Sport" is 10. Inserting a name shifts the ones after
    // it, so add new names at the end.
    for (const char* n : {"6A3", "2Pickup", "BTaxi", "ASedan", "4Van", "9Police", "8Coupe", "5Golf",
                          "7Coupe", "3PoliceCar", "1Sport"})
        mUserCarList->push_back(n);
    for (const char* n : {"z1Ambulance", "z2Bus", "z3Firer", "z4Pickup", "z5Taxi", "z6Van", "z7HB1",
                          "z8HB2", "z9Sedan1", "zASedan2", "zBSedan3", "zCSedan4"})
        mAICarList->push_back(n);
    for (const char* n : {"Road0", "Road1", "Road2", "Road3", "Road4"}) mRoadList->push_back(n);
    eng::Log::info("User cars:" + std::to_string(mUserCarList->size()) +
                   " AI cars:" + std::to_string(mAICarList->size()));
}

std::string AssetManager::getDisplayName(const std::string& name) {
    static const std::pair<const char*, const char*> kNames[] = {
        {"6A3", "Compact Saloon"},  {"2Pickup", "Pickup"},
        {"BTaxi", "Taxi"},          {"ASedan", "Family Sedan"},
        {"4Van", "Delivery Van"},   {"9Police", "Police Cruiser"},
        {"8Coupe", "Coupe"},        {"5Golf", "Hot Hatch"},
        {"7Coupe", "Grand Tourer"}, {"3PoliceCar", "Pursuit Coupe"},
        {"1Sport", "Sports Car"},   {"Road0", "City Boulevard"},
        {"Road1", "Country Road"},  {"Road2", "Desert Highway"},
        {"Road3", "Night City"},    {"Road4", "Snowy Pass"},
    };
    // Compares the full text, case included. Traffic names such as "z2Bus" have no entry and come
    // back unchanged.
    for (const auto& [key, shown] : kNames)
        if (name == key) return shown;
    return name;
}

void AssetManager::Deinit() {
    mUserCarList.reset();
    mAICarList.reset();
    mRoadList.reset();
}

int AssetManager::getTotalUserCars() const { return mUserCarList ? int(mUserCarList->size()) : 0; }
int AssetManager::getTotalAICars() const { return mAICarList ? int(mAICarList->size()) : 0; }
int AssetManager::getTotalRoads() const { return mRoadList ? int(mRoadList->size()) : 0; }

const std::string& AssetManager::getUserCar(int i) const {
    // The assert disappears in builds with NDEBUG, so callers must keep the index below the total
    // themselves.
    assert(mUserCarList && i >= 0 && i < int(mUserCarList->size()));
    return (*mUserCarList)[i];
}
const std::string& AssetManager::getAICar(int i) const {
    assert(mAICarList && i >= 0 && i < int(mAICarList->size()));
    return (*mAICarList)[i];
}
const std::string& AssetManager::getRoad(int i) const {
    assert(mRoadList && i >= 0 && i < int(mRoadList->size()));
    return (*mRoadList)[i];
}

}  // namespace game
