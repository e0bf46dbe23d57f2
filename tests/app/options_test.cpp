// The command line: what parses, and the message for what does not.
#include "app/options.h"

#include <gtest/gtest.h>

using app::parseOptions;

TEST(Options, DefaultsAndAFullValidLine) {
    std::string err;
    auto d = parseOptions({}, err);
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->headless);
    EXPECT_FLOAT_EQ(d->dt, 1.0f / 60.0f);
    EXPECT_EQ(d->frames, -1);
    EXPECT_FALSE(d->seed);
    EXPECT_FALSE(d->dev);

    // One line mixes options taking no value, one value and two values, so taking too many or too
    // few words for one of them would misread the next.
    auto o = parseOptions(
        {"--headless", "--dt", "0.02", "--frames", "10", "--seconds", "2.5", "--seed", "42",
         "--prefs", "p.json", "--log", "-", "--windowed", "800", "600", "--fullscreen", "--dev"},
        err);
    ASSERT_TRUE(o) << err;
    EXPECT_TRUE(o->headless);
    EXPECT_FLOAT_EQ(o->dt, 0.02f);
    EXPECT_EQ(o->frames, 10);
    EXPECT_DOUBLE_EQ(o->seconds, 2.5);
    EXPECT_EQ(o->seed, 42u);
    EXPECT_EQ(o->prefsFile, "p.json");
    // A lone dash has to pass as a value although it starts like an option; the ValueIsAnOption
    // row below refuses --headless in the same place.
    EXPECT_EQ(o->logFile, "-");
    EXPECT_EQ(o->width, 800);
    EXPECT_EQ(o->height, 600);
    EXPECT_TRUE(o->fullscreen);
    EXPECT_TRUE(o->dev);
}

// Each row is one refused command line. The message is matched as a fragment, so a row such as
// --dt with nan pins only that the option is named, while others pin the wording.
struct BadLine {
    const char* name;
    std::vector<std::string> args;
    const char* message;  // part of the error text
};
// Short test names in CTest.
void PrintTo(const BadLine& c, std::ostream* os) { *os << c.name; }

class OptionErrors : public ::testing::TestWithParam<BadLine> {};

TEST_P(OptionErrors, AreRefusedWithAClearMessage) {
    std::string err;
    EXPECT_FALSE(parseOptions(GetParam().args, err));
    EXPECT_NE(err.find(GetParam().message), std::string::npos) << err;
}

// Among the rows, 4294967296 is 2^32, one more than an unsigned 32-bit number can hold; 1e400 is
// beyond the range of a double; 10x starts as a valid number but has a rest. The lambda supplies
// the test name suffix, which gtest requires to be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Lines, OptionErrors,
    ::testing::Values(
        BadLine{"Unknown", {"--no-such-option"}, "unknown option '--no-such-option'"},
        BadLine{"StrayWord", {"--headless", "extra"}, "unknown option 'extra'"},
        BadLine{"DtMissing", {"--dt"}, "--dt needs 1 value"},
        BadLine{"WindowedOneValue", {"--windowed", "800"}, "--windowed needs 2 values"},
        BadLine{"PrefsMissing", {"--prefs"}, "--prefs needs 1 value"},
        BadLine{"ValueIsAnOption", {"--log", "--headless"}, "--log needs 1 value"},
        BadLine{"FramesNotANumber", {"--frames", "ten"}, "--frames needs a whole number"},
        BadLine{"FramesTrailing", {"--frames", "10x"}, "--frames needs a whole number"},
        BadLine{"FramesNegative", {"--frames", "-3"}, "--frames"},
        BadLine{"SecondsNotANumber", {"--seconds", "soon"}, "--seconds"},
        BadLine{"SeedNegative", {"--seed", "-1"}, "--seed"},
        BadLine{"SeedTooLarge", {"--seed", "4294967296"}, "--seed"},
        BadLine{"DtZero", {"--dt", "0"}, "--dt needs a frame time"},
        BadLine{"DtNegative", {"--dt", "-0.1"}, "--dt"},
        BadLine{"DtNotFinite", {"--dt", "nan"}, "--dt"},
        BadLine{"DtHuge", {"--dt", "1e400"}, "--dt"},
        BadLine{"WindowedTooSmall", {"--windowed", "100", "50"}, "at least 160 120"},
        BadLine{"WindowedNotNumbers", {"--windowed", "wide", "tall"}, "--windowed"}),
    [](const auto& info) { return std::string(info.param.name); });

// The options are listed by hand, so a new option is checked here only after its name is added to
// this list.
TEST(Options, UsageListsEveryOption) {
    for (const char* opt : {"--headless", "--dt", "--frames", "--seconds", "--seed", "--prefs",
                            "--log", "--windowed", "--fullscreen", "--dev"})
        EXPECT_NE(app::usage().find(opt), std::string::npos) << opt;
}
