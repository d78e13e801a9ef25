/*
 * Checks the clip as a circular store of interleaved floats: what a new one holds, how reads and
 * writes wrap at its end, and which arguments it turns down. Counts are in floats but offsets are
 * in frames, so the two differ once a clip has more than one channel. The read cases fill their
 * clips through SetData at offset 0, so they depend on a plain write working.
 */
#include "engine/audio/AudioClip.h"

#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

using engine::AudioClip;

namespace {

TEST(AudioClip, StartsSilentAndDescribesItself) {
    const AudioClip clip("Microphone", 32000, 1, 16000);
    EXPECT_EQ(clip.name(), "Microphone");
    EXPECT_EQ(clip.samples(), 32000);
    EXPECT_EQ(clip.channels(), 1);
    EXPECT_EQ(clip.frequency(), 16000);
    EXPECT_FLOAT_EQ(clip.length(), 2.0f);
    // Filled with ones, so the zeros compared below can only have come from the clip.
    std::vector<float> all(32000, 1.0f);
    ASSERT_TRUE(clip.GetData(all.data(), 32000, 0));
    EXPECT_EQ(all, std::vector<float>(32000, 0.0f));
}

TEST(AudioClip, CopiesOutWrappingAroundTheEnd) {
    AudioClip mono("m", 5, 1, 8000);
    const std::vector<float> ramp{0, 1, 2, 3, 4};
    ASSERT_TRUE(mono.SetData(ramp.data(), 5, 0));
    AudioClip stereo("s", 3, 2, 8000);
    const std::vector<float> frames{0, 10, 1, 11, 2, 12};
    ASSERT_TRUE(stereo.SetData(frames.data(), 6, 0));

    // Mono offset 7 in a clip of 5 starts at 7 - 5 = 2, and -1 starts at 4. Stereo offset 2 skips
    // two frames, or four floats, and gives 2, 12 before wrapping to 0, 10.
    const struct {
        const AudioClip* clip;
        int count;
        int offset;
        std::vector<float> expected;
    } cases[] = {
        {&mono, 3, 1, {1, 2, 3}},
        {&mono, 4, 3, {3, 4, 0, 1}},                           // across the end
        {&mono, 12, 4, {4, 0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0}},  // more than the clip
        {&mono, 2, 7, {2, 3}},                                 // offset beyond the length
        {&mono, 2, -1, {4, 0}},                                // offset before the start
        {&mono, 0, 2, {}},
        {&stereo, 6, 2, {2, 12, 0, 10, 1, 11}},  // whole frames, interleaved
        {&stereo, 3, 1, {1, 11, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "count " << c.count << " offset " << c.offset);
        // No clip here holds -99, so an element that GetData fails to write shows up.
        std::vector<float> out(static_cast<size_t>(c.count), -99.0f);
        ASSERT_TRUE(c.clip->GetData(out.data(), c.count, c.offset));
        EXPECT_EQ(out, c.expected);
    }
}

TEST(AudioClip, StoresWrappingAroundTheEnd) {
    AudioClip clip("m", 5, 1, 8000);
    const std::vector<float> in{7, 8, 9};
    // Index 4 takes the 7, then the write wraps and puts 8 and 9 at 0 and 1.
    ASSERT_TRUE(clip.SetData(in.data(), 3, 4));
    std::vector<float> out(5);
    clip.GetData(out.data(), 5, 0);
    EXPECT_EQ(out, (std::vector<float>{8, 9, 0, 0, 7}));
    EXPECT_FLOAT_EQ(clip.Sample(-1, 0), 7.0f);
}

TEST(AudioClip, RefusesImpossibleShapesAndCounts) {
    EXPECT_THROW(AudioClip("x", 0, 1, 8000), std::invalid_argument);
    EXPECT_THROW(AudioClip("x", 10, 0, 8000), std::invalid_argument);
    EXPECT_THROW(AudioClip("x", 10, 1, 0), std::invalid_argument);
    AudioClip clip("x", 10, 1, 8000);
    float value = 0;
    EXPECT_FALSE(clip.GetData(&value, -1, 0));
    EXPECT_FALSE(clip.GetData(nullptr, 1, 0));
    EXPECT_FALSE(clip.SetData(nullptr, 1, 0));
}

}  // namespace
