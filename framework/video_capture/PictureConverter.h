#pragma once
// Turns a rendered picture (ARGB8888 words) into the video's YUV 4:2:0 frame in one pass: the
// largest centred part of the picture with the video's aspect ratio (CropFor), scaled
// bilinearly to the video's size, in BT.601 limited range as H.264 players expect.
//
// One pass over the picture instead of a general scaler's several: the encoder's worker spends
// a large share of a frame here. The tables for a picture size are made once and kept.
#include <cstdint>
#include <vector>

namespace Wendor::VideoCapture {

class PictureConverter {
public:
    struct Rect {
        int x = 0, y = 0, width = 0, height = 0;
    };
    // The part of a width x height picture that a video of outWidth x outHeight shows (all of
    // it when it is within a pixel of the video's aspect).
    static Rect CropFor(int width, int height, int outWidth, int outHeight);

    // `argb`: the picture's top-left word, `stride` words from one row to the next; its
    // width x height is scaled (without cropping) to outWidth x outHeight. `planes` and
    // `linesizes` are Y, U, V as in an FFmpeg frame. False, with nothing written, for an empty
    // picture or an odd video size (4:2:0 needs even ones).
    bool Convert(const uint32_t* argb, int stride, int width, int height, int outWidth,
                 int outHeight, uint8_t* const planes[3], const int linesizes[3]);

private:
    void Prepare(int width, int height, int outWidth, int outHeight);

    int inW = 0, inH = 0, outW = 0, outH = 0;
    // Bilinear taps across and down: the first source column or row, and the two weights.
    std::vector<int> columnIndex, rowIndex;
    std::vector<uint32_t> columnWeights, rowWeights;
    std::vector<int16_t> blended;    // the source rows of one output row blended down
    std::vector<uint16_t> pairs[2];  // per output pixel pair of the last two rows: channel sums
};

}  // namespace Wendor::VideoCapture
