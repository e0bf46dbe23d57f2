/*
 * Checks how money, unlocked cars and roads, and options are saved, read back and repaired when
 * the store is damaged. Progress travels as one "money/cars/roads" record, the last two being bit
 * masks, encoded as base64 of UTF-16LE under player_scores; options sit beside it as plain floats
 * and ints. Values live in static members of DataManager, so a test that imitates a new launch
 * destroys the instance, resets and reopens Prefs, and only then calls RestoreData. The last tests
 * match the asset catalogue against the price and rating tables.
 */
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "game/core/encryption_helper.h"
#include "game_test_support.h"

namespace game::test {
namespace {

using DM = DataManager;

// With exceptions turned off, a missing or malformed file gives a discarded value instead of
// throwing, so callers can test for it.
nlohmann::json readFile(const std::string& path) {
    std::ifstream in(path);
    return nlohmann::json::parse(in, nullptr, false);
}

class DataManagerTest : public GameFixture {};

TEST(EncryptionHelperTest, Base64MatchesStandardVectors) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}};
    for (auto [plain, enc] : cases) {
        EXPECT_EQ(EncryptionHelper::base64Encode(plain), enc);
        EXPECT_EQ(EncryptionHelper::base64Decode(enc), std::string(plain));
    }
    // In order: a length that is not a multiple of four, data after padding, too much padding, a
    // character outside the alphabet, and padding at the front. Each must give an empty optional,
    // not partial text.
    for (const char* bad : {"Zg=", "Zg=a", "Z===", "Zm9v!A==", "=Zm9"})
        EXPECT_FALSE(EncryptionHelper::base64Decode(bad)) << bad;
}

TEST(EncryptionHelperTest, RecordIsBase64OfUtf16LittleEndian) {
    // Each ASCII character becomes two bytes, low byte first, so '1' is 31 00. Seven characters
    // make 14 bytes, hence 20 base64 characters with one '='.
    EXPECT_EQ(EncryptionHelper::Encrypt("100/1/1"), "MQAwADAALwAxAC8AMQA=");
    EXPECT_EQ(EncryptionHelper::Decrypt("MQAyADMANAA1AC8AMQAxAC8ANQA="), std::string("12345/11/5"));
    // Characters beyond one byte and beyond the basic plane survive the round trip.
    std::string text = "1\xC3\xA9/\xE2\x82\xAC/\xF0\x9D\x84\x9E";
    EXPECT_EQ(EncryptionHelper::utf8ToUtf16le(text).size(),
              2u * 7u);  // the last one is a surrogate pair
    EXPECT_EQ(EncryptionHelper::Decrypt(EncryptionHelper::Encrypt(text)), text);
    // An odd byte count or an unpaired surrogate is not UTF-16 text.
    EXPECT_FALSE(EncryptionHelper::Decrypt("MQAw"));
    // These bytes are 0xD800, a high surrogate with nothing after it. The explicit length of 2 is
    // needed because the text begins with a zero byte.
    EXPECT_FALSE(
        EncryptionHelper::Decrypt(EncryptionHelper::base64Encode(std::string("\x00\xD8", 2))));
}

TEST_F(DataManagerTest, FirstLaunchWritesDefaultOptionsButNoProgress) {
    EXPECT_TRUE(DM::isFirstPlay());
    DM& dm = DM::GetInstance();
    dm.RestoreData();
    EXPECT_EQ(DM::mMoney, 100);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(dm.isVehicleAvailable(i), i == 0) << i;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(dm.isRoadAvailable(i), i == 0) << i;
    // RestoreData also applies the sound volume to the listener, not just to its own field.
    EXPECT_FLOAT_EQ(audio.listenerVolume, 0.75f);

    auto doc = readFile(prefsFile);
    ASSERT_TRUE(doc.is_object());
    EXPECT_FLOAT_EQ(doc["floats"]["volume_music"].get<float>(), 0.5f);
    EXPECT_FLOAT_EQ(doc["floats"]["volume_sound"].get<float>(), 0.75f);
    EXPECT_FLOAT_EQ(doc["floats"]["sensivity"].get<float>(), 0.5f);
    EXPECT_EQ(doc["ints"]["user_controller"], 0);
    EXPECT_EQ(doc["ints"]["reversed_controller"], 0);
    EXPECT_EQ(doc["ints"]["shadows"], 1);
    EXPECT_FALSE(doc["strings"].contains("player_scores"));
    // The options file exists by now, but this still counts as a first play because no progress
    // record has been stored.
    EXPECT_TRUE(DM::isFirstPlay());
    EXPECT_EQ(eng::Log::count("[data]"), 0);
}

TEST_F(DataManagerTest, StoredRecordDecodesToMoneyCarsRoadsAndRestores) {
    DM& dm = DM::GetInstance();
    dm.RestoreData();
    DM::mMoney = 12345;
    // Bit i stands for item i. Cars 0, 1 and 3 give 1 + 2 + 8 = 11, and roads 0 and 2 give 1 + 4 =
    // 5.
    dm.setVehicleState(1, true);
    dm.setVehicleState(3, true);
    dm.setRoadState(2, true);
    DM::mShadows = 2;
    DM::mSensivity = 0.25f;
    dm.StoreData();

    auto doc = readFile(prefsFile);
    EXPECT_EQ(doc["ints"]["version"], 100);
    EXPECT_EQ(doc["ints"]["shadows"], 2);
    std::string stored = doc["strings"]["player_scores"];
    EXPECT_EQ(stored, "MQAyADMANAA1AC8AMQAxAC8ANQA=");
    EXPECT_EQ(EncryptionHelper::Decrypt(stored), std::string("12345/11/5"));

    // Next launch: a fresh store and process state read the file back.
    DM::DestroyInstance();
    // Empties the store in memory, so the values checked below can only come from the file.
    eng::Prefs::reset();
    ASSERT_TRUE(eng::Prefs::open(prefsFile));
    EXPECT_FALSE(DM::isFirstPlay());
    DM::GetInstance().RestoreData();
    EXPECT_EQ(DM::mMoney, 12345);
    EXPECT_EQ(DM::mVehicleState, 11);
    EXPECT_EQ(DM::mRoadState, 5);
    EXPECT_EQ(DM::mShadows, 2);
    EXPECT_FLOAT_EQ(DM::mSensivity, 0.25f);
}

TEST_F(DataManagerTest, BadProgressRecordsKeepStartValuesAndStayStored) {
    // `logs` is the number of "[data]" lines expected, and the last three fields are the state
    // after RestoreData.
    struct Case {
        const char* stored;
        int logs;
        int money, cars, roads;
    };
    // A record that cannot be decoded, or has other than three parts, is dropped whole for the
    // start values 100/1/1 with one log line. With three parts, each part is judged by itself, so
    // a good one survives beside a bad one.
    const Case cases[] = {
        {"not base64 at all!", 1, 100, 1, 1},
        {"MQAw", 1, 100, 1, 1},                  // odd byte count
        {"MQAwADAALwAxAA==", 1, 100, 1, 1},      // "100/1"
        {"MQAvADIALwAzAC8ANAA=", 1, 100, 1, 1},  // "1/2/3/4"
        // "abc/ 7 /x": an unparsable part is 0 and says so; the first road stays free
        {"YQBiAGMALwAgADcAIAAvAHgA", 3, 0, 7, 1},
        // "abc/x/1": the first car is never locked by a damaged record
        {"YQBiAGMALwB4AC8AMQA=", 3, 0, 1, 1},
        // "99999999999/3/1": beyond an int saturates instead of becoming 0
        {"OQA5ADkAOQA5ADkAOQA5ADkAOQA5AC8AMwAvADEA", 1, 2147483647, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        DM::DestroyInstance();
        // Clears the lines of the previous case, since the count below is per case.
        eng::Log::clearKept();
        eng::Prefs::deleteAll();
        eng::Prefs::setString("player_scores", c.stored);
        DM::GetInstance().RestoreData();
        EXPECT_EQ(DM::mMoney, c.money);
        EXPECT_EQ(DM::mVehicleState, c.cars);
        EXPECT_EQ(DM::mRoadState, c.roads);
        EXPECT_EQ(eng::Log::count("[data]"), c.logs)
            << ::testing::PrintToString(eng::Log::lastLines());
        // Reading must leave even an unreadable record in the store, so that it is not lost merely
        // by starting the game.
        EXPECT_EQ(eng::Prefs::getString("player_scores"), c.stored);
    }
}

// A store file as the game writes it, with `extra` spliced into its sections.
std::string storeText(const std::string& floats, const std::string& ints,
                      const std::string& record) {
    // The sections are pasted in as raw JSON text, which lets a case hold values that a JSON
    // writer would not produce. The record is passed in plain form and encoded here.
    return "{\"floats\": {" + floats + "}, \"ints\": {" + ints +
           "}, \"strings\": {\"player_scores\": \"" + EncryptionHelper::Encrypt(record) + "\"}}";
}

TEST_F(DataManagerTest, ABadOptionCostsOnlyThatOptionAndNeverTheProgress) {
    // Each of these once threw the whole file away (or saved it unreadable).
    const std::pair<const char*, const char*> cases[] = {
        {"\"volume_music\": 1e39", ""},  // read as infinity, saved as null
        {"\"volume_music\": \"NaN\"", ""}, {"\"volume_sound\": null", ""},
        {"", "\"shadows\": 1.5"},          {"", "\"user_controller\": 99999999999"},
    };
    for (auto [floats, ints] : cases) {
        SCOPED_TRACE(std::string(floats) + ints);
        eng::Prefs::reset();
        // Also removes the ".damaged" copy of the previous case, which would otherwise satisfy the
        // exists check below.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the store is opened.
        std::ofstream(prefsFile) << storeText(floats, ints, "4321/5/3");
        // Two launches: the first repairs and saves, the second must read the same progress.
        for (int launch = 0; launch < 2; ++launch) {
            DM::DestroyInstance();
            eng::Prefs::reset();
            eng::Prefs::open(prefsFile);
            DM::GetInstance().RestoreData();
            EXPECT_EQ(DM::progressRecord(), "4321/5/3") << launch;
            // A damaged option falls back to its default: 0.5 for the music volume and 1 for
            // shadows.
            EXPECT_FLOAT_EQ(DM::mMusicVolume, 0.5f);
            EXPECT_EQ(DM::mShadows, 1);
            DM::GetInstance().StoreData();
        }
        EXPECT_TRUE(std::filesystem::exists(prefsFile + ".damaged"));
        // The saved file must parse again; a value such as infinity must not have spoiled it.
        EXPECT_FALSE(readFile(prefsFile).is_discarded());
    }
}

TEST_F(DataManagerTest, AnUnreadableRecordIsBackedUpBeforeTheNextRaceReplacesIt) {
    const std::string original = "{\"strings\": {\"player_scores\": \"!!broken!!\"}}";
    std::ofstream(prefsFile) << original;
    eng::Prefs::reset();
    eng::Prefs::open(prefsFile);
    DM::GetInstance().RestoreData();
    EXPECT_EQ(DM::progressRecord(), "100/1/1");
    // Start-up leaves the stored text alone ...
    EXPECT_EQ(readFile(prefsFile)["strings"]["player_scores"], "!!broken!!");
    // ... and a race's store replaces it only with a copy of the old file kept.
    DM::addMoney(50);
    DM::GetInstance().StoreData();
    EXPECT_EQ(EncryptionHelper::Decrypt(
                  readFile(prefsFile)["strings"]["player_scores"].get<std::string>()),
              std::string("150/1/1"));
    std::ifstream in(prefsFile + ".damaged");
    std::stringstream kept;
    kept << in.rdbuf();
    EXPECT_EQ(kept.str(), original);
}

TEST_F(DataManagerTest, TheLowestIntegerIsAValueLikeAnyOther) {
    // Written as a subtraction because 2147483648 does not fit in an int. The value must be read
    // as stored, not taken for a sign that the key is missing or of the wrong type.
    eng::Prefs::setInt("reversed_controller", -2147483647 - 1);
    DM::GetInstance().RestoreData();
    EXPECT_EQ(DM::mReversedCtrl, -2147483647 - 1);
    EXPECT_EQ(eng::Log::count("not an integer"), 0);
}

TEST_F(DataManagerTest, CreditsSaturateInsteadOfWrapping) {
    // Starting at 2147482647, adding 2000 would pass the int maximum and stops there. The amount
    // is a long long: cut to 32 bits, 5000000000 would arrive as 705032704 and hide its real size.
    const std::pair<long long, int> cases[] = {
        {2000, 2147483647}, {-1, 2147482646}, {5000000000LL, 2147483647}};
    for (auto [add, want] : cases) {
        DM::mMoney = 2147483647 - 1000;
        DM::addMoney(add);
        EXPECT_EQ(DM::mMoney, want) << add;
    }
    DM::mMoney = -2147483647;
    // Only one step is left above the minimum, so subtracting 5 must stop at the minimum instead
    // of wrapping to a large credit.
    DM::addMoney(-5);
    EXPECT_EQ(DM::mMoney, -2147483647 - 1);
}

TEST_F(DataManagerTest, OutOfRangeOptionsAreLoggedOnce) {
    eng::Prefs::setFloat("volume_music", 3.0f);
    eng::Prefs::setFloat("sensivity", 1.7f);
    eng::Prefs::setInt("user_controller", 9);
    // Text under an integer key counts as unusable, so the default 1 is taken, while the number 9
    // above is clamped to 2.
    eng::Prefs::setString("shadows", "high");
    DM::GetInstance().RestoreData();
    EXPECT_FLOAT_EQ(DM::mMusicVolume, 1.0f);
    EXPECT_EQ(DM::mController, 2);
    EXPECT_EQ(DM::mShadows, 1);
    // The sensitivity stays as stored; the steering factor clamps to its end values.
    EXPECT_FLOAT_EQ(DM::mSensivity, 1.7f);
    EXPECT_FLOAT_EQ(DM::getSensivity(false), 2.0f);
    EXPECT_FLOAT_EQ(DM::getSensivity(true), 0.25f);
    // One line for each of the four options; the two getSensivity calls clamp without logging
    // again.
    EXPECT_EQ(eng::Log::count("[data]"), 4);
}

TEST_F(DataManagerTest, SensitivityFactorTable) {
    // Columns are the setting, the normal factor and the reversed one. The factor is 0.25 + 1.5 *
    // s up to 0.5 and 1 + 2 * (s - 0.5) above it, so 0.25 gives 0.625 and 0.75 gives 1.5. The
    // reversed factor is the normal one taken at 1 - s.
    const float rows[][3] = {
        {0, 0.25f, 2}, {0.25f, 0.625f, 1.5f}, {0.5f, 1, 1}, {0.75f, 1.5f, 0.625f}, {1, 2, 0.25f}};
    DM::GetInstance();
    for (auto& r : rows) {
        DM::mSensivity = r[0];
        EXPECT_FLOAT_EQ(DM::getSensivity(false), r[1]) << r[0];
        EXPECT_FLOAT_EQ(DM::getSensivity(true), r[2]) << r[0];
    }
}

TEST_F(DataManagerTest, UnlockBitsWrapAt32) {
    DM& dm = DM::GetInstance();
    // 33 wraps to bit 1, which joins bit 0 for the first car: 1 + 2 = 3.
    dm.setVehicleState(33, true);
    EXPECT_TRUE(dm.isVehicleAvailable(1));
    EXPECT_EQ(DM::mVehicleState, 3);
    // The setter does lock the first car; it is the reading of a stored record that keeps it free.
    dm.setVehicleState(0, false);
    EXPECT_FALSE(dm.isVehicleAvailable(0));
    dm.setRoadState(31, true);
    // 63 wraps to 31, the highest bit of the mask.
    EXPECT_TRUE(dm.isRoadAvailable(63));
    EXPECT_TRUE(DM::isFirstPlay());  // nothing stored until StoreData
}

TEST_F(DataManagerTest, ResetGameKeepsOptionsAndStores) {
    DM& dm = DM::GetInstance();
    DM::mMoney = 999;
    // Eleven set bits, one for each car.
    DM::mVehicleState = 0x7FF;
    DM::mController = 2;
    dm.resetGame();
    EXPECT_EQ(DM::mMoney, 100);
    EXPECT_EQ(DM::mVehicleState, 1);
    EXPECT_EQ(DM::mController, 2);
    // resetGame saves by itself; no StoreData call comes before this read.
    EXPECT_EQ(EncryptionHelper::Decrypt(
                  readFile(prefsFile)["strings"]["player_scores"].get<std::string>()),
              std::string("100/1/1"));
    dm.ResetOptionData();
    EXPECT_EQ(DM::mController, 0);
    EXPECT_EQ(DM::mMoney, 100);
}

TEST_F(DataManagerTest, FailedSaveIsLoggedWithItsReasonAndKeepsProgressInMemory) {
    std::ofstream(dir / "blocker") << "a file where a folder should be";
    eng::Prefs::reset();
    // The path goes through a regular file, so its folder cannot be created and the save has to
    // fail.
    eng::Prefs::open((dir / "blocker" / "prefs.json").string());
    DM::GetInstance();
    DM::mMoney = 4321;
    DM::GetInstance().StoreData();
    EXPECT_EQ(eng::Log::count("[data] could not save"), 1);
    // Comparing with strerror keeps the check independent of how the platform words the error.
    EXPECT_EQ(eng::Log::count(std::strerror(ENOTDIR)), 1);  // the system's reason
    EXPECT_EQ(DM::mMoney, 4321);
    // The store in memory has taken the new record even though writing it to disk failed.
    EXPECT_EQ(EncryptionHelper::Decrypt(eng::Prefs::getString("player_scores")),
              std::string("4321/1/1"));
}

TEST_F(DataManagerTest, EveryCatalogueNameHasItsPriceAndRatings) {
    AssetManager& am = AssetManager::GetInstance();
    am.Init();
    DM& dm = DM::GetInstance();
    // Listed in catalogue order: entry i is the price of getUserCar(i), so reordering the cars
    // means reordering this list.
    const int carPrices[] = {0, 1000, 5000, 7500, 10000, 15000, 25000, 35000, 50000, 75000, 150000};
    for (int i = 0; i < am.getTotalUserCars(); ++i) {
        EXPECT_EQ(dm.getPrice(am.getUserCar(i)), carPrices[i]) << am.getUserCar(i);
        EXPECT_TRUE(DM::mStats.count(am.getUserCar(i)));
    }
    const int roadPrices[] = {0, 7500, 25000, 50000, 100000};
    for (int i = 0; i < am.getTotalRoads(); ++i)
        EXPECT_EQ(dm.getPrice(am.getRoad(i)), roadPrices[i]);
    auto s = dm.getStats("1Sport");
    EXPECT_EQ((std::array{s.acceleration, s.topspeed, s.braking, s.handling}),
              (std::array{100, 100, 90, 90}));
    s = dm.getStats("2Pickup");
    EXPECT_EQ((std::array{s.acceleration, s.topspeed, s.braking, s.handling}),
              (std::array{27, 40, 50, 40}));
    // 11 cars and 5 roads, which shows that the table holds no name beyond the catalogue's.
    EXPECT_EQ(DM::mPrices.size(), 16u);
    // No lookup above may have logged a complaint about an unknown name.
    EXPECT_EQ(eng::Log::count("[data]"), 0);
}

TEST_F(DataManagerTest, CatalogueListsAndLogLine) {
    AssetManager& am = AssetManager::GetInstance();
    // Before Init the total is 0, so asking early is allowed.
    EXPECT_EQ(am.getTotalUserCars(), 0);
    am.Init();
    EXPECT_TRUE(eng::Log::contains("User cars:11 AI cars:12"));
    EXPECT_EQ(am.getTotalUserCars(), 11);
    EXPECT_EQ(am.getTotalAICars(), 12);
    EXPECT_EQ(am.getTotalRoads(), 5);
    EXPECT_EQ(am.getUserCar(0), "6A3");
    EXPECT_EQ(am.getUserCar(10), "1Sport");
    EXPECT_EQ(am.getAICar(0), "z1Ambulance");
    EXPECT_EQ(am.getAICar(11), "zCSedan4");
    EXPECT_EQ(am.getRoad(4), "Road4");
    am.Deinit();
    EXPECT_FALSE(am.mUserCarList || am.mAICarList || am.mRoadList);
    // After Deinit has dropped the lists, a total must read 0 instead of touching the missing
    // list.
    EXPECT_EQ(am.getTotalRoads(), 0);
}

}  // namespace
}  // namespace game::test
