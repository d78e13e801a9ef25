// The picture-to-video conversion: colours in the video's YUV, where the picture lands after
// scaling, the cut to the video's aspect, and sizes that leave no whole vector at a row's end.
#include "framework/video_capture/PictureConverter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using Wendor::VideoCapture::PictureConverter;

namespace {

struct Yuv {
    int w, h;
    std::vector<uint8_t> y, u, v;
    Yuv(int width, int height)
        : w(width),
          h(height),
          y(static_cast<size_t>(width * height)),
          u(static_cast<size_t>(width * height / 4)),
          v(static_cast<size_t>(width * height / 4)) {}
    int Y(int x, int row) const { return y[static_cast<size_t>(row * w + x)]; }
    int U(int x, int row) const { return u[static_cast<size_t>(row * (w / 2) + x)]; }
    int V(int x, int row) const { return v[static_cast<size_t>(row * (w / 2) + x)]; }
};

// Converts `width` x `height` words of `picture` starting at `first`, `stride` words a row.
Yuv Convert(PictureConverter& c, const std::vector<uint32_t>& picture, size_t first, int stride,
            int width, int height, int outW, int outH) {
    Yuv out(outW, outH);
    uint8_t* planes[3] = {out.y.data(), out.u.data(), out.v.data()};
    const int linesizes[3] = {outW, outW / 2, outW / 2};
    EXPECT_TRUE(
        c.Convert(picture.data() + first, stride, width, height, outW, outH, planes, linesizes));
    return out;
}

constexpr uint32_t ARGB(int r, int g, int b) {
    return 0xFF000000u | static_cast<uint32_t>(r << 16) | static_cast<uint32_t>(g << 8) |
           static_cast<uint32_t>(b);
}

TEST(PictureConverter, FlatColoursGetTheirLimitedRangeValues) {
    struct Case {
        const char* name;
        uint32_t argb;
        int y, u, v;
    };
    const Case cases[] = {
        {"white", ARGB(255, 255, 255), 235, 128, 128}, {"black", ARGB(0, 0, 0), 16, 128, 128},
        {"red", ARGB(255, 0, 0), 82, 90, 240},         {"green", ARGB(0, 255, 0), 145, 54, 34},
        {"blue", ARGB(0, 0, 255), 41, 240, 110},       {"grey", ARGB(128, 128, 128), 126, 128, 128},
    };
    // Sizes: the take's, an upscale, and widths that end rows in the middle of a vector step.
    const int sizes[][4] = {{540, 405, 480, 360}, {1, 1, 4, 2}, {3, 2, 34, 26}, {37, 29, 22, 18}};
    PictureConverter c;
    for (const Case& k : cases)
        for (const auto& s : sizes) {
            const std::vector<uint32_t> picture(static_cast<size_t>(s[0] * s[1]), k.argb);
            const Yuv out = Convert(c, picture, 0, s[0], s[0], s[1], s[2], s[3]);
            const std::string where = std::string(k.name) + " " + std::to_string(s[0]) + "x" +
                                      std::to_string(s[1]) + " -> " + std::to_string(s[2]);
            for (int row = 0; row < s[3]; ++row)
                for (int x = 0; x < s[2]; ++x) ASSERT_NEAR(out.Y(x, row), k.y, 1) << where;
            for (int row = 0; row < s[3] / 2; ++row)
                for (int x = 0; x < s[2] / 2; ++x) {
                    ASSERT_NEAR(out.U(x, row), k.u, 1) << where;
                    ASSERT_NEAR(out.V(x, row), k.v, 1) << where;
                }
        }
}

TEST(PictureConverter, ThePictureKeepsItsPlaceAndOrientation) {
    // Top-left quarter white, the rest black; a red bottom-right quarter.
    constexpr int W = 540, H = 405, OW = 480, OH = 360;
    std::vector<uint32_t> picture(static_cast<size_t>(W * H), ARGB(0, 0, 0));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (x < W / 2 && y < H / 2)
                picture[static_cast<size_t>(y * W + x)] = ARGB(255, 255, 255);
            if (x >= W / 2 && y >= H / 2) picture[static_cast<size_t>(y * W + x)] = ARGB(255, 0, 0);
        }
    PictureConverter c;
    const Yuv out = Convert(c, picture, 0, W, W, H, OW, OH);
    EXPECT_EQ(out.Y(10, 10), 235);
    EXPECT_EQ(out.Y(OW - 10, 10), 16);
    EXPECT_EQ(out.Y(10, OH - 10), 16);
    EXPECT_NEAR(out.V(OW / 2 - 5, OH / 2 - 5), 240, 1);  // chroma of the red quarter
    EXPECT_NEAR(out.V(5, 5), 128, 1);
    // The edges fall in the middle, softened over about a pixel, not moved.
    for (int row : {10, 100, 170}) {
        int firstDark = -1;
        for (int x = 0; x < OW && firstDark < 0; ++x)
            if (out.Y(x, row) < 126) firstDark = x;
        EXPECT_NEAR(firstDark, OW / 2, 1) << "row " << row;
    }
    int firstDarkRow = -1;
    for (int row = 0; row < OH && firstDarkRow < 0; ++row)
        if (out.Y(10, row) < 126) firstDarkRow = row;
    EXPECT_NEAR(firstDarkRow, OH / 2, 1);
}

TEST(PictureConverter, ReadsOnlyThePartItIsGiven) {
    // A white part inside a green frame, reached through the stride of the whole picture: no
    // green may bleed in at the part's edges.
    constexpr int W = 60, H = 50, X0 = 7, Y0 = 5, PW = 40, PH = 30;
    std::vector<uint32_t> picture(static_cast<size_t>(W * H), ARGB(0, 255, 0));
    for (int y = Y0; y < Y0 + PH; ++y)
        for (int x = X0; x < X0 + PW; ++x)
            picture[static_cast<size_t>(y * W + x)] = ARGB(255, 255, 255);
    PictureConverter c;
    for (const auto& size : {std::pair{32, 24}, std::pair{80, 60}}) {
        const Yuv out = Convert(c, picture, static_cast<size_t>(Y0 * W + X0), W, PW, PH, size.first,
                                size.second);
        for (int row = 0; row < size.second; ++row)
            for (int x = 0; x < size.first; ++x) ASSERT_EQ(out.Y(x, row), 235) << x << "," << row;
        for (int row = 0; row < size.second / 2; ++row)
            for (int x = 0; x < size.first / 2; ++x) {
                ASSERT_EQ(out.U(x, row), 128);
                ASSERT_EQ(out.V(x, row), 128);
            }
    }
}

TEST(PictureConverter, CropKeepsTheCentredPartWithTheVideosAspect) {
    struct Case {
        int w, h;
        PictureConverter::Rect want;
    };
    const Case cases[] = {
        {540, 960, {0, 277, 540, 405}},  // the portrait window: a band across the middle
        {960, 540, {120, 0, 720, 540}},  // a wide window: the middle
        {480, 360, {0, 0, 480, 360}},    // already the aspect
        {540, 405, {0, 0, 540, 405}},    // what the capture reads back is not cut again
        {541, 405, {0, 0, 541, 405}},    // within a pixel
        {545, 405, {2, 0, 540, 405}},   {100, 1000, {0, 462, 100, 75}}, {1, 1, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        const PictureConverter::Rect r = PictureConverter::CropFor(c.w, c.h, 480, 360);
        EXPECT_EQ(r.x, c.want.x) << c.w << "x" << c.h;
        EXPECT_EQ(r.y, c.want.y) << c.w << "x" << c.h;
        EXPECT_EQ(r.width, c.want.width) << c.w << "x" << c.h;
        EXPECT_EQ(r.height, c.want.height) << c.w << "x" << c.h;
        const PictureConverter::Rect again = PictureConverter::CropFor(r.width, r.height, 480, 360);
        EXPECT_EQ(again.width, r.width) << c.w << "x" << c.h;
        EXPECT_EQ(again.height, r.height) << c.w << "x" << c.h;
    }
}

TEST(PictureConverter, RefusesWhatItCannotWrite) {
    const std::vector<uint32_t> picture(16, ARGB(1, 2, 3));
    std::vector<uint8_t> y(64, 7), u(16, 7), v(16, 7);
    uint8_t* planes[3] = {y.data(), u.data(), v.data()};
    const int linesizes[3] = {8, 4, 4};
    struct Case {
        const char* name;
        int width, height, stride, outW, outH;
    };
    const Case cases[] = {
        {"odd video width", 4, 4, 4, 7, 8}, {"odd video height", 4, 4, 4, 8, 7},
        {"empty picture", 0, 4, 4, 8, 8},   {"stride shorter than a row", 4, 4, 3, 8, 8},
        {"no video", 4, 4, 4, 0, 0},
    };
    PictureConverter c;
    for (const Case& k : cases)
        EXPECT_FALSE(c.Convert(picture.data(), k.stride, k.width, k.height, k.outW, k.outH, planes,
                               linesizes))
            << k.name;
    EXPECT_EQ(y, std::vector<uint8_t>(64, 7));
    EXPECT_EQ(u, std::vector<uint8_t>(16, 7));
}

}  // namespace
