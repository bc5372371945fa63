// saverpack render: a frame of a fixture movie drawn into a PNG, read back to check its size
// and pixels; bad input must give a one-line error and leave no picture.
#include "driver.h"
#include "fixtures.h"
#include "saverpackrun.h"
#include "swfwriter/bitwriter.h"
#include "swfwriter/scriptcompiler.h"
#include "swfwriter/textwriter.h"

#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <algorithm>
#include <map>

using driver::TempDir;
using saverpackrun::inQuotes;
using saverpackrun::saverpack;

namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, rows top-down

    uint32_t at(POINT p) const { return pixels[size_t(p.y) * width + p.x]; }
};

Picture readPng(const std::string& path) {
    const std::vector<uint8_t> bytes = driver::readFile(path);
    Picture picture;
    int channels = 0;
    stbi_uc* rgb =
        stbi_load_from_memory(bytes.data(), int(bytes.size()), &picture.width, &picture.height, &channels, 3);
    if (!rgb) return {};
    for (size_t i = 0; i < size_t(picture.width) * picture.height; ++i)
        picture.pixels.push_back(uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2]);
    stbi_image_free(rgb);
    return picture;
}

class RenderTest : public ::testing::Test {
protected:
    TempDir dir;
    std::wstring movie = driver::widen(dir.file("movie.swf"));

    void SetUp() override { driver::writeFile(dir.file("movie.swf"), fixtures::twoFrameMovie()); }

    // The picture that saverpack render writes with these options after the movie.
    Picture render(const std::wstring& options) {
        const std::string out = dir.file("frame.png");
        DeleteFileA(out.c_str());
        const auto r =
            saverpack(L"render " + inQuotes(movie) + L" " + options + L" --out " + inQuotes(driver::widen(out)));
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_TRUE(saverpackrun::onlyWrote(r, out)) << r.output;
        return readPng(out);
    }
};

// The fixture's square stands on the left in odd frames and on the right in even ones (the
// movie loops); the stage is scaled to fit whole and centred, bars of background beside it.
TEST_F(RenderTest, DrawsTheFrameAskedForScaledToShowAll) {
    struct Case {
        int frame, width, height;
        bool squareOnTheLeft;
    } cases[] = {
        {1, 200, 300, true},                                              // bars above and below
        {2, 200, 300, false}, {3, 200, 300, true}, {2, 900, 300, false},  // bars left and right
        {1, 400, 300, true},                                              // the stage's own size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "frame " << c.frame << " at " << c.width << " x " << c.height);
        const Picture p = render(L"--frame " + std::to_wstring(c.frame) + L" --width " + std::to_wstring(c.width) +
                                 L" --height " + std::to_wstring(c.height));
        ASSERT_EQ(p.width, c.width);
        ASSERT_EQ(p.height, c.height);
        const POINT left = fixtures::leftSquare(c.width, c.height), right = fixtures::rightSquare(c.width, c.height);
        EXPECT_EQ(p.at(left), c.squareOnTheLeft ? fixtures::kSquare : fixtures::kBackground);
        EXPECT_EQ(p.at(right), c.squareOnTheLeft ? fixtures::kBackground : fixtures::kSquare);
        EXPECT_EQ(p.at(fixtures::background(c.width, c.height)), fixtures::kBackground);
        for (POINT corner : {POINT{0, 0}, POINT{c.width - 1, c.height - 1}})
            EXPECT_EQ(p.at(corner), fixtures::kBackground) << corner.x << "," << corner.y;
    }
}

// --scale and --bar-color place the stage as the screensaver does: at its own size on a
// picture twice as large the stage (400 x 300) stands in the middle, the bars in their colour.
TEST_F(RenderTest, PlacesTheStageAsTheScreensaverWould) {
    const Picture p = render(L"--frame 1 --width 800 --height 600 --scale no-scale --bar-color 00FF80");
    ASSERT_EQ(p.width, 800);
    EXPECT_EQ(p.at(POINT{200 + 100, 150 + 150}), fixtures::kSquare);     // the square, stage (100, 150)
    EXPECT_EQ(p.at(POINT{200 + 200, 150 + 40}), fixtures::kBackground);  // the stage's background
    for (POINT bar : {POINT{0, 0}, POINT{199, 300}, POINT{600, 300}, POINT{400, 599}})
        EXPECT_EQ(p.at(bar), 0x00FF80u) << bar.x << "," << bar.y;
    // Stretched, the stage fills the picture of another shape.
    const Picture stretched = render(L"--frame 1 --width 800 --height 300 --scale exact-fit --bar-color 00FF80");
    EXPECT_EQ(stretched.at(POINT{1, 1}), fixtures::kBackground);
    EXPECT_EQ(stretched.at(POINT{200, 150}), fixtures::kSquare);  // stage (100, 150)
}

// At a scale that puts the square's edges between pixels, high quality blends them and low
// quality draws only the movie's two colours; high is the default.
TEST_F(RenderTest, LowQualityDrawsWithoutAntiAliasingAndHighIsTheDefault) {
    auto blended = [](const Picture& p) {
        return std::count_if(p.pixels.begin(), p.pixels.end(),
                             [](uint32_t c) { return c != fixtures::kBackground && c != fixtures::kSquare; });
    };
    const std::wstring frame = L"--frame 1 --width 403 --height 301";
    const Picture low = render(frame + L" --quality low");
    const Picture high = render(frame + L" --quality high");
    const Picture byDefault = render(frame);
    ASSERT_EQ(low.width, 403);
    EXPECT_EQ(blended(low), 0);
    EXPECT_GT(blended(high), 0);
    EXPECT_EQ(byDefault.pixels, high.pixels);
    // Both draw the square where it stands.
    const POINT centre = fixtures::leftSquare(403, 301);
    EXPECT_EQ(low.at(centre), fixtures::kSquare);
    EXPECT_EQ(high.at(centre), fixtures::kSquare);
}

// Content at the limits the format allows: a bordered text field scaled 32767 times and one
// two billion twips away, a square whose shadow lies 32767 pixels off. The picture comes out
// whole, the square where it stands and no shadow.
TEST_F(RenderTest, ContentAtTheFormatsLimitsRendersCleanly) {
    using namespace swfwriter;
    Movie m(8, Rect{0, 2000, 0, 2000}, 12.0);
    m.setBackgroundColor(Rgba{255, 255, 255, 255});
    Shape square({FillStyle::solid(Rgba{0, 0, 0, 255})}, {});
    square.fill1(1).rect(0, 0, 400, 400);
    m.defineShape(1, square, 3);
    EditText field;
    field.flags = kBorder;
    field.bounds = {0, 200, 0, 200};
    field.text = "";
    m.tag(swf::kTagDefineEditText, defineEditText(2, field));
    Place huge;
    huge.depth = 1;
    huge.character = 2;
    huge.matrix = Matrix::transform(32767, 32767, 0, -200000, -200000);
    m.placeObject2(huge);
    Place distant;
    distant.depth = 2;
    distant.character = 2;
    distant.matrix = Matrix::translate(2000000000, 2000000000);
    m.placeObject2(distant);
    Place shadowed;
    shadowed.depth = 3;
    shadowed.character = 1;
    shadowed.matrix = Matrix::translate(800, 800);
    BitWriter shadow;  // a FILTERLIST of one drop shadow: blue, no blur, 32767 px at 0.5 rad
    shadow.ui8(1);
    shadow.ui8(0);
    for (uint8_t c : {0, 0, 255, 255}) shadow.ui8(c);
    for (double v : {0.0, 0.0, 0.5, 32767.0}) shadow.ui32(static_cast<uint32_t>(static_cast<int32_t>(v * 65536)));
    shadow.fixed8(1.0);
    shadow.ui8(0x21);
    shadowed.filters = shadow.data();
    m.placeObject3(shadowed);
    m.showFrame();
    m.end();
    driver::writeFile(dir.file("movie.swf"), m.finish());
    const Picture p = render(L"--frame 1 --width 100 --height 100 --quality low");
    ASSERT_EQ(p.width, 100);
    ASSERT_EQ(p.height, 100);
    EXPECT_EQ(p.at(POINT{50, 50}), 0x000000u);  // the square, 40…60
    EXPECT_EQ(std::count(p.pixels.begin(), p.pixels.end(), 0x0000FFu), 0);
}

// Video pictures are drawn, each frame its own; a picture at the decoders' size limit is
// drawn, one beyond it is not; a stream of a codec not decoded draws nothing and is named.
TEST_F(RenderTest, DrawsVideoFramesUpToTheSizeLimit) {
    driver::writeFile(dir.file("movie.swf"), fixtures::videoMovie());
    const POINT centre = fixtures::onWindow(400, 300, 200, 150);
    EXPECT_EQ(render(L"--frame 1 --width 400 --height 300").at(centre), fixtures::kVideoFirst);
    EXPECT_EQ(render(L"--frame 2 --width 400 --height 300").at(centre), fixtures::kVideoSecond);

    driver::writeFile(dir.file("movie.swf"), fixtures::videoLimitMovie());
    const std::string out = dir.file("frame.png");
    for (int frame : {1, 2}) {
        DeleteFileA(out.c_str());
        const auto r = saverpack(L"render " + inQuotes(movie) + L" --frame " + std::to_wstring(frame) +
                                 L" --width 400 --height 300 --out " + inQuotes(driver::widen(out)));
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.output.rfind("saverpack: not played: H.264 video: not drawn; the screensaver leaves the "
                                 "video's place empty\r\nsaverpack: wrote ",
                                 0),
                  0u)
            << r.output;
        const uint32_t shown = readPng(out).at(centre);
        if (frame == 1) EXPECT_NE(shown, fixtures::kBackground) << "a concealed 4096 x 4096 picture";
        else EXPECT_EQ(shown, fixtures::kBackground) << "4097 x 4096: no picture";
    }
}

// Each bad request gets a one-line error, exit code 1 and no picture.
struct BadRender {
    const char* what;
    std::wstring args;  // after "render"; "{movie}", "{junk}", "{dir}" and "{out}" are filled in
    const char* message;
};

class RenderBadInput : public RenderTest, public ::testing::WithParamInterface<BadRender> {};

TEST_P(RenderBadInput, FailsCleanlyWithoutPicture) {
    driver::writeFile(dir.file("junk.swf"), std::vector<uint8_t>{'n', 'o', ' ', 'm', 'o', 'v', 'i', 'e'});
    std::wstring args = GetParam().args;
    const std::map<std::wstring, std::wstring> values{{L"{movie}", inQuotes(movie)},
                                                      {L"{junk}", inQuotes(driver::widen(dir.file("junk.swf")))},
                                                      {L"{dir}", driver::widen(dir.path())},
                                                      {L"{out}", inQuotes(driver::widen(dir.file("out.png")))}};
    for (const auto& [key, value] : values)
        for (size_t at; (at = args.find(key)) != std::wstring::npos;) args.replace(at, key.size(), value);
    const auto r = saverpack(L"render " + args);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_EQ(r.output.rfind("saverpack: ", 0), 0u) << r.output;
    EXPECT_NE(r.output.find(GetParam().message), std::string::npos) << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    EXPECT_FALSE(driver::fileExists(dir.file("out.png")));
    EXPECT_TRUE(saverpackrun::temporaryFiles(dir.path()).empty());
}

const std::wstring kSize = L" --width 40 --height 30";

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderBadInput,
    ::testing::Values(
        BadRender{"MissingMovie", L"\"{dir}none.swf\" --frame 1" + kSize + L" --out {out}", "cannot read"},
        BadRender{"UnplayableMovie", L"{junk} --frame 1" + kSize + L" --out {out}", "is not a playable SWF movie"},
        BadRender{"NoMovie", L"--frame 1" + kSize + L" --out {out}", "needs the movie file"},
        BadRender{"FrameZero", L"{movie} --frame 0" + kSize + L" --out {out}",
                  "--frame must be a whole number from 1 to 1000000, not \"0\""},
        BadRender{"FrameNegative", L"{movie} --frame -3" + kSize + L" --out {out}", "--frame must be"},
        BadRender{"FrameNotANumber", L"{movie} --frame 2x" + kSize + L" --out {out}", "--frame must be"},
        BadRender{"FrameTooLate", L"{movie} --frame 1000001" + kSize + L" --out {out}", "--frame must be"},
        BadRender{"FrameMissing", L"{movie}" + kSize + L" --out {out}", "--frame is required"},
        BadRender{"WidthZero", L"{movie} --frame 1 --width 0 --height 30 --out {out}", "--width must be"},
        BadRender{"HeightHuge", L"{movie} --frame 1 --width 40 --height 16385 --out {out}", "--height must be"},
        BadRender{"WidthOverflows", L"{movie} --frame 1 --width 99999999999 --height 30 --out {out}",
                  "--width must be"},
        BadRender{"PictureTooLarge", L"{movie} --frame 1 --width 16384 --height 8193 --out {out}", "too large"},
        BadRender{"UnknownQuality", L"{movie} --frame 1" + kSize + L" --quality best --out {out}",
                  "--quality must be low or high"},
        BadRender{"UnknownScaleMode", L"{movie} --frame 1" + kSize + L" --scale noscale --out {out}",
                  "--scale must be"},
        BadRender{"BarColorTooLong", L"{movie} --frame 1" + kSize + L" --bar-color 1234567 --out {out}",
                  "--bar-color must be"},
        BadRender{"OutMissing", L"{movie} --frame 1" + kSize, "--out is required"},
        BadRender{"OutputNotWritable", L"{movie} --frame 1" + kSize + L" --out \"{dir}no\\such\\out.png\"",
                  "cannot write"}),
    [](const ::testing::TestParamInfo<BadRender>& info) { return std::string(info.param.what); });

}  // namespace

// A clip seen through its scroll rectangle over its opaque background: a red square (0, 0)
// to (50, 50) and a blue one (50, 50) to (100, 100) of the clip, its rectangle (40, 40, 40,
// 30) shown at (10, 10) over green.
TEST_F(RenderTest, DrawsScrollRectanglesAndOpaqueBackgrounds) {
    swfwriter::Movie m(8, swfwriter::Rect{0, 2000, 0, 2000}, 10.0);
    m.setBackgroundColor(swfwriter::Rgba{255, 255, 255, 255});
    m.doAction(swfwriter::compileScript(
        "var c = createEmptyMovieClip('c', 1);"
        "c.beginFill(0xFF0000); c.moveTo(0, 0); c.lineTo(50, 0); c.lineTo(50, 50); c.lineTo(0, 50); c.endFill();"
        "c.beginFill(0x0000FF); c.moveTo(50, 50); c.lineTo(100, 50); c.lineTo(100, 60); c.lineTo(50, 60);"
        "c.endFill(); c.scrollRect = new flash.geom.Rectangle(40, 40, 40, 30); c.opaqueBackground = 0x00FF00;"
        "c._x = 10; c._y = 10;"));
    m.showFrame();
    m.end();
    driver::writeFile(dir.file("movie.swf"), m.finish());
    const Picture p = render(L"--frame 1 --width 100 --height 100 --quality low");
    ASSERT_EQ(p.width, 100);
    EXPECT_EQ(p.at(POINT{15, 15}), 0xFF0000u);  // (45, 45) of the clip
    EXPECT_EQ(p.at(POINT{35, 25}), 0x0000FFu);  // (65, 55)
    EXPECT_EQ(p.at(POINT{35, 15}), 0x00FF00u);  // (65, 45): nothing drawn, the background
    EXPECT_EQ(p.at(POINT{15, 35}), 0x00FF00u);  // (45, 65)
    EXPECT_EQ(p.at(POINT{5, 5}), 0xFFFFFFu);    // outside the rectangle
    EXPECT_EQ(p.at(POINT{55, 25}), 0xFFFFFFu);  // the blue square past it is cut
}
