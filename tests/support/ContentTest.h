#pragma once
// A test that builds content in a temporary content root and steps a fixed-clock world.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "engine/assets/Assets.h"
#include "engine/assets/ContentRoots.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "support/TestSupport.h"

namespace testsupport {

class ContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Assets::Clear();
        engine::ContentRoots::SetRoots({root.path()});
        engine::Time::SetFixedDelta(1.0f / 60.0f);
        engine::Time::Reset();
    }
    void TearDown() override {
        engine::Assets::Clear();
        engine::ContentRoots::SetRoots({});
        engine::Time::SetFixedDelta(0.0f);
    }

    // Writes a file below the content root.
    void Write(const std::string& rel, const std::string& text) {
        const auto p = root.path() / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }

    // Steps frames until pred holds. Bounded: a background load needs microseconds; the short
    // pause only hands the worker the CPU.
    template <class Pred>
    bool StepUntil(Pred pred, int maxFrames = 5000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (pred()) return true;
            world.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return pred();
    }

    TempDir root;
    engine::World world;
};

}  // namespace testsupport
