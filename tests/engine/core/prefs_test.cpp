// The preferences store: typed round trip, atomic saves, damaged files.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core_fixture.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
void spit(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
}  // namespace

class PrefsStore : public CoreTest {
protected:
    fs::path dir, file;
    void SetUp() override {
        CoreTest::SetUp();
        dir = fs::path(::testing::TempDir()) /
              ("kl_prefs_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / "prefs.json";
    }
    void TearDown() override {
        CoreTest::TearDown();
        fs::remove_all(dir);
    }
    void reopen() {
        Prefs::reset();
        Prefs::open(file.string());
    }
};

TEST_F(PrefsStore, ValuesRoundTripThroughTheFile) {
    ASSERT_TRUE(Prefs::open(file.string()));  // no file yet: empty, not damaged
    Prefs::setInt("version", 3);
    Prefs::setInt("negative", -2147483647 - 1);
    Prefs::setFloat("volume_music", 0.1f);
    Prefs::setString("player_scores", "QQBCAA==\n\"quoted\" \xc3\xa9");
    Prefs::setString("empty", "");
    ASSERT_TRUE(Prefs::save());
    reopen();
    EXPECT_EQ(Prefs::getInt("version"), 3);
    EXPECT_EQ(Prefs::getInt("negative"), -2147483647 - 1);
    EXPECT_EQ(Prefs::getFloat("volume_music"), 0.1f);
    EXPECT_EQ(Prefs::getString("player_scores"), "QQBCAA==\n\"quoted\" \xc3\xa9");
    EXPECT_TRUE(Prefs::hasKey("empty"));
    EXPECT_EQ(Prefs::getString("empty", "x"), "");
    // Missing keys and keys of another type give the fallback.
    EXPECT_EQ(Prefs::getInt("nothing", 42), 42);
    EXPECT_EQ(Prefs::getInt("volume_music", -1), -1);
    EXPECT_EQ(Prefs::getFloat("version", 2.5f), 2.5f);

    Prefs::deleteKey("version");
    EXPECT_FALSE(Prefs::hasKey("version"));
    ASSERT_TRUE(Prefs::save());
    reopen();
    EXPECT_FALSE(Prefs::hasKey("version"));
    EXPECT_TRUE(Prefs::hasKey("volume_music"));
}

TEST_F(PrefsStore, SaveIsAtomicAndKeepsTheOldFileWhenWritingFails) {
    Prefs::open(file.string());
    Prefs::setInt("credits", 100);
    ASSERT_TRUE(Prefs::save());
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
    std::string before = slurp(file);

    fs::create_directory(file.string() + ".tmp");  // the temporary file cannot be made
    Prefs::setInt("credits", 200);
    Log::clearKept();
    EXPECT_FALSE(Prefs::save());
    EXPECT_EQ(Log::count("[prefs]"), 1);
    EXPECT_EQ(slurp(file), before);
    fs::remove(file.string() + ".tmp");

    ASSERT_TRUE(Prefs::save());  // still pending, written once possible
    reopen();
    EXPECT_EQ(Prefs::getInt("credits"), 200);
}

TEST_F(PrefsStore, FailedRenameLeavesNoTemporaryFile) {
    fs::create_directory(file);  // a folder where the store should be
    Prefs::open(file.string());
    Prefs::setInt("a", 1);
    EXPECT_FALSE(Prefs::save());
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
}

TEST_F(PrefsStore, DamagedFileIsReportedReadAsEmptyAndKeptUntilAGoodSave) {
    const std::string damaged = "{\"ints\": {\"credits\": 5000";
    spit(file, damaged);
    Log::clearKept();
    EXPECT_FALSE(Prefs::open(file.string()));
    EXPECT_EQ(Log::count("[prefs]"), 1);
    EXPECT_FALSE(Prefs::hasKey("credits"));
    EXPECT_EQ(slurp(file.string() + ".damaged"), damaged);
    EXPECT_TRUE(Prefs::save());  // nothing new to store: the damaged file stays
    EXPECT_EQ(slurp(file), damaged);

    Prefs::setInt("credits", 10);
    ASSERT_TRUE(Prefs::save());
    EXPECT_NE(slurp(file), damaged);
    EXPECT_EQ(slurp(file.string() + ".damaged"), damaged);
    reopen();
    EXPECT_EQ(Prefs::getInt("credits"), 10);
}

TEST_F(PrefsStore, ValuesOfTheWrongShapeCountAsDamage) {
    const char* cases[] = {"[]", "{\"ints\": {\"a\": \"text\"}}", "{\"floats\": []}", "{\"strings\": {\"s\": 1}}",
                           ""};
    for (const char* text : cases) {
        spit(file, text);
        Prefs::reset();
        EXPECT_FALSE(Prefs::open(file.string())) << text;
        EXPECT_EQ(slurp(file), text);
    }
}

TEST_F(PrefsStore, NonFiniteFloatIsRefusedSoTheFileStaysReadable) {
    Prefs::open(file.string());
    Prefs::setFloat("sensivity", 0.5f);
    Prefs::setFloat("sensivity", std::nanf(""));
    Prefs::setFloat("other", INFINITY);
    EXPECT_EQ(Prefs::getFloat("sensivity"), 0.5f);
    EXPECT_FALSE(Prefs::hasKey("other"));
    ASSERT_TRUE(Prefs::save());
    reopen();
    EXPECT_EQ(Prefs::getFloat("sensivity"), 0.5f);
}
