// Image preparation before recognition: grey, contrast, deskew.
#pragma once

#include "ocr/types.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace ocr {

inline constexpr std::uint32_t max_image_side = 10000;         // pixels
inline constexpr std::uint64_t max_image_pixels = 60'000'000;  // width × height
inline constexpr float contrast_amount = 22.0f;                // percent
inline constexpr std::uint32_t min_skew_side = 32;             // pixels
inline constexpr std::uint32_t skew_working_side = 1200;       // pixels, longer side
inline constexpr double min_corrected_angle = 0.4;             // degrees
// A skew estimate beyond this is no scan's skew: such a page is neither
// straightened nor its text turned.
inline constexpr double max_straightened_angle = 10.0;  // degrees

// Whether the image is within the size the recogniser accepts.
bool image_size_acceptable(std::uint32_t width, std::uint32_t height);

// Whether the view's pixel buffer really holds width × height pixels.
bool image_buffer_complete(const ImageView& image);

// 8-bit grey with the contrast raised by `contrast_amount`. The view must be
// within the size limits and complete.
GrayImage gray_with_contrast(const ImageView& image);

// The page's skew in degrees, found by projection profiles on a copy of at
// most `skew_working_side` pixels along its longer side and refined to about
// 0.03°; none when the page is too small, nearly blank or nearly black, the
// evidence is weak, or the skew is below `min_corrected_angle`.
std::optional<double> estimate_skew(const GrayImage& image);

// How sharply the dark pixels (value <= threshold) line up in rows once the
// page is turned by `degrees`: the sum of squared row counts.
std::uint64_t projection_score(const GrayImage& image, std::uint8_t threshold, double degrees);

// The page turned by `degrees` about its centre (the inverse of the turn used
// for scoring), same size, bilinear, white outside the source.
GrayImage rotate_gray(const GrayImage& image, double degrees);

// The skew the recogniser would undo on this page (gray_with_contrast, then
// estimate_skew): none when it would leave the page as it is, when the
// estimate is beyond max_straightened_angle, or when the view is over the
// size limits or incomplete.
std::optional<double> page_skew(const ImageView& image);

// The colour of the page's paper: the per-channel median of the pixels on
// the larger side of the Otsu threshold of their grey (text covers less of
// a page than its paper), sampled on a grid. White for a page with no pixels.
std::array<std::uint8_t, 3> paper_colour(const ImageView& image);

// `image` (RGBA, complete) turned by `degrees` about its centre with the turn
// of rotate_gray, the same size, bilinear in each channel; where the turned
// page does not reach, `fill` with alpha 255. A page of pure black and pure
// white stays so (each pixel to the nearer of the two), so that it can
// still be stored as one bit a pixel. Rows tightly packed.
std::vector<std::uint8_t> rotate_rgba(const ImageView& image, double degrees, std::array<std::uint8_t, 3> fill);

// Resized with a triangle (linear) filter whose support widens when shrinking.
GrayImage resize_triangle(const GrayImage& image, std::uint32_t width, std::uint32_t height);

}  // namespace ocr
