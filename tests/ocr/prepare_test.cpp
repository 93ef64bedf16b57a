// Image preparation: size limits, grey and contrast, skew estimation,
// projection scores and the rotation.
#include "ocr/prepare.h"
#include "ocr/ocr.h"
#include "page_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using ocr::GrayImage;
using ocr::ImageView;
using ocr::PixelFormat;
using ocr_test::text_page;

// Returns a w × h grey image with every pixel set to value.
GrayImage uniform(std::uint32_t w, std::uint32_t h, std::uint8_t value) {
  return {w, h, std::vector<std::uint8_t>(std::size_t{w} * h, value)};
}

TEST(PrepareImage, SizeLimitsAreCheckedBeforeAnyPixel) {
  // The views below have no pixels at all: a refusal proves nothing was read.
  const struct {
    std::uint32_t w, h;
  } refused[] = {{10000, 6001}, {10001, 10}, {10, 10001}, {7746, 7746}, {4294967295u, 4294967295u}};
  // The refusals are: 10000 × 6001, which has 60,010,000 pixels; a side of 10001 in either
  // direction; 7746 × 7746, which has 60,000,516 pixels; and the largest 32-bit sides, whose
  // product does not fit in 32 bits. Together they bound each side at 10000 and the area at
  // 60,000,000 pixels.
  for (const auto& c : refused) {
    const auto result = ocr::prepare_image(ImageView{c.w, c.h, PixelFormat::Rgba8, {}, 0});
    ASSERT_FALSE(result.has_value()) << c.w << "x" << c.h;
    EXPECT_EQ(result.error().kind, ocr::OcrError::Kind::ImageTooLarge) << c.w << "x" << c.h;
  }
  EXPECT_TRUE(ocr::image_size_acceptable(10000, 6000));
  EXPECT_TRUE(ocr::image_size_acceptable(6000, 10000));
  // 7745 × 7746 is 59,992,770 pixels, just under the limit, while 7746 × 7746 exceeds it by 516.
  EXPECT_TRUE(ocr::image_size_acceptable(7745, 7746));
  EXPECT_FALSE(ocr::image_size_acceptable(7746, 7746));
}

TEST(PrepareImage, LargestAcceptedPageIsPrepared) {
  const GrayImage white = uniform(10000, 6000, 255);
  // Exactly 60,000,000 pixels: the bound is inclusive, and the whole page is prepared at full
  // size.
  const auto result = ocr::prepare_image(ocr_test::view(white));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->width, 10000u);
  EXPECT_EQ(result->height, 6000u);
  EXPECT_EQ(result->pixels.size(), 60'000'000u);
}

TEST(PrepareImage, ShortPixelBufferIsRefusedNotRead) {
  // This is one byte short of the 400 that a 10 × 10 RGBA image needs.
  std::vector<std::uint8_t> pixels(4 * 10 * 10 - 1);
  const auto result = ocr::prepare_image(ImageView{10, 10, PixelFormat::Rgba8, pixels, 0});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, ocr::OcrError::Kind::ImageEncoding);
  std::vector<std::uint8_t> padded(48 * 9 + 40);  // 10 RGBA pixels per 48-byte line
  // With a 48-byte stride the last row needs only its 40 pixel bytes, so 9 × 48 + 40 = 472 bytes
  // suffice.
  EXPECT_TRUE(ocr::prepare_image(ImageView{10, 10, PixelFormat::Rgba8, padded, 48}).has_value());
  // A stride of 39 is shorter than the 40 bytes one row needs, so it is refused although the
  // buffer is long enough.
  EXPECT_FALSE(ocr::prepare_image(ImageView{10, 10, PixelFormat::Rgba8, padded, 39}).has_value());
}

TEST(PrepareImage, GreyAndContrast) {
  // One pixel per row: black, white, mid grey, dark grey, light grey, pure red, and
  // a transparent white (alpha is ignored).
  const std::vector<std::uint8_t> rgba = {0,   0,   0,   255, 255, 255, 255, 255, 128, 128, 128, 255, 100, 100,
                                          100, 255, 200, 200, 200, 255, 255, 0,   0,   255, 255, 255, 255, 0};
  const auto result = ocr::prepare_image(ImageView{1, 7, PixelFormat::Rgba8, rgba, 0});
  ASSERT_TRUE(result.has_value());
  // ((v / 255 - 0.5) * 1.22² + 0.5) * 255, limited and cut: 128 -> 128.24,
  // 100 -> 86.57, 200 -> 235.41; red has luma 77 -> 52.34
  const std::vector<std::uint8_t> expected = {0, 255, 128, 86, 235, 52, 255};
  EXPECT_EQ(result->pixels, expected);

  const std::vector<std::uint8_t> rgb = {100, 100, 100, 0, 255, 0};
  // Rgb8 takes three bytes per pixel, with no alpha.
  const auto from_rgb = ocr::prepare_image(ImageView{2, 1, PixelFormat::Rgb8, rgb, 0});
  ASSERT_TRUE(from_rgb.has_value());
  EXPECT_EQ(from_rgb->pixels, (std::vector<std::uint8_t>{86, 159}));  // green: luma 149 -> 159.5
}

TEST(EstimateSkew, DoubtfulPagesAreNeverTurned) {
  // The seed is fixed, so the noise page is the same on every run.
  std::mt19937 random(7);
  GrayImage noise = uniform(800, 1000, 255);
  for (auto& p : noise.pixels) p = (random() % 10 == 0) ? 0 : 255;
  GrayImage half_dark = uniform(800, 1000, 255);
  for (std::uint32_t y = 0; y < 1000; ++y) {
    // Full-width dark bands ten rows high alternate with white ones, so half the rows are dark and
    // every line is level.
    if ((y / 10) % 2 == 0) std::fill_n(&half_dark.pixels[y * 800], 800, 0);
  }
  GrayImage speck = uniform(1000, 1000, 255);  // 999 of 1,000,000 dark: below 1/1000
  // The dark pixels form one row segment: columns 0 to 998 of row 500.
  for (std::uint32_t i = 0; i < 999; ++i) speck.pixels[500 * 1000 + i] = 0;

  const struct {
    const char* name;
    GrayImage image;
  } cases[] = {
      {"white", uniform(1000, 1400, 255)},
      {"black", uniform(1000, 1400, 0)},
      {"too narrow for a measure", text_page(31, 1000, 3.0)},
      {"too low for a measure", text_page(1000, 31, 3.0)},
      {"turned by only 0.2 degrees", text_page(1000, 1400, 0.2)},
      {"no lines, only noise", noise},
      {"half the page dark", half_dark},
      {"too few dark pixels", speck},
  };
  // Each doubtful page must get no estimate and pass through preparation unturned, equal to its
  // plain contrasted grey.
  for (const auto& c : cases) {
    EXPECT_EQ(ocr::estimate_skew(c.image), std::nullopt) << c.name;
    const auto prepared = ocr::prepare_image(ocr_test::view(c.image));
    ASSERT_TRUE(prepared.has_value());
    EXPECT_EQ(prepared->pixels, ocr::gray_with_contrast(ocr_test::view(c.image)).pixels) << c.name;
  }
}

TEST(EstimateSkew, TurnedTextPagesAreStraightenedBack) {
  // Pages above 1200 pixels are measured on a reduced copy.
  const struct {
    std::uint32_t w, h;
    double degrees;
  } cases[] = {{1000, 1400, 2.0}, {1000, 1400, -2.0}, {1000, 1400, 3.5}, {1240, 1754, 2.0}, {1754, 1240, -1.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " turned " << c.degrees);
    const GrayImage page = text_page(c.w, c.h, c.degrees);
    const auto angle = ocr::estimate_skew(page);
    ASSERT_TRUE(angle.has_value());
    // The magnitude must be within 0.1 degree; the sign is checked below against the opposite
    // turn, where value_or(0) counts a missing estimate as not negative.
    EXPECT_NEAR(std::fabs(*angle), std::fabs(c.degrees), 0.1);
    // Opposite turns are measured with opposite signs.
    EXPECT_EQ(*angle > 0, ocr::estimate_skew(text_page(c.w, c.h, -c.degrees)).value_or(0) < 0);

    const auto prepared = ocr::prepare_image(ocr_test::view(page));
    ASSERT_TRUE(prepared.has_value());
    // Once prepared, no measurable skew remains.
    EXPECT_EQ(ocr::estimate_skew(*prepared), std::nullopt);
    const GrayImage level = ocr::gray_with_contrast(ocr_test::view(text_page(c.w, c.h, 0.0)));
    // The prepared page must hold its ink in rows more tightly than the turned page, by half
    // again, and must reach three quarters of the score of a page drawn level and given the same
    // contrast.
    EXPECT_GT(ocr::projection_score(*prepared, 128, 0.0), ocr::projection_score(page, 128, 0.0) * 3 / 2);
    EXPECT_GT(ocr::projection_score(*prepared, 128, 0.0), ocr::projection_score(level, 128, 0.0) * 3 / 4);
  }
}

TEST(EstimateSkew, AnglesBetweenTheCoarseStepsAreFoundWithinATenthOfADegree) {
  // The coarse sweep alone answers these to the nearest 0.5°, up to 0.25° off.
  // The larger page is measured on a reduced copy.
  const struct {
    std::uint32_t w, h;
    std::vector<double> degrees;
  } cases[] = {{1000, 1400, {0.55, 0.7, -0.95, 1.3, 2.2, -2.9, 3.7, -4.85}}, {1240, 1754, {-0.7, 1.8, 4.3}}};
  for (const auto& c : cases) {
    for (const double degrees : c.degrees) {
      const auto angle = ocr::estimate_skew(text_page(c.w, c.h, degrees));
      ASSERT_TRUE(angle.has_value()) << c.w << "x" << c.h << " turned " << degrees;
      // The page is drawn turned one way and measured as the turn that undoes it.
      EXPECT_NEAR(*angle, -degrees, 0.1) << c.w << "x" << c.h;
    }
  }
}

TEST(ProjectionScore, SumsSquaredRowCounts) {
  GrayImage line = uniform(5, 5, 255);
  std::fill_n(&line.pixels[2 * 5], 5, 0);
  // A score sums, over rows, the square of each row's count of dark pixels, so row 2 with five
  // dark pixels gives 25.
  EXPECT_EQ(ocr::projection_score(line, 127, 0.0), 25u);
  // At 45° the five pixels land in rows 1, 1, 2, 3, 3: 4 + 1 + 4.
  EXPECT_EQ(ocr::projection_score(line, 127, 45.0), 9u);
  // With r = cy + sin·(x − cx) + cos·(y − cy) and the centre at (2, 2), the row-2 pixels fall at
  // 0.59, 1.29, 2, 2.71 and 3.41 at 45°; at −45° the same rows come out mirrored, so the score is
  // also 9.
  EXPECT_EQ(ocr::projection_score(line, 127, -45.0), 9u);
  // The threshold is inclusive.
  GrayImage grey = uniform(4, 4, 100);
  // At a threshold of 100, four rows of four dark pixels score 4 × 4² = 64; at 99 no pixel counts.
  EXPECT_EQ(ocr::projection_score(grey, 100, 0.0), 4u * 16);
  EXPECT_EQ(ocr::projection_score(grey, 99, 0.0), 0u);
  // A pixel at r = 0.5 rounds away from zero, into row 1: rows 1 and 2 get one each.
  GrayImage pair = uniform(2, 3, 255);
  pair.pixels[1 * 2 + 0] = pair.pixels[1 * 2 + 1] = 0;
  // At 90°, r = 1 + (x − 0.5), so the two dark pixels fall at 0.5 and 1.5, which gives rows 1 and
  // 2 and a score of 1 + 1.
  EXPECT_EQ(ocr::projection_score(pair, 0, 90.0), 2u);
}

// The rotation as its formula reads, in double precision.
GrayImage reference_rotation(const GrayImage& src, double degrees) {
  const double a = degrees * 0.017453292519943295, s = std::sin(a), c = std::cos(a);
  const double cx = (src.width - 1) * 0.5, cy = (src.height - 1) * 0.5;
  GrayImage out = uniform(src.width, src.height, 255);
  for (std::uint32_t y = 0; y < src.height; ++y) {
    for (std::uint32_t x = 0; x < src.width; ++x) {
      const double dx = x - cx, dy = y - cy;
      // Each output pixel takes the source at its position turned back about the centre; pixels
      // that map outside the source stay white.
      const double sx = cx + dx * c + dy * s, sy = cy + dy * c - dx * s;
      if (sx < 0 || sy < 0 || sx >= src.width || sy >= src.height) continue;
      const std::uint32_t x0 = std::min<std::uint32_t>(static_cast<std::uint32_t>(sx), src.width - 1);
      const std::uint32_t y0 = std::min<std::uint32_t>(static_cast<std::uint32_t>(sy), src.height - 1);
      // Neighbours are clamped at the right and bottom edges, so a position in the last column or
      // row blends the edge pixel with itself.
      const std::uint32_t x1 = std::min(x0 + 1, src.width - 1), y1 = std::min(y0 + 1, src.height - 1);
      const double fx = sx - x0, fy = sy - y0;
      const double top = (1 - fx) * src.at(x0, y0) + fx * src.at(x1, y0);
      const double bottom = (1 - fx) * src.at(x0, y1) + fx * src.at(x1, y1);
      // The blend is rounded to the nearest level and clamped to 0..255.
      out.pixels[y * src.width + x] =
          static_cast<std::uint8_t>(std::clamp(std::round((1 - fy) * top + fy * bottom), 0.0, 255.0));
    }
  }
  return out;
}

TEST(Rotation, MatchesTheBilinearFormulaWithinOneGreyLevel) {
  std::mt19937 random(11);
  // The levels are random but come from a fixed seed, so every run compares the same image.
  GrayImage src = uniform(97, 61, 0);
  for (auto& p : src.pixels) p = static_cast<std::uint8_t>(random());
  for (const double degrees : {0.0, 0.5, 2.0, -2.0, -3.5, 5.0, 30.0}) {
    const GrayImage ours = ocr::rotate_gray(src, degrees);
    const GrayImage exact = reference_rotation(src, degrees);
    int worst = 0;
    for (std::size_t i = 0; i < ours.pixels.size(); ++i)
      worst = std::max(worst, std::abs(ours.pixels[i] - exact.pixels[i]));
    // The rotation under test may differ from the double-precision formula by at most one grey
    // level per pixel.
    EXPECT_LE(worst, 1) << degrees << " degrees";
  }
  // At 0 degrees the rotation must return the source unchanged.
  EXPECT_EQ(ocr::rotate_gray(src, 0.0).pixels, src.pixels);
}

TEST(Rotation, OutsideThePageIsWhite) {
  const GrayImage black = uniform(200, 100, 0);
  const GrayImage turned = ocr::rotate_gray(black, 5.0);
  // The corners of a 200 × 100 page turned by 5 degrees map back outside it; for (0, 0) the source
  // x is about −3.9 by the reference formula.
  EXPECT_EQ(turned.at(0, 0), 255);
  EXPECT_EQ(turned.at(199, 99), 255);
  EXPECT_EQ(turned.at(100, 50), 0);
}

TEST(Rotation, TurnsTheWayTheScoreMeasures) {
  // A dark pixel whose score row at angle a is r lands in row r once turned by a.
  GrayImage dots = uniform(301, 201, 255);
  dots.pixels[50 * 301 + 250] = 0;
  const double a = 4.0, s = std::sin(a * 0.017453292519943295), c = std::cos(a * 0.017453292519943295);
  // With the centre at (150, 100), r = 100 + 6.98 − 49.88 ≈ 57.1, so the dot must land within one
  // row of that.
  const double r = 100 + s * (250 - 150) + c * (50 - 100);
  const GrayImage turned = ocr::rotate_gray(dots, a);
  std::uint32_t darkest_row = 0;
  std::uint8_t darkest = 255;
  for (std::uint32_t y = 0; y < turned.height; ++y) {
    for (std::uint32_t x = 0; x < turned.width; ++x) {
      // The first strictly darkest pixel in row order wins.
      if (turned.at(x, y) < darkest) {
        darkest = turned.at(x, y);
        darkest_row = y;
      }
    }
  }
  EXPECT_NEAR(darkest_row, r, 1.0);
}

TEST(Resize, TriangleFilterAveragesAndKeepsFlatAreas) {
  // Shrinking a flat page to 100 × 67 keeps every pixel at 77.
  EXPECT_EQ(ocr::resize_triangle(uniform(300, 200, 77), 100, 67).pixels, uniform(100, 67, 77).pixels);
  // Alternating columns average to mid grey when shrunk by two.
  GrayImage stripes = uniform(200, 10, 0);
  for (std::uint32_t y = 0; y < 10; ++y)
    for (std::uint32_t x = 1; x < 200; x += 2) stripes.pixels[y * 200 + x] = 255;
  const GrayImage half = ocr::resize_triangle(stripes, 100, 10);
  // The two columns at each edge are left out of the check.
  for (std::uint32_t x = 2; x < 98; ++x) EXPECT_NEAR(half.at(x, 5), 127.5, 1.0) << x;
}

}  // namespace

// ---- Straightening a page for keeps ----

// `grey` as RGBA, each grey level tinted: red a little above, blue below.
std::vector<std::uint8_t> tinted_rgba(const GrayImage& grey) {
  std::vector<std::uint8_t> rgba;
  for (const std::uint8_t v : grey.pixels) {
    // Red is v + 10 capped at 255, green is v itself, blue is v − 30 floored at 0, and alpha is
    // opaque; so green stays the exact grey page, which the rotation test below relies on.
    rgba.insert(rgba.end(), {static_cast<std::uint8_t>(std::min(255, v + 10)), v,
                             static_cast<std::uint8_t>(std::max(0, v - 30)), 255});
  }
  return rgba;
}

ImageView rgba_view(const std::vector<std::uint8_t>& rgba, std::uint32_t w, std::uint32_t h) {
  return {w, h, PixelFormat::Rgba8, rgba, 0};
}

TEST(Straighten, TheSkewIsTheOneTheRecogniserUndoesAndNoneForALevelOrBlankPage) {
  const GrayImage turned = text_page(1000, 1400, 2.5);
  const auto rgba = tinted_rgba(turned);
  // page_skew on the colour page must agree exactly with estimate_skew on its contrasted grey.
  const auto skew = ocr::page_skew(rgba_view(rgba, 1000, 1400));
  ASSERT_TRUE(skew.has_value());
  EXPECT_EQ(*skew, ocr::estimate_skew(ocr::gray_with_contrast(rgba_view(rgba, 1000, 1400))));
  const auto level = tinted_rgba(text_page(1000, 1400, 0.0));
  EXPECT_EQ(ocr::page_skew(rgba_view(level, 1000, 1400)), std::nullopt);
  const std::vector<std::uint8_t> blank(1000 * 1400 * 4, 255);
  EXPECT_EQ(ocr::page_skew(rgba_view(blank, 1000, 1400)), std::nullopt);
  // A buffer short of its size is never read.
  EXPECT_EQ(ocr::page_skew(rgba_view(std::vector<std::uint8_t>(10), 1000, 1400)), std::nullopt);
}

TEST(Straighten, EachChannelTurnsAsTheGreyPageDoesAndTheCornersTakeThePaper) {
  const GrayImage page = text_page(600, 800, 3.0);
  const auto rgba = tinted_rgba(page);
  const std::array<std::uint8_t, 3> paper = {250, 236, 210};
  const auto turned = ocr::rotate_rgba(rgba_view(rgba, 600, 800), 3.0, paper);
  ASSERT_EQ(turned.size(), rgba.size());
  // The green channel is the grey page itself: it turns exactly as rotate_gray does.
  GrayImage green = page;
  const GrayImage expected = ocr::rotate_gray(page, 3.0);
  // This pulls the green channel out of the turned RGBA, where it should equal the turned grey
  // page.
  for (std::size_t i = 0; i < green.pixels.size(); ++i) green.pixels[i] = turned[4 * i + 1];
  for (std::size_t i = 0; i < green.pixels.size(); ++i) {
    // Outside the page rotate_gray gives white, this the paper's green.
    const bool corner = turned[4 * i] == paper[0] && turned[4 * i + 1] == paper[1] && turned[4 * i + 2] == paper[2];
    if (!corner) {
      ASSERT_EQ(green.pixels[i], expected.pixels[i]) << i;
    }
  }
  // The top left and bottom right corners were outside the page before the turn.
  for (const std::size_t at : {std::size_t{0}, std::size_t{600 * 800 - 1}}) {
    EXPECT_EQ(turned[4 * at], 250);
    EXPECT_EQ(turned[4 * at + 1], 236);
    EXPECT_EQ(turned[4 * at + 2], 210);
    EXPECT_EQ(turned[4 * at + 3], 255);
  }
  // A zero turn returns the RGBA buffer unchanged.
  EXPECT_EQ(ocr::rotate_rgba(rgba_view(rgba, 600, 800), 0.0, paper), rgba);
}

TEST(Straighten, ABlackAndWhitePageStaysBlackAndWhite) {
  // The paper is 255 and the ink 0, then the page is thresholded so only those two levels occur.
  GrayImage page = text_page(400, 500, 2.0, 255, 0);
  for (auto& v : page.pixels) v = v < 128 ? 0 : 255;
  std::vector<std::uint8_t> rgba;
  for (const std::uint8_t v : page.pixels) rgba.insert(rgba.end(), {v, v, v, 255});
  const auto turned = ocr::rotate_rgba(rgba_view(rgba, 400, 500), 2.0, {255, 255, 255});
  std::size_t black = 0;
  for (std::size_t i = 0; i < turned.size(); i += 4) {
    // Every output channel must be 0 or 255, with all three equal, so no blended greys or tints
    // may appear.
    ASSERT_TRUE(turned[i] == 0 || turned[i] == 255) << i;
    ASSERT_EQ(turned[i + 1], turned[i]);
    ASSERT_EQ(turned[i + 2], turned[i]);
    black += turned[i] == 0;
  }
  // More than 1000 black pixels show that the text survived the turn.
  EXPECT_GT(black, 1000u);
}

TEST(Straighten, ThePaperIsWhatCoversMostOfThePage) {
  const struct {
    const char* name;
    std::array<std::uint8_t, 3> paper, ink;
    double ink_share;
  } cases[] = {
      {"cream paper, black text", {247, 238, 214}, {20, 20, 30}, 0.1},
      {"white paper, much ink", {255, 255, 255}, {0, 0, 0}, 0.35},
      {"blue paper, white text", {40, 60, 200}, {250, 250, 250}, 0.1},
      {"one colour throughout", {120, 90, 60}, {120, 90, 60}, 0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> rgba;
    std::mt19937 random{7};
    std::uniform_real_distribution<double> share(0, 1);
    // There are 60,000 pixels, each ink with probability ink_share and paper otherwise, drawn from
    // a fixed seed.
    for (int i = 0; i < 300 * 200; ++i) {
      const auto& colour = share(random) < c.ink_share ? c.ink : c.paper;
      rgba.insert(rgba.end(), {colour[0], colour[1], colour[2], 255});
    }
    const auto paper = ocr::paper_colour(rgba_view(rgba, 300, 200));
    // The paper must come back exactly, even when ink covers about 35% or is lighter than the
    // paper.
    EXPECT_EQ(paper, c.paper);
  }
  // An empty view gives white.
  EXPECT_EQ(ocr::paper_colour(ImageView{}), (std::array<std::uint8_t, 3>{255, 255, 255}));
}
