/*
 * Runs one timed race from building the cars to paying out the credits. Init resets the counters
 * shared through TrafficPool, adds the player car and then the traffic; Update drives the clock
 * and the music; Deinit stores the earnings and clears the shared pointers. The sign of mGameTime
 * tells the phase: above zero the race is on, from zero down to extraTime it winds down, and at
 * extraTime the clock stands still. The player car has to be the first vehicle added, because
 * getPlayerCar looks it up at index 0.
 */
#include "game/core/game_level.h"

#include <cmath>

#include "engine/audio/audio_clip.h"
#include "engine/core/log.h"
#include "engine/core/model.h"
#include "engine/core/random.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "game/cameras/camera_manager.h"
#include "game/common/asset_manager.h"
#include "game/common/audio_port.h"
#include "game/common/utility.h"
#include "game/core/data_manager.h"
#include "game/core/game_manager.h"
#include "game/ui/car_select_state.h"
#include "game/ui/gui_manager.h"
#include "game/ui/in_game_state.h"
#include "game/ui/road_select_state.h"
#include "game/vehicles/player_car.h"
#include "game/world/ai_car.h"
#include "game/world/entity_manager.h"
#include "game/world/traffic_pool.h"

namespace game {

GameLevel::GameLevel(std::string name) : Level(std::move(name)) {}

GameLevel::~GameLevel() = default;

void GameLevel::Init(const LevelChangeInfo* info) {
    // Started straight into a race scene (tools, tests): the road screen's usual run.
    LevelChangeInfo defaults;
    defaults.levelName = mName;
    defaults.timeLimit = 60;
    defaults.distanceLimit = 1000.0f;
    defaults.bonusRatio = 1.0f;
    if (!info) {
        eng::Log::warning("[game] race level \"" + mName +
                          "\" built without run settings; using a 60 s run");
        info = &defaults;
    }
    // Copied by value, since info may point at the local defaults, which are gone when Init
    // returns.
    mRequest = *info;
    mControllerType = info->contollerType;
    mDoubleWay = info->doubleWay;
    mTotalTime = 0.0f;
    // The same number serves as the clock, as the bonus for each distance target and as the
    // divisor of getRemainTimeRatio.
    mGameTime = mGameTimeAdd = mGameTimeLimit = static_cast<float>(info->timeLimit);
    mGameTargetDistance = info->distanceLimit;
    mBonusRatio = info->bonusRatio;
    mCarType = info->carType;

    CameraManager::GetInstance().SetController(CameraController::CT_TPS);
    mEntityManager = std::make_unique<EntityManager>();
    // These names refer to class-wide TrafficPool values that outlive a level, so each run has to
    // start them afresh before addNextAI counts up.
    activeCount = 0;
    oppositeCount = 0;
    resetTime = 0.0f;
    TrafficPool::doubleWay = mDoubleWay;
    TrafficPool::playerCar = nullptr;
    // A borrowed pointer: mEntityManager owns the vehicles, so it must exist before this line, and
    // Deinit clears the pointer again.
    TrafficPool::vehicles = mEntityManager->mVehicles.get();

    std::shared_ptr<eng::Model> model;
    if (!mCarType.empty()) model = eng::Resources::load<eng::Model>("Entity/" + mCarType);
    TrafficPool::playerCar = addPlayerCar(model.get());

    aiCount = 0;
    // One group is built even for a requested count of 0. A group is eight cars: two of drawn
    // types and one each of types 6 to 11, so a count of 2 gives 3 groups and 24 requests.
    const int groups = Utility::noAI ? 0 : info->aiCount + 1;
    for (int g = 0; g < groups; ++g) {
        int b = 8 * g;
        addNextAI(eng::Random::range(0, 3), b, BaseVehicle::carDeadPos);
        ++aiCount;
        addNextAI(eng::Random::range(3, 6), b + 1, BaseVehicle::carDeadPos);
        ++aiCount;
        for (int t = 6; t <= 11; ++t) {
            addNextAI(t, b + 2 + (t - 6), BaseVehicle::carDeadPos);
            ++aiCount;
        }
    }
    eng::Log::info("aiCount " + std::to_string(aiCount));

    playNextTrack(true);
    GuiManager& gui = GuiManager::GetInstance();
    gui.ApplyShadowSettings();
    gui.LoadState(GuiState::ST_INGAME, nullptr);
    gui.SetScreenAlpha(1.0f);
    gui.SetScreenFade(false, 1.0f);
}

// Places the car at the "startpos" marker, which is removed once its position has been read.
// Without level content or a marker the car starts at the origin. Returns null when no vehicle was
// made or it is not a PlayerCar.
PlayerCar* GameLevel::addPlayerCar(const eng::Model* model) {
    eng::Vec3 start(0.0f);
    if (mLevelContent) {
        if (eng::SceneObject* sp = Utility::FindChild(mLevelContent, "startpos")) {
            start = sp->transform().position();
            eng::SceneObject::destroy(sp);
        }
    }
    BaseVehicle* v = mEntityManager->addVehicle(GameEntity::ET_PLAYER, VehicleController::CT_INPUT,
                                                model, start);
    if (!v) return nullptr;
    if (eng::SceneObject* units = eng::SceneObject::find("Units"))
        v->sceneObject().transform().setParent(&units->transform(), true);
    return dynamic_cast<PlayerCar*>(v);
}

BaseVehicle* GameLevel::addAICar(const eng::Model* model, const eng::Vec3& position) {
    BaseVehicle* v = mEntityManager->addVehicle(GameEntity::ET_AICAR, VehicleController::CT_TESTAI,
                                                model, position);
    if (!v) return nullptr;
    if (eng::SceneObject* units = eng::SceneObject::find("Units"))
        v->sceneObject().transform().setParent(&units->transform(), true);
    return v;
}

BaseVehicle* GameLevel::addNextAI(int type, int index, const eng::Vec3& position) {
    AssetManager& assets = AssetManager::GetInstance();
    std::shared_ptr<eng::Model> model;
    // A type outside the table leaves the model null, and the car is still requested with it.
    if (type >= 0 && type < assets.getTotalAICars())
        model = eng::Resources::load<eng::Model>("Entity/" + assets.getAICar(type));
    BaseVehicle* v = addAICar(model.get(), position);
    // No model at all (the default one missing too): nothing will park itself, so nothing is
    // counted.
    if (!v) return nullptr;
    ++activeCount;
    if (mDoubleWay) {
        // Init starts its groups at multiples of 8, so odd indices send half of each group, four
        // cars, the opposite way.
        bool odd = (index % 2) != 0;
        if (auto* ai = dynamic_cast<AICar*>(v)) ai->setOppositeWay(odd);
        if (odd) ++oppositeCount;
    }
    // A first lane for each car; every spawn draws its lane again.
    if (auto* ai = dynamic_cast<AICar*>(v)) {
        // Reads oppositeWay, so the direction must have been set above. The index wraps over the
        // lanes, 5 of 4 lanes giving lane 1, and the empty check avoids a remainder by zero.
        const std::vector<float>& lanes = AICar::laneArray(mDoubleWay, ai->oppositeWay);
        if (!lanes.empty()) ai->setLineDistance(lanes[static_cast<size_t>(index) % lanes.size()]);
    }
    return v;
}

// Callers must handle null: there is no player car before Init has built one, nor when vehicle 0
// is of another type.
PlayerCar* GameLevel::getPlayerCar() const {
    if (!mEntityManager || !mEntityManager->mVehicles || mEntityManager->getTotalVehicles() == 0)
        return nullptr;
    return dynamic_cast<PlayerCar*>(mEntityManager->getVehicle(0));
}

BaseVehicle* GameLevel::getVehicle(const eng::SceneObject* obj) const {
    return EntityManager::getVehicle(obj);
}

void GameLevel::Update() {
    CameraManager::GetInstance().Update();
    float dt = eng::Time::deltaTime();
    if (resetTime > 0.0f) resetTime -= dt;

    PlayerCar* car = getPlayerCar();
    if (mGameTime > 0.0f) {
        // Tested before this frame's time is taken off, so a target reached in the last moment
        // still extends the run. With 20 s left of a 60 s run the clock goes to 80, which becomes
        // the new limit, so the elapsed ratio starts again from 0. The next target is 500 longer
        // and is measured from zero, as the car's distance is reset.
        if (car && car->distanceTraveled >= mGameTargetDistance) {
            mGameTime += mGameTimeAdd;
            mGameTimeLimit = mGameTime;
            mGameTargetDistance += 500.0f;
            car->resetDistanceTraveled();
        }
        mGameTime -= dt;
        mTotalTime += dt;
        if (mGameTime <= 0.0f) endCurrentGame();
    } else if (mGameTime > extraTime) {
        mGameTime -= dt;
        if (mGameTime <= extraTime) {
            // Five seconds after the time ran out: the results panel opens.
            mGameTime = extraTime;
            if (car) car->closeStreaks();
            if (GuiManager::HasInstance())
                if (auto* hud =
                        dynamic_cast<InGameState*>(GuiManager::GetInstance().GetCurrentState()))
                    hud->setPause(true);
        }
    }

    // Outside the clock phases, so the music keeps changing during and after the wind-down.
    if (mNextSongTime > 0.0f)
        mNextSongTime -= dt;
    else
        playNextTrack(false);
}

void GameLevel::FixedUpdate() { CameraManager::GetInstance().FixedUpdate(); }

void GameLevel::endCurrentGame() {
    // Removes the overshoot of the last frame, so the wind-down has its full five seconds.
    mGameTime = 0.0f;
    if (PlayerCar* car = getPlayerCar()) {
        car->resetDistanceTraveled();
        car->mControllable = false;
    }
}

void GameLevel::playNextTrack(bool first) {
    AudioPort& audio = AudioPort::get();
    audio.setListenerVolume(DataManager::mSoundVolume);
    std::string path;
    std::string current = audio.musicClipName();
    // Draws until the name differs from the current clip; substr(6) cuts off "Music/" to compare
    // bare names such as "music3". The first track takes any draw, and the cap on tries guarantees
    // that the loop ends.
    for (int tries = 0;; ++tries) {
        path = "Music/music" + std::to_string(eng::Random::range(0, 6));
        if (first || path.substr(6) != current || tries > 1000) break;
    }
    auto clip = eng::Resources::load<eng::AudioClip>(path);
    // A missing track is tried again later rather than every frame.
    mNextSongTime = clip ? clip->length() + 1.0f : 30.0f;
    audio.playMusic(path);
}

int GameLevel::moneyFor(float bonusRatio, int score, int penaltyScore) {
    // Subtracts in double, as the difference of two ints could overflow. A ratio of 1.5, a score
    // of 1001 and a penalty of 100 make 1351.5, paid as 1351; a penalty above the score pays 0.
    double m = static_cast<double>(bonusRatio) *
               (static_cast<double>(score) - static_cast<double>(penaltyScore));
    // Saturates: a huge score must not wrap into a negative pay-out.
    m = std::trunc(m);
    return m > 0 ? (m < 2147483647.0 ? static_cast<int>(m) : 2147483647) : 0;
}

int GameLevel::getMoneyEarned() const {
    PlayerCar* car = getPlayerCar();
    if (!car) return 0;
    return moneyFor(mBonusRatio, car->getScore(), car->getPenaltyScore());
}

// Call it once per run: the full earnings are added again on each call.
void GameLevel::saveScores() {
    DataManager::addMoney(getMoneyEarned());
    DataManager::GetInstance().StoreData();
}

void GameLevel::Deinit() {
    // Must come first, because the score is read from the player car, which the entity manager
    // holds.
    saveScores();
    TrafficPool::playerCar = nullptr;
    TrafficPool::vehicles = nullptr;
    if (mEntityManager) mEntityManager->deinit();
    // Ends routines still waiting on the root component, such as a poll for an advert that never
    // became ready.
    if (GameManager* gm = GameManager::GetInstance()) gm->stopAllRoutines();
    AudioPort::get().setListenerVolume(0.0f);
    CarSelectState::carIndex = 0;
    RoadSelectState::roadIndex = 0;
    Level::Deinit();
}

}  // namespace game
