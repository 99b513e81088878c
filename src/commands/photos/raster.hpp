#pragma once
// 8-bit RGB images and the two operations photo import applies: turning upright and shrinking.

#include <cstdint>
#include <optional>
#include <vector>

namespace korvenast {

struct RgbImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // rows top to bottom, 3 bytes a pixel

  RgbImage() = default;
  RgbImage(std::uint32_t w, std::uint32_t h) : width(w), height(h), pixels(std::size_t(w) * h * 3) {}
};

// Turns the image upright for an EXIF orientation: 3/4 half a turn, 5/6 a quarter clockwise, 7/8 three quarters.
// Mirrored orientations rotate like their unmirrored neighbours; anything else leaves the image as it is.
RgbImage apply_orientation(RgbImage image, std::optional<std::uint32_t> orientation);

struct Size {
  std::uint32_t width;
  std::uint32_t height;
};

// The size that fits max_dim when the larger side exceeds it (halves rounded away from zero, at least 1);
// otherwise the size unchanged.
Size fit_within(Size size, std::uint32_t max_dim);

// Area-average resampling down to the given size: each output pixel is the mean of the source pixels under its
// footprint, partly covered ones weighted by the covered fraction.
RgbImage downscale_area(const RgbImage& image, Size size);

}  // namespace korvenast
