// A searchable page end to end: an A4 page of about 300 words rendered at
// 300 dpi, recognised by the real engine, written with its words and read
// back by pdftotext. What pdftotext finds is measured against the
// recogniser's own words: how many it finds in reading order, whether it
// glues any two together, and how far each box lies from the word's box
// scaled to the page. The engine's own PDF of the same page is measured the
// same way as the reference.
//
// Set SEARCHABLE_PDF_OVERLAY to a folder to keep pictures of the text layer
// (drawn red) over the scans, straight.png and turned.png (2.2°).
#include "ocr/ocr.h"
#include "ocr/page_words.h"
#include "pdf/writer.h"
#include "poppler_tools.h"
#include "rendered_page.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ocr_test::view_of;
using pdf::testing::FoundWord;

constexpr int a4_width = 2480;   // pixels at 300 dpi
constexpr int a4_height = 3508;
constexpr double tolerance_points = 2.0;

// The page as the save path hands it over: RGB without alpha, the joined
// text and the shared word list.
pdf::PdfPage pdf_page(const QImage& rgba, const ocr::OcrResult& result) {
    pdf::PdfPage page;
    page.width = static_cast<std::uint32_t>(rgba.width());
    page.height = static_cast<std::uint32_t>(rgba.height());
    page.rgb.reserve(std::size_t{page.width} * page.height * 3);
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar* row = rgba.constScanLine(y);
        for (int x = 0; x < rgba.width(); ++x) page.rgb.insert(page.rgb.end(), row + 4 * x, row + 4 * x + 3);
    }
    page.text = ocr::recognized_text(result);
    page.words = std::make_shared<const words::PageWords>(ocr::page_words(result));
    return page;
}

// Where page pixels land in a PDF's page, in points from its top left corner.
struct Geometry {
    double scale;
    double x0, y0;
};
// This writer: the A4 scan fitted within 18-point margins and centred.
constexpr Geometry ours{559.0 / a4_width, 18, (842 - 3508 * 559.0 / a4_width) / 2};
// The engine's PDF: the page at its own resolution, 72 / 300 points a pixel.
constexpr Geometry engines{72.0 / 300, 0, 0};

// Indices of the longest common subsequence of `a` and `b`, as pairs.
std::vector<std::pair<std::size_t, std::size_t>> common_subsequence(const std::vector<std::string>& a,
                                                                    const std::vector<std::string>& b) {
    std::vector<std::vector<std::uint16_t>> length(a.size() + 1, std::vector<std::uint16_t>(b.size() + 1, 0));
    for (std::size_t i = a.size(); i-- > 0;)
        for (std::size_t j = b.size(); j-- > 0;)
            length[i][j] = a[i] == b[j] ? length[i + 1][j + 1] + 1 : std::max(length[i + 1][j], length[i][j + 1]);
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    for (std::size_t i = 0, j = 0; i < a.size() && j < b.size();) {
        if (a[i] == b[j]) {
            pairs.emplace_back(i++, j++);
        } else if (length[i + 1][j] >= length[i][j + 1]) {
            ++i;
        } else {
            ++j;
        }
    }
    return pairs;
}

std::vector<std::string> split_words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

struct Measure {
    std::size_t recognised = 0;
    std::size_t found_in_order = 0;  // recognised words pdftotext returns, in reading order
    std::size_t glued = 0;           // pdftotext words that are two recognised words run together
    std::size_t placed = 0;          // boxes within the tolerance on every side
    std::size_t placed_across = 0;   // boxes within the tolerance at the left and right
    std::size_t compared = 0;
    double worst_across = 0;         // points, over all compared boxes' left and right sides
    double worst_up_down = 0;        // points, over their top and bottom sides

    double found_share() const { return static_cast<double>(found_in_order) / static_cast<double>(recognised); }
    double placed_share() const { return static_cast<double>(placed) / static_cast<double>(compared); }
};

std::ostream& operator<<(std::ostream& os, const Measure& m) {
    return os << m.found_in_order << " of " << m.recognised << " words found in order ("
              << 100 * m.found_share() << " %), " << m.glued << " glued, " << m.placed << " of " << m.compared
              << " boxes within " << tolerance_points << " pt (" << 100 * m.placed_share() << " %; "
              << m.placed_across << " at the left and right), worst " << m.worst_across << " pt across, "
              << m.worst_up_down << " pt up or down";
}

// Measures a PDF's first page against the recogniser's words. Horizontally
// a box is compared with its word's box; vertically with its line's, since
// a text layer gives all words of a line one height, while the engine's box
// of a word of small letters such as "on" covers only the lower part of its
// line.
Measure measure(const std::string& path, const ocr::OcrResult& result, const Geometry& g) {
    Measure m;
    std::vector<std::string> recognised;
    for (const auto& w : result.words) recognised.push_back(w.text);
    m.recognised = recognised.size();

    const std::vector<std::string> extracted = split_words(pdf::testing::extracted_text(path, 1));
    m.found_in_order = common_subsequence(recognised, extracted).size();
    for (const std::string& token : extracted) {
        for (std::size_t i = 0; i + 1 < recognised.size(); ++i) {
            if (token == recognised[i] + recognised[i + 1]) {
                ++m.glued;
                break;
            }
        }
    }

    const std::vector<FoundWord> found = pdf::testing::found_words(path, 1);
    std::vector<std::string> found_texts;
    for (const auto& f : found) found_texts.push_back(f.text);
    for (const auto& [r, f] : common_subsequence(recognised, found_texts)) {
        const ocr::OcrWord& w = result.words[r];
        double top = w.top, bottom = w.top + w.height;
        for (const auto& other : result.words) {
            if (!ocr::same_line(other, w)) continue;
            top = std::min<double>(top, other.top);
            bottom = std::max<double>(bottom, other.top + other.height);
        }
        const double across = std::max(std::fabs(found[f].x_min - (g.x0 + w.left * g.scale)),
                                       std::fabs(found[f].x_max - (g.x0 + (w.left + w.width) * g.scale)));
        const double up_down = std::max(std::fabs(found[f].y_min - (g.y0 + top * g.scale)),
                                        std::fabs(found[f].y_max - (g.y0 + bottom * g.scale)));
        m.worst_across = std::max(m.worst_across, across);
        m.worst_up_down = std::max(m.worst_up_down, up_down);
        ++m.compared;
        if (across <= tolerance_points) ++m.placed_across;
        if (across <= tolerance_points && up_down <= tolerance_points) ++m.placed;
    }
    return m;
}

class SearchablePdf : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string pattern = (fs::temp_directory_path() / "searchable-pdf-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    static void TearDownTestSuite() { fs::remove_all(folder_); }

    static std::string save(const std::string& name, const std::vector<pdf::PdfPage>& pages, bool visible = false) {
        const auto bytes = pdf::write_searchable_pdf(pages, {pdf::zlib_level6(), 0, visible});
        const std::string path = (folder_ / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // The page rendered by pdftoppm, with the pixels that the visible text
    // layer changes drawn red, saved in the folder SEARCHABLE_PDF_OVERLAY
    // names, if it is set.
    static void keep_overlay(const std::vector<pdf::PdfPage>& pages, const std::string& hidden, const char* name) {
        const char* folder = std::getenv("SEARCHABLE_PDF_OVERLAY");
        if (folder == nullptr) return;
        const std::string visible = save("visible.pdf", pages, true);
        const auto render = [&](const std::string& pdf, const std::string& prefix) {
            const auto r = pdf::testing::run("pdftoppm -r 100 -png -singlefile '" + pdf + "' '" + prefix + "'");
            EXPECT_EQ(r.status, 0) << r.out;
            return QImage(QString::fromStdString(prefix + ".png")).convertToFormat(QImage::Format_RGB32);
        };
        const QImage scan = render(hidden, (folder_ / "scan").string());
        const QImage with_text = render(visible, (folder_ / "with-text").string());
        QImage picture = scan;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (with_text.pixel(x, y) != scan.pixel(x, y)) picture.setPixel(x, y, qRgb(230, 30, 30));
        EXPECT_TRUE(picture.save(QString::fromStdString((fs::path(folder) / name).string())));
    }

    static fs::path folder_;
};
fs::path SearchablePdf::folder_;

void expect_qpdf_accepts(const std::string& path) {
    const auto r = pdf::testing::run("qpdf --check '" + path + "'");
    EXPECT_EQ(r.status, 0) << r.out;
}

TEST_F(SearchablePdf, OursFindsEveryWordWhereItStandsAtLeastAsWellAsTheEnginesOwn) {
    const QImage page = ocr_test::rendered_article(a4_width, a4_height, 0.0);
    const auto result = ocr::recognize(view_of(page), "eng");
    ASSERT_TRUE(result.has_value()) << result.error().message;
    ASSERT_GE(result->words.size(), 280u) << "the engine should read most of the page's 304 words";

    const std::vector<pdf::PdfPage> pages{pdf_page(page, *result)};
    const std::string path = save("ours.pdf", pages);
    expect_qpdf_accepts(path);
    keep_overlay(pages, path, "straight.png");
    const Measure m = measure(path, *result, ours);
    std::cout << "this writer:       " << m << "\n";
    EXPECT_GE(m.found_share(), 0.99);
    EXPECT_EQ(m.glued, 0u);
    EXPECT_EQ(m.placed, m.compared);
    EXPECT_GE(m.compared * 100, m.recognised * 99) << "pdftotext -bbox found too few of the words";

    // The engine's own PDF of the same page.
    QImage png = page.convertToFormat(QImage::Format_RGB888);
    png.setDotsPerMeterX(11811);  // 300 dpi, so that the engine makes an A4 page
    png.setDotsPerMeterY(11811);
    const std::string png_path = (folder_ / "page.png").string();
    ASSERT_TRUE(png.save(QString::fromStdString(png_path)));
    const auto engine = pdf::testing::run("OMP_THREAD_LIMIT=1 tesseract '" + png_path + "' '" +
                                          (folder_ / "engine").string() + "' -l eng pdf");
    ASSERT_EQ(engine.status, 0) << engine.out;
    const Measure reference = measure((folder_ / "engine.pdf").string(), *result, engines);
    std::cout << "the engine's own:  " << reference << "\n";
    EXPECT_GE(m.found_share(), reference.found_share());
    EXPECT_LE(m.glued, reference.glued);
    EXPECT_GE(m.placed_share(), reference.placed_share());
}

// Measures where a turned page's words are on the scan against where the
// page was painted: the recogniser read a deskewed copy, so its boxes must
// have been turned back.
TEST_F(SearchablePdf, WordsOfATurnedPageLieOverTheirInk) {
    constexpr double degrees = 2.2;
    QImage level(a4_width, a4_height, QImage::Format_RGBA8888);
    level.fill(Qt::white);
    std::vector<ocr_test::PaintedWord> painted;
    ocr_test::paint_article(level, false, &painted);
    const QImage page = ocr_test::turned(level, degrees);

    const auto result = ocr::recognize(view_of(page), "eng");
    ASSERT_TRUE(result.has_value()) << result.error().message;
    ASSERT_TRUE(result->deskew.has_value());
    const std::vector<pdf::PdfPage> pages{pdf_page(page, *result)};
    const std::string path = save("turned.pdf", pages);
    expect_qpdf_accepts(path);

    // Text and order as on the straight page.
    std::vector<std::string> recognised;
    for (const auto& w : result->words) recognised.push_back(w.text);
    const auto extracted = split_words(pdf::testing::extracted_text(path, 1));
    EXPECT_GE(common_subsequence(recognised, extracted).size(), recognised.size() * 99 / 100);

    // Each word's middle against the middle of its painted word, turned with
    // the page. A line is kept level, so vertically a word may stray by the
    // slope times its distance from the middle of its line. The engine's
    // boxes are not exact either (a short word now and then is several
    // pixels off on a deskewed copy), so a few words may miss; boxes not
    // turned back would miss by up to 13 points, nearly all of them.
    std::vector<std::string> painted_texts;
    for (const auto& p : painted) painted_texts.push_back(p.text.toStdString());
    const std::vector<FoundWord> found = pdf::testing::found_words(path, 1);
    std::vector<std::string> found_texts;
    for (const auto& f : found) found_texts.push_back(f.text);
    const auto found_of_painted = common_subsequence(painted_texts, found_texts);
    EXPECT_GE(found_of_painted.size(), painted.size() * 95 / 100);
    const auto line_middle = [&](std::size_t k) {
        double left = painted[k].box.left(), right = painted[k].box.right();
        for (const auto& p : painted) {
            if (p.box.top() != painted[k].box.top()) continue;
            left = std::min(left, p.box.left());
            right = std::max(right, p.box.right());
        }
        return (left + right) / 2;
    };
    const double slope = std::tan(degrees * 0.017453292519943295);
    std::size_t close = 0;
    for (const auto& [p, f] : found_of_painted) {
        const QPointF middle = ocr_test::turned_point(painted[p].box.center(), degrees, a4_width, a4_height);
        const double x = ours.x0 + middle.x() * ours.scale;
        const double y = ours.y0 + middle.y() * ours.scale;
        const double stray = slope * std::fabs(painted[p].box.center().x() - line_middle(p)) * ours.scale;
        const double found_x = (found[f].x_min + found[f].x_max) / 2;
        const double found_y = (found[f].y_min + found[f].y_max) / 2;
        if (std::fabs(found_x - x) <= tolerance_points && std::fabs(found_y - y) <= tolerance_points + stray) {
            ++close;
        } else {
            std::cout << found[f].text << " at " << found_x << ", " << found_y << " instead of " << x << ", " << y
                      << "\n";
        }
    }
    std::cout << close << " of " << found_of_painted.size() << " words within " << tolerance_points
              << " pt of their ink\n";
    EXPECT_GE(close, found_of_painted.size() * 98 / 100);

    keep_overlay(pages, path, "turned.png");
}

}  // namespace

int main(int argc, char** argv) {
    // Fonts need a GUI application; no display is needed to paint into images.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
