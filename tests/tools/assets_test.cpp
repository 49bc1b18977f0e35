// Checks the game's pictures and sounds in resources/ as the game and the
// desktop will read them, and that the generator still reproduces them.

#include <gtest/gtest.h>

#include <QImage>
#include <QSet>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kResources = CRATORY_RESOURCES_DIR;
const fs::path kImages = kResources / "images";
const fs::path kSounds = kResources / "sounds";
const fs::path kIcons = kResources / "icons";

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t U32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b.at(at + i));
  return v;
}
std::uint16_t U16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b.at(at)) |
                                    static_cast<unsigned char>(b.at(at + 1)) << 8);
}

QImage Load(const fs::path& path) {
  return QImage(QString::fromStdString(path.string()));
}

QSet<QRgb> ColoursOf(const QImage& image) {
  QSet<QRgb> colours;
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y) {
    for (int x = 0; x < argb.width(); ++x) colours.insert(argb.pixel(x, y));
  }
  return colours;
}

// Pixels only: QImage's own comparison also weighs metadata such as the
// colour space, which an image editor may add without changing a pixel.
bool SamePixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return false;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (a.pixel(x, y) != b.pixel(x, y)) return false;
    }
  }
  return true;
}

const char* const kSprites[] = {"black",  "qiang",  "diban",  "ybox",   "rbox",
                                "boxok",  "pushu1", "pushu2", "pushl1", "pushl2",
                                "pushr1", "pushr2", "pushd1", "pushd2"};

TEST(BoardSprites, AreThirtyPixelSquaresIn24BitBmp) {
  for (const char* name : kSprites) {
    SCOPED_TRACE(name);
    const fs::path path = kImages / (std::string(name) + ".bmp");
    const std::string bytes = ReadBytes(path);
    ASSERT_GE(bytes.size(), 54u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(U16(bytes, 28), 24) << "bits a pixel";
    const QImage image = Load(path);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(30, 30));
  }
}

TEST(BoardSprites, SecondKeeperFrameRepeatsTheFirst) {
  for (const char* facing : {"u", "l", "r", "d"}) {
    SCOPED_TRACE(facing);
    const QImage first = Load(kImages / ("push" + std::string(facing) + "1.bmp"));
    const QImage second = Load(kImages / ("push" + std::string(facing) + "2.bmp"));
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first, second);
  }
}

TEST(BoardSprites, CratesUseExactlyThreeColoursOneOfThemBlack) {
  struct Case {
    const char* name;
    bool (*frame)(QRgb);
  };
  const Case cases[] = {
      {"ybox", [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 160 && qBlue(c) < 80; }},
      {"rbox", [](QRgb c) { return qRed(c) > 180 && qGreen(c) < 80 && qBlue(c) < 80; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage image = Load(kImages / (std::string(c.name) + ".bmp"));
    const QSet<QRgb> colours = ColoursOf(image);
    EXPECT_EQ(colours.size(), 3);
    EXPECT_TRUE(colours.contains(qRgb(0, 0, 0)));
    // The outermost ring is the black outline, the next one the frame.
    EXPECT_EQ(image.pixel(0, 15), qRgb(0, 0, 0));
    EXPECT_TRUE(c.frame(image.pixel(1, 15)));
  }
}

// The keeper and the target mark are drawn on the floor picture, so they must
// leave it showing where they don't cover it: at least at the corners.
TEST(BoardSprites, KeeperAndTargetStandOnTheFloor) {
  const QImage floor = Load(kImages / "diban.bmp");
  ASSERT_FALSE(floor.isNull());
  for (const char* name : {"boxok", "pushu1", "pushl1", "pushr1", "pushd1"}) {
    SCOPED_TRACE(name);
    const QImage image = Load(kImages / (std::string(name) + ".bmp"));
    ASSERT_FALSE(image.isNull());
    for (const auto& [x, y] : {std::pair{0, 0}, {29, 0}, {0, 29}, {29, 29}}) {
      EXPECT_EQ(image.pixel(x, y), floor.pixel(x, y)) << x << "," << y;
    }
    EXPECT_NE(image, floor);
  }
}

TEST(ToolbarImages, AreSixteenPixelSquaresWithTransparency) {
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    const QImage image = Load(kImages / ("tb" + std::to_string(i) + ".png"));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(16, 16));
    ASSERT_TRUE(image.hasAlphaChannel());
    int clear = 0, solid = 0;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        clear += qAlpha(image.pixel(x, y)) == 0;
        solid += qAlpha(image.pixel(x, y)) == 255;
      }
    }
    EXPECT_GT(clear, 0);
    EXPECT_GT(solid, 16);
  }
}

TEST(ProgramIcon, IsThirtyTwoPixelsInSixteenColours) {
  const QImage png = Load(kImages / "mainicon.png");
  ASSERT_FALSE(png.isNull());
  EXPECT_EQ(png.size(), QSize(32, 32));
  EXPECT_LE(ColoursOf(png).size(), 16);

  const std::string ico = ReadBytes(kImages / "mainicon.ico");
  ASSERT_GE(ico.size(), 22u + 40u);
  EXPECT_EQ(U16(ico, 2), 1) << "type: icon";
  EXPECT_EQ(U16(ico, 4), 1) << "images";
  EXPECT_EQ(U16(ico, 6 + 6), 4) << "bits a pixel";
  EXPECT_EQ(U32(ico, 6 + 8) + U32(ico, 6 + 12), ico.size()) << "image bytes + offset";
  // Another decoder must see the same picture as the PNG.
  const QImage decoded = Load(kImages / "mainicon.ico");
  ASSERT_FALSE(decoded.isNull()) << "Qt's icon reader plugin is missing or the file is damaged";
  EXPECT_EQ(decoded.convertToFormat(QImage::Format_RGB32),
            png.convertToFormat(QImage::Format_RGB32));
}

// The desktop's icon theme gets the crate at every size it asks for, each
// drawn at that size: an enlarged small picture looks blocky on a large screen.
TEST(DesktopIcons, AreTheCrateDrawnAtEachSize) {
  const int sizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
  std::map<int, QImage> icons;
  for (const int size : sizes) {
    SCOPED_TRACE(size);
    const QImage icon = Load(kIcons / ("cratory-" + std::to_string(size) + ".png"))
                            .convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.size(), QSize(size, size));
    EXPECT_LE(ColoursOf(icon).size(), 16);
    // Black outline outside, a yellow X crossing in the middle.
    EXPECT_EQ(icon.pixel(0, size / 2), qRgb(0, 0, 0));
    const QRgb middle = icon.pixel(size / 2, size / 2);
    EXPECT_TRUE(qRed(middle) > 200 && qGreen(middle) > 140 && qBlue(middle) < 60)
        << std::hex << middle;
    icons[size] = icon;
  }
  EXPECT_EQ(icons[32], Load(kImages / "mainicon.png").convertToFormat(QImage::Format_RGB32))
      << "the 32-pixel icon is the program's own";
  for (const auto& [large, big] : icons) {
    for (const auto& [small, picture] : icons) {
      if (small >= large || large % small != 0) continue;
      EXPECT_FALSE(SamePixels(
          big, picture.scaled(large, large, Qt::IgnoreAspectRatio, Qt::FastTransformation)))
          << large << " is " << small << " enlarged";
    }
  }
}

TEST(Sounds, AreShortMono16BitPcmThatStartAndEndQuietly) {
  for (const char* name : {"move", "nomove", "pushbox", "over", "backbox", "retry"}) {
    SCOPED_TRACE(name);
    const std::string b = ReadBytes(kSounds / (std::string(name) + ".wav"));
    ASSERT_GE(b.size(), 44u);
    EXPECT_EQ(b.substr(0, 4), "RIFF");
    EXPECT_EQ(U32(b, 4), b.size() - 8);
    EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(U32(b, 16), 16u) << "fmt chunk size";
    EXPECT_EQ(U16(b, 20), 1) << "PCM";
    EXPECT_EQ(U16(b, 22), 1) << "channels";
    const std::uint32_t rate = U32(b, 24);
    EXPECT_TRUE(rate == 22050 || rate == 44100) << rate;
    EXPECT_EQ(U32(b, 28), rate * 2) << "bytes a second";
    EXPECT_EQ(U16(b, 32), 2) << "block size";
    EXPECT_EQ(U16(b, 34), 16) << "bits a sample";
    EXPECT_EQ(b.substr(36, 4), "data");
    const std::uint32_t bytes = U32(b, 40);
    ASSERT_EQ(bytes, b.size() - 44);
    const std::size_t count = bytes / 2;
    ASSERT_GT(count, 0u);
    EXPECT_LT(static_cast<double>(count) / rate, 0.5) << "seconds";

    int peak = 0;
    for (std::size_t i = 0; i < count; ++i) {
      peak = std::max(peak, std::abs(static_cast<std::int16_t>(U16(b, 44 + 2 * i))));
    }
    EXPECT_GT(peak, 32767 / 5) << "too quiet to hear";
    EXPECT_LT(peak, 32767) << "clipped";
    // A fade at each end keeps the speaker from clicking.
    EXPECT_LT(std::abs(static_cast<std::int16_t>(U16(b, 44))), 330);
    EXPECT_LT(std::abs(static_cast<std::int16_t>(U16(b, 44 + 2 * (count - 1)))), 330);
  }
}

// The scalable icon is the same crate as the largest picture: drawn at 256
// pixels by the desktop's own SVG renderer, it differs from it only where
// smoothing softens a slanted edge.
TEST(DesktopIcons, ScalableIconIsTheLargestPictureAsOutlines) {
  if (std::system("command -v rsvg-convert >/dev/null") != 0) {
    GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed";
  }
  const fs::path drawn = fs::path(CRATORY_TEST_WORK_DIR) / "cratory-svg-256.png";
  const std::string command = "rsvg-convert -w 256 -h 256 -o \"" + drawn.string() + "\" \"" +
                              (kIcons / "cratory.svg").string() + "\"";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const QImage svg = Load(drawn).convertToFormat(QImage::Format_ARGB32);
  const QImage png = Load(kIcons / "cratory-256.png").convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(svg.size(), QSize(256, 256));
  int unlike = 0;
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      const QRgb a = svg.pixel(x, y), b = png.pixel(x, y);
      const int distance = std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                           std::abs(qBlue(a) - qBlue(b)) + std::abs(qAlpha(a) - qAlpha(b));
      if (distance > 60) ++unlike;
    }
  }
  // Smoothing leaves some 130 pixels on the slanted edges unlike the hard
  // pixels; the smallest shape, a stud, one pixel out of place adds 32.
  EXPECT_LT(unlike, 150) << unlike << " pixels differ";
}

// Someone who changes the generator must run scripts/make-assets.sh and commit
// what it writes; and the generator must give the same output every time.
TEST(Generator, ReproducesTheCommittedFiles) {
  const fs::path fresh = fs::path(CRATORY_TEST_WORK_DIR) / "fresh-assets";
  fs::remove_all(fresh);
  const std::string command =
      std::string("\"") + CRATORY_MAKE_ASSETS + "\" \"" + fresh.string() + "\"";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  for (const char* folder : {"images", "icons", "sounds"}) {
    std::set<fs::path> made, kept;
    for (const auto& e : fs::directory_iterator(fresh / folder)) made.insert(e.path().filename());
    for (const auto& e : fs::directory_iterator(kResources / folder))
      kept.insert(e.path().filename());
    EXPECT_EQ(made, kept) << folder;
    EXPECT_FALSE(made.empty()) << folder;
    for (const fs::path& name : made) {
      SCOPED_TRACE(name.string());
      if (!kept.contains(name)) continue;
      if (name.extension() == ".png") {
        // Another zlib may pack the same pixels into other bytes.
        EXPECT_EQ(Load(fresh / folder / name).convertToFormat(QImage::Format_ARGB32),
                  Load(kResources / folder / name).convertToFormat(QImage::Format_ARGB32));
      } else {
        EXPECT_EQ(ReadBytes(fresh / folder / name), ReadBytes(kResources / folder / name));
      }
    }
  }
}

}  // namespace
