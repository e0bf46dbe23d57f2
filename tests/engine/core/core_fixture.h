/*
 * Restarts the global engine around each test. SetUp shuts down before it initialises, so whatever
 * an earlier test left running is dropped first. TearDown also puts the time scale back to 1,
 * since tests change it and it is shared.
 */
#pragma once
// Fresh engine state for every test: no objects, no routines, time at zero.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/resources.h"
#include "engine/core/time.h"

class CoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::Log::setQuiet(true);
        eng::Log::clearKept();
        eng::Engine::shutdown();
        eng::Resources::clear();
        eng::Resources::setSearchPaths({KERBLINE_FIXTURES});
        eng::Engine::init();
        eng::Prefs::reset();
    }
    void TearDown() override {
        eng::Engine::shutdown();
        eng::Time::setTimeScale(1.0f);
        eng::Resources::clear();
        eng::Prefs::reset();
    }
    static void frames(int n, float dt) {
        for (int i = 0; i < n; ++i) eng::Engine::runFrame(dt);
    }
};
