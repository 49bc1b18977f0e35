// Writes every picture and sound of the game into a resources folder:
//   cratory-make-assets RESOURCES_DIR
// The output depends on nothing but this code, so running it twice gives the
// same bytes and the files in the repository can be checked against it.

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "base/command_line.h"
#include "tools/assets/assets.h"

namespace fs = std::filesystem;
using namespace cratory::assets;

namespace {

// The distinct colours of a picture in the order they first appear.
std::vector<Rgba> PaletteOf(const Canvas& c) {
  // The colours come in row-major order of first appearance, which fixes the index each colour
  // gets and so keeps the files byte-for-byte repeatable; alpha takes part in the comparison.
  std::vector<Rgba> palette;
  for (int y = 0; y < c.height(); ++y) {
    for (int x = 0; x < c.width(); ++x) {
      if (std::find(palette.begin(), palette.end(), c.At(x, y)) == palette.end()) {
        palette.push_back(c.At(x, y));
      }
    }
  }
  return palette;
}

// Alpha is dropped, for the BMP sprites. Each row is reached through scanLine, because QImage rows
// may be padded past 3 x width bytes.
QImage Rgb(const Canvas& c) {
  QImage image(c.width(), c.height(), QImage::Format_RGB888);
  for (int y = 0; y < c.height(); ++y) {
    uchar* line = image.scanLine(y);
    for (int x = 0; x < c.width(); ++x) {
      // The cast is done before the multiply, so the offset is computed in pointer width.
      uchar* pixel = line + static_cast<std::ptrdiff_t>(x) * 3;
      pixel[0] = c.At(x, y).r;
      pixel[1] = c.At(x, y).g;
      pixel[2] = c.At(x, y).b;
    }
  }
  return image;
}

// Format_ARGB32 is not premultiplied, so the canvas's straight alpha goes in unchanged.
QImage Rgba32(const Canvas& c) {
  QImage image(c.width(), c.height(), QImage::Format_ARGB32);
  for (int y = 0; y < c.height(); ++y) {
    for (int x = 0; x < c.width(); ++x) {
      const Rgba p = c.At(x, y);
      image.setPixel(x, y, qRgba(p.r, p.g, p.b, p.a));
    }
  }
  return image;
}

// Colour-table entries follow PaletteOf's order, and alpha is dropped by qRgb. More than 16
// colours throws, which main reports as a failure.
QImage Indexed(const Canvas& c) {
  const std::vector<Rgba> palette = PaletteOf(c);
  if (palette.size() > 16) throw std::logic_error("the program icon has more than 16 colours");
  QList<QRgb> table;
  for (const Rgba& p : palette) table.push_back(qRgb(p.r, p.g, p.b));
  QImage image(c.width(), c.height(), QImage::Format_Indexed8);
  image.setColorTable(table);
  for (int y = 0; y < c.height(); ++y) {
    for (int x = 0; x < c.width(); ++x) {
      // The search always succeeds, because the palette was built from this same canvas.
      const auto at = std::find(palette.begin(), palette.end(), c.At(x, y)) - palette.begin();
      image.setPixel(x, y, static_cast<uint>(at));
    }
  }
  return image;
}

// A false return from QImage::save becomes an exception, so main stops at the first file that
// cannot be written.
void Save(const QImage& image, const fs::path& path, const char* format) {
  if (!image.save(QString::fromStdString(path.string()), format)) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

void Save(const std::string& bytes, const fs::path& path) {
  // Binary mode avoids newline translation, and truncation makes a rerun replace the old bytes
  // exactly.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open also leaves the stream bad, so one check after the write covers both.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Little-endian, as the ICO and BMP headers require.
void PutU32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutU16(std::string& s, std::uint16_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8));
}

}  // namespace

namespace cratory::assets {

// Written by hand because Qt's icon writer always stores 32 bits a pixel.
std::string IcoFile16(const Canvas& icon) {
  std::vector<Rgba> palette = PaletteOf(icon);
  if (palette.size() > 16) throw std::logic_error("an icon of more than 16 colours");
  // Padding with black keeps the colour table at exactly 16 entries, matching the count written in
  // the headers; find still returns a real black's original index first.
  palette.resize(16, Rgba{0, 0, 0});
  const int w = icon.width(), h = icon.height();
  // Rows are 4 bits a pixel for colour and 1 bit for the mask, each rounded up to 4 bytes; at
  // width 32 that is 16 and 4 bytes, so imageBytes = 40 + 64 + 20 x 32 = 744.
  const int xorRow = (w / 2 + 3) / 4 * 4, andRow = (w / 8 + 3) / 4 * 4;
  const auto imageBytes = static_cast<std::uint32_t>(40 + 16 * 4 + (xorRow + andRow) * h);
  std::string s;
  PutU16(s, 0);  // icon directory: reserved, type 1 (icon), one image
  PutU16(s, 1);
  PutU16(s, 1);
  s.push_back(static_cast<char>(w));
  s.push_back(static_cast<char>(h));
  s.push_back(16);  // colours
  s.push_back(0);
  PutU16(s, 1);  // planes
  PutU16(s, 4);  // bits a pixel
  PutU32(s, imageBytes);
  // 22 is the 6-byte directory header plus the one 16-byte entry.
  PutU32(s, 22);  // offset of the image
  PutU32(s, 40);  // bitmap header; the height counts the colour and mask bitmaps
  PutU32(s, static_cast<std::uint32_t>(w));
  PutU32(s, static_cast<std::uint32_t>(2 * h));
  PutU16(s, 1);
  PutU16(s, 4);
  // No compression, then the pixel-data size, zero resolution, 16 colours used and 0 important.
  PutU32(s, 0);
  PutU32(s, static_cast<std::uint32_t>((xorRow + andRow) * h));
  PutU32(s, 0);
  PutU32(s, 0);
  PutU32(s, 16);
  PutU32(s, 0);
  // Palette entries are stored blue, green, red, then a zero byte.
  for (const Rgba& p : palette) {
    s.push_back(static_cast<char>(p.b));
    s.push_back(static_cast<char>(p.g));
    s.push_back(static_cast<char>(p.r));
    s.push_back(0);
  }
  for (int y = h - 1; y >= 0; --y) {  // rows bottom up
    std::string row(static_cast<std::size_t>(xorRow), '\0');
    for (int x = 0; x < w; ++x) {
      const auto index = std::find(palette.begin(), palette.end(), icon.At(x, y)) - palette.begin();
      char& pair = row[static_cast<std::size_t>(x / 2)];
      // Even x fills the high nibble and odd x fills the low one.
      pair = static_cast<char>(pair | (x % 2 ? index : index << 4));
    }
    s += row;
  }
  // A mask of zero bits leaves every pixel showing.
  s += std::string(static_cast<std::size_t>(andRow * h), '\0');  // every pixel opaque
  return s;
}

}  // namespace cratory::assets

int main(int argc, char** argv) {
  cratory::CommandLine line("cratory-make-assets", "usage: cratory-make-assets RESOURCES_DIR\n",
                            {});
  // When Parse yields a value, the program ends with it without drawing anything.
  if (const auto done = line.Parse(argc, argv)) return *done;
  // Exactly one operand, the resources folder, is accepted; anything else prints the usage.
  if (line.Operands().size() != 1) return line.Usage();
  const std::string resources = line.Operands()[0];
  try {
    const fs::path images = fs::path(resources) / "images";
    const fs::path sounds = fs::path(resources) / "sounds";
    fs::create_directories(images);
    fs::create_directories(sounds);
    // Board sprites are written as BMP without alpha.
    for (const auto& [name, sprite] : BoardSprites())
      Save(Rgb(sprite), images / (name + ".bmp"), "BMP");
    const std::vector<Canvas> toolbar = ToolbarIcons();
    for (std::size_t i = 0; i < toolbar.size(); ++i) {
      // The toolbar PNGs keep alpha and are named by their place in ToolbarIcons, tb0 onwards.
      Save(Rgba32(toolbar[i]), images / ("tb" + std::to_string(i) + ".png"), "PNG");
    }
    const Canvas icon = MainIcon();
    Save(Indexed(icon), images / "mainicon.png", "PNG");
    // The same 32-pixel icon is written twice, as an indexed PNG and as a 16-colour ICO.
    Save(IcoFile16(icon), images / "mainicon.ico");
    const fs::path icons = fs::path(resources) / "icons";
    fs::create_directories(icons);
    for (const int size : kDesktopIconSizes) {
      // Each size goes through Indexed, so any size over 16 colours stops the run.
      Save(Indexed(AppIcon(size)), icons / ("cratory-" + std::to_string(size) + ".png"), "PNG");
    }
    Save(AppIconSvg(), icons / "cratory.svg");
    for (const auto& [name, samples] : Sounds()) Save(WaveFile(samples), sounds / (name + ".wav"));
  } catch (const std::exception& e) {
    // Any exception from drawing or writing ends the run through Fail, so later files are not
    // written.
    return line.Fail(e.what());
  }
  return 0;
}
