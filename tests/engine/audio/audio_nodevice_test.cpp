/*
 * Installs audio with false, where the other audio tests pass true, and expects the null backend
 * plus exactly one log line. A source must still play and keep time there. The machine must have
 * no audio device for this to hold.
 */
#include <gtest/gtest.h>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_module.h"
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"

namespace {
using namespace eng;

TEST(AudioNoDevice, FallsBackToTheNullBackendWithOneLine) {
    Log::setQuiet(true);
    Engine::init();
    audio::install(false);
    EXPECT_TRUE(audio::usingNullBackend());
    EXPECT_EQ(Log::count("[audio] no audio device; sound is off"), 1);
    auto* s = SceneObject::create("snd")->addComponent<AudioSource>();
    s->setClip(AudioClip::create("c", 44100, 1, 44100));
    s->play();
    Engine::runFrame(0.25f);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.25f, 1e-3f);
    Engine::shutdown();
    audio::shutdown();
}

}  // namespace
