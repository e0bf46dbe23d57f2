#pragma once
// The catalogue of car and road names. A list position is the index used
// everywhere else: unlock bit, menu selection, traffic type.
#include <memory>
#include <string>
#include <vector>

namespace game {

class AssetManager {
  public:
    /// Built empty on first use.
    static AssetManager& GetInstance();
    /// Drops the singleton (tests).
    static void DestroyInstance();

    /// Builds the three lists and logs their sizes.
    void Init();
    /// Empties and drops the lists.
    void Deinit();

    int getTotalUserCars() const;
    int getTotalAICars() const;
    int getTotalRoads() const;
    /// Index inside the list; asserted.
    const std::string& getUserCar(int i) const;
    const std::string& getAICar(int i) const;
    const std::string& getRoad(int i) const;
    /// The name players see for a car or road of the catalogue ("1Sport" is the
    /// "Sports Car"); the catalogue name stays the stored key. Unknown names come back as they are.
    static std::string getDisplayName(const std::string& name);

    static AssetManager* mInstance;
    std::unique_ptr<std::vector<std::string>> mUserCarList;
    std::unique_ptr<std::vector<std::string>> mAICarList;
    std::unique_ptr<std::vector<std::string>> mRoadList;

  private:
    AssetManager() = default;
};

}  // namespace game
