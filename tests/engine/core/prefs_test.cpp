// The preferences store: typed round trip, atomic saves, damaged files.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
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
void spit(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// Files may not grow past `bytes` while it lives: writes fail as on a full disk
// (EFBIG instead of the signal), whoever runs the tests, root included.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        mOldSignal = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &mOld);
        rlimit l = mOld;
        l.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &l);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &mOld);
        std::signal(SIGXFSZ, mOldSignal);
    }

  private:
    rlimit mOld{};
    void (*mOldSignal)(int) = nullptr;
};

int countStartingWith(const fs::path& dir, const std::string& prefix) {
    int n = 0;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(prefix, 0) == 0) ++n;
    return n;
}
}  // namespace

class PrefsStore : public CoreTest {
  protected:
    fs::path dir, file;
    void SetUp() override {
        CoreTest::SetUp();
        dir = fs::path(::testing::TempDir()) /
              ("kl_prefs_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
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

    Prefs::setInt("credits", 200);
    Log::clearKept();
    {
        FileSizeLimit full(8);  // the disk is full
        EXPECT_FALSE(Prefs::save());
    }
    EXPECT_EQ(Log::count("[prefs]"), 1);
    // The reason comes from the system, for the log and the player.
    EXPECT_NE(Prefs::lastError().find(std::strerror(EFBIG)), std::string::npos)
        << Prefs::lastError();
    EXPECT_EQ(slurp(file), before);
    EXPECT_EQ(countStartingWith(dir, "prefs.json.tmp"), 0);

    ASSERT_TRUE(Prefs::save());  // still pending, written once possible
    EXPECT_TRUE(Prefs::lastError().empty());
    reopen();
    EXPECT_EQ(Prefs::getInt("credits"), 200);
}

TEST_F(PrefsStore, FailedRenameLeavesNoTemporaryFile) {
    fs::create_directory(file);  // a folder where the store should be
    Prefs::open(file.string());
    Prefs::setInt("a", 1);
    EXPECT_FALSE(Prefs::save());
    EXPECT_EQ(countStartingWith(dir, "prefs.json.tmp"), 0);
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
    const char* cases[] = {"[]", "{\"ints\": {\"a\": \"text\"}}", "{\"floats\": []}",
                           "{\"strings\": {\"s\": 1}}", ""};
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

TEST_F(PrefsStore, OneBadEntryIsDroppedAndEveryGoodOneKept) {
    // Each bad value as a second copy of the game or a hand edit leaves it.
    const char* text =
        R"({"floats": {"volume_music": 1e39, "volume_sound": "NaN", "sensivity": 0.25, "gone": null},
                           "ints": {"shadows": 1.5, "big": 4294967296, "user_controller": 2, "low": -2147483648},
                           "strings": {"player_scores": "MQAwADAALwAxAC8AMQA=", "n": 5}})";
    spit(file, text);
    Log::clearKept();
    EXPECT_FALSE(Prefs::open(file.string()));
    EXPECT_EQ(Prefs::getFloat("sensivity"), 0.25f);
    EXPECT_EQ(Prefs::getInt("user_controller"), 2);
    EXPECT_EQ(Prefs::findInt("low"), std::optional<int>(-2147483647 - 1));
    EXPECT_EQ(Prefs::getString("player_scores"), "MQAwADAALwAxAC8AMQA=");
    for (const char* bad : {"volume_music", "volume_sound", "gone", "shadows", "big", "n"}) {
        EXPECT_FALSE(Prefs::hasKey(bad)) << bad;
        EXPECT_EQ(Log::count(std::string("\"") + bad + "\""), 1) << bad;
    }
    EXPECT_EQ(slurp(file.string() + ".damaged"), text);
    Prefs::setInt("shadows", 1);
    ASSERT_TRUE(Prefs::save());
    reopen();
    EXPECT_EQ(Prefs::getString("player_scores"), "MQAwADAALwAxAC8AMQA=");
    EXPECT_EQ(Prefs::getInt("shadows"), 1);
}

TEST_F(PrefsStore, EveryDamageKeepsItsOwnNumberedCopy) {
    const std::string first = "{\"ints\": {\"credits\": 1", second = "{\"ints\": {\"credits\": 2";
    spit(file, first);
    EXPECT_FALSE(Prefs::open(file.string()));
    spit(file, second);
    reopen();
    EXPECT_EQ(slurp(file.string() + ".damaged"), first);
    EXPECT_EQ(slurp(file.string() + ".damaged.1"), second);
    // The same damage on the next launch is already kept: no third copy.
    reopen();
    EXPECT_FALSE(fs::exists(file.string() + ".damaged.2"));
}

TEST_F(PrefsStore, AFileThatCannotBeReadIsNeverOverwritten) {
    // A folder in place of the file reads with an error for root as well; a
    // file without read permission does so for everyone else.
    std::vector<std::string> kinds = {"folder"};
    if (::geteuid() != 0) kinds.push_back("no permission");
    for (const std::string& kind : kinds) {
        SCOPED_TRACE(kind);
        fs::remove_all(file);
        if (kind == "folder") {
            fs::create_directory(file);
        } else {
            spit(file, "{\"ints\": {\"credits\": 5000}}");
            fs::permissions(file, fs::perms::none);
        }
        Prefs::reset();
        Log::clearKept();
        EXPECT_FALSE(Prefs::open(file.string()));
        EXPECT_EQ(Log::count("cannot read"), 1);
        EXPECT_FALSE(Prefs::savingBlocked().empty());
        Prefs::setInt("credits", 100);
        EXPECT_FALSE(Prefs::save());
        EXPECT_FALSE(Prefs::lastError().empty());
        if (kind != "folder") {
            fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
            EXPECT_EQ(slurp(file), "{\"ints\": {\"credits\": 5000}}");
        } else {
            EXPECT_TRUE(fs::is_directory(file));
        }
    }
}

TEST_F(PrefsStore, ADamagedFileThatCannotBeBackedUpIsNeverOverwritten) {
    const std::string damaged =
        "{\"ints\": {\"credits\": 5000, \"x\": \"broken beyond the size limit\"";
    spit(file, damaged);
    {
        FileSizeLimit full(16);  // the copy cannot be written
        EXPECT_FALSE(Prefs::open(file.string()));
    }
    EXPECT_FALSE(Prefs::savingBlocked().empty());
    Prefs::setInt("credits", 1);
    EXPECT_FALSE(Prefs::save());
    EXPECT_EQ(slurp(file), damaged);
}

TEST_F(PrefsStore, ASecondRunningCopyOnTheSameStoreDoesNotSave) {
    spit(file, "{\"ints\": {\"credits\": 700}}");
    // The other copy holds the lock (a lock of this process's own counts the same).
    int other = ::open((file.string() + ".lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    Log::clearKept();
    EXPECT_TRUE(Prefs::open(file.string()));
    EXPECT_EQ(Log::count("another running copy"), 1);
    EXPECT_EQ(Prefs::getInt("credits"), 700);  // it still reads
    Prefs::setInt("credits", 1);
    EXPECT_FALSE(Prefs::save());
    EXPECT_EQ(slurp(file), "{\"ints\": {\"credits\": 700}}");
    ::close(other);

    // Once the other copy has gone, the next start owns the store.
    reopen();
    Prefs::setInt("credits", 900);
    EXPECT_TRUE(Prefs::save());
    // While this one runs, a second one is the one that waits.
    int second = ::open((file.string() + ".lock").c_str(), O_RDWR);
    EXPECT_NE(::flock(second, LOCK_EX | LOCK_NB), 0);
    ::close(second);
}

TEST_F(PrefsStore, SavesUseATemporaryNameOfTheirOwn) {
    // What an older build or a crashed writer left under the old fixed name
    // (here one that cannot even be opened) does not stop a save.
    fs::create_directory(file.string() + ".tmp");
    Prefs::open(file.string());
    Prefs::setInt("a", 1);
    ASSERT_TRUE(Prefs::save());
    Prefs::setInt("a", 2);
    ASSERT_TRUE(Prefs::save());
    EXPECT_EQ(countStartingWith(dir, "prefs.json.tmp"), 1);  // only the stale folder
    reopen();
    EXPECT_EQ(Prefs::getInt("a"), 2);
}
