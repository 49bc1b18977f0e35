#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/assets/raster.h"

namespace cratory::assets {

inline constexpr int kSpriteSize = 30;
inline constexpr int kToolbarSize = 16;
inline constexpr int kIconSize = 32;
inline constexpr int kSampleRate = 22050;

template <typename T>
using Named = std::vector<std::pair<std::string, T>>;

// The fourteen board pictures, by file name without extension.
Named<Canvas> BoardSprites();
// The eight toolbar pictures, tb0 ... tb7.
std::vector<Canvas> ToolbarIcons();
// The program icon; it uses at most 16 colours.
Canvas MainIcon();
// The same crate drawn for the desktop at size x size pixels, any size from 16 up.
Canvas AppIcon(int size);
// The sizes the desktop's icon theme gets, each drawn at that size.
inline constexpr int kDesktopIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
// The crate for the icon theme's scalable folder: an SVG picture of the largest
// size's pixels as rectangles and polygons.
std::string AppIconSvg();

// The six sound cues, by file name without extension: mono samples at kSampleRate.
Named<std::vector<std::int16_t>> Sounds();
// A RIFF/WAVE file of 16-bit mono PCM.
std::string WaveFile(const std::vector<std::int16_t>& samples);
// A Windows icon file with one 32 x 32 image in a 16-colour palette.
std::string IcoFile16(const Canvas& icon);

}  // namespace cratory::assets
