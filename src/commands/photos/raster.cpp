#include "commands/photos/raster.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace korvenast {
namespace {

enum class Turn { none, half, quarter_clockwise, quarter_anticlockwise };

Turn turn_for(std::optional<std::uint32_t> orientation) {
  switch (orientation.value_or(1)) {
    case 3:
    case 4:
      return Turn::half;
    case 5:
    case 6:
      return Turn::quarter_clockwise;
    case 7:
    case 8:
      return Turn::quarter_anticlockwise;
    default:
      return Turn::none;
  }
}

// Which source pixels an output pixel's footprint covers along one axis, and by how much.
struct Span {
  std::uint32_t first;
  std::vector<float> weights;  // for first, first + 1, ...
};

std::vector<Span> spans(std::uint32_t source, std::uint32_t target) {
  std::vector<Span> out(target);
  const double scale = static_cast<double>(source) / target;
  for (std::uint32_t i = 0; i < target; ++i) {
    const double start = i * scale;
    const double end = std::min<double>(source, (i + 1) * scale);
    const auto first = static_cast<std::uint32_t>(start);
    const auto last = std::min<std::uint32_t>(source - 1, static_cast<std::uint32_t>(std::ceil(end)) - 1);
    out[i].first = first;
    for (std::uint32_t s = first; s <= last; ++s) {
      const double covered = std::min<double>(end, s + 1.0) - std::max<double>(start, s);
      out[i].weights.push_back(static_cast<float>(std::max(0.0, covered)));
    }
  }
  return out;
}

}  // namespace

RgbImage apply_orientation(RgbImage image, std::optional<std::uint32_t> orientation) {
  const Turn turn = turn_for(orientation);
  if (turn == Turn::none) return image;
  const std::uint32_t w = image.width;
  const std::uint32_t h = image.height;
  RgbImage out = turn == Turn::half ? RgbImage(w, h) : RgbImage(h, w);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint32_t nx = 0;
      std::uint32_t ny = 0;
      switch (turn) {
        case Turn::half:
          nx = w - 1 - x;
          ny = h - 1 - y;
          break;
        case Turn::quarter_clockwise:
          nx = h - 1 - y;
          ny = x;
          break;
        case Turn::quarter_anticlockwise:
          nx = y;
          ny = w - 1 - x;
          break;
        case Turn::none:
          break;
      }
      std::memcpy(&out.pixels[(std::size_t(ny) * out.width + nx) * 3], &image.pixels[(std::size_t(y) * w + x) * 3], 3);
    }
  }
  return out;
}

Size fit_within(Size size, std::uint32_t max_dim) {
  if (std::max(size.width, size.height) <= max_dim) return size;
  const double r = std::min(static_cast<double>(max_dim) / size.width, static_cast<double>(max_dim) / size.height);
  const auto side = [r](std::uint32_t n) { return static_cast<std::uint32_t>(std::max<long>(1, std::lround(n * r))); };
  return {side(size.width), side(size.height)};
}

RgbImage downscale_area(const RgbImage& image, Size size) {
  if (size.width == image.width && size.height == image.height) return image;
  const auto columns = spans(image.width, size.width);
  const auto rows = spans(image.height, size.height);
  RgbImage out(size.width, size.height);
  std::vector<float> sum(std::size_t(size.width) * 3);
  std::vector<float> row(std::size_t(size.width) * 3);
  for (std::uint32_t oy = 0; oy < size.height; ++oy) {
    std::fill(sum.begin(), sum.end(), 0.0f);
    float row_total = 0;
    for (std::size_t k = 0; k < rows[oy].weights.size(); ++k) {
      const float wy = rows[oy].weights[k];
      if (wy <= 0) continue;
      const std::uint8_t* source = &image.pixels[std::size_t(rows[oy].first + k) * image.width * 3];
      // One source row shrunk horizontally, then added with its vertical weight.
      for (std::uint32_t ox = 0; ox < size.width; ++ox) {
        float r = 0, g = 0, b = 0, total = 0;
        const Span& span = columns[ox];
        for (std::size_t j = 0; j < span.weights.size(); ++j) {
          const float wx = span.weights[j];
          const std::uint8_t* p = source + std::size_t(span.first + j) * 3;
          r += wx * p[0];
          g += wx * p[1];
          b += wx * p[2];
          total += wx;
        }
        row[ox * 3] = r / total;
        row[ox * 3 + 1] = g / total;
        row[ox * 3 + 2] = b / total;
      }
      for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += wy * row[i];
      row_total += wy;
    }
    std::uint8_t* target = &out.pixels[std::size_t(oy) * size.width * 3];
    for (std::size_t i = 0; i < sum.size(); ++i) {
      target[i] = static_cast<std::uint8_t>(std::clamp(std::lround(sum[i] / row_total), 0L, 255L));
    }
  }
  return out;
}

}  // namespace korvenast
