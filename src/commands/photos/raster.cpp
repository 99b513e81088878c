/*
 * Turns an RGB image upright by copying each pixel to its rotated place, and shrinks one by
 * weighted averages. fit_within works out a target size that downscale_area can take.
 * downscale_area asks spans for the footprints along each axis, scales their weights to sum to
 * one, then averages across and down as separate passes. The working buffers are local to each
 * call, so nothing is shared between calls.
 */
#include "commands/photos/raster.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace korvenast {
namespace {

enum class Turn { none, half, quarter_clockwise, quarter_anticlockwise };

// A missing orientation counts as 1, which gives no turn.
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

// Splits source pixels evenly over target footprints. For 5 to 2 the scale is 2.5: the first
// footprint is 0 to 2.5 with weights 1, 1, 0.5 from pixel 0, the second 2.5 to 5 with weights 0.5,
// 1, 1 from pixel 2. The shared pixel 2 is split between them.
std::vector<Span> spans(std::uint32_t source, std::uint32_t target) {
  std::vector<Span> out(target);
  const double scale = static_cast<double>(source) / target;
  for (std::uint32_t i = 0; i < target; ++i) {
    // Computed from i rather than added up step by step, so rounding errors do not build up along
    // the axis.
    const double start = i * scale;
    const double end = std::min<double>(source, (i + 1) * scale);
    const auto first = static_cast<std::uint32_t>(start);
    // Rounding up and taking one off leaves out a pixel that begins just where the footprint ends:
    // an end of 4.0 gives 3, an end of 2.5 gives 2.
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
  // A quarter turn swaps the sides, so a 3 by 2 image becomes 2 by 3.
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
        // In an image 3 wide and 2 high, the top left pixel (0, 0) goes to (1, 0), the top right
        // of the output; anticlockwise it goes to (0, 2), the bottom left.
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
      // The offsets are widened to size_t before multiplying, so a large image does not overflow
      // 32 bits.
      std::memcpy(&out.pixels[(std::size_t(ny) * out.width + nx) * 3], &image.pixels[(std::size_t(y) * w + x) * 3], 3);
    }
  }
  return out;
}

Size fit_within(Size size, std::uint32_t max_dim) {
  if (std::max(size.width, size.height) <= max_dim) return size;
  // The smaller ratio fits both sides: 4000 by 3000 within 1000 gives 0.25, so 1000 by 750. For
  // 5000 by 2 the short side comes to 0.4, rounds to 0 and is raised to 1.
  const double r = std::min(static_cast<double>(max_dim) / size.width, static_cast<double>(max_dim) / size.height);
  const auto side = [r](std::uint32_t n) { return static_cast<std::uint32_t>(std::max<long>(1, std::lround(n * r))); };
  return {side(size.width), side(size.height)};
}

RgbImage downscale_area(const RgbImage& image, Size size) {
  if (size.width == image.width && size.height == image.height) return image;
  auto columns = spans(image.width, size.width);
  auto rows = spans(image.height, size.height);
  // Weights that sum to one, so no pixel is divided.
  for (auto* axis : {&columns, &rows}) {
    for (Span& span : *axis) {
      float total = 0;
      for (const float w : span.weights) total += w;
      for (float& w : span.weights) w /= total;
    }
  }
  // Each source row is shrunk across once, into a few slots that the rows of the output going down reuse.
  const std::size_t out_row = std::size_t(size.width) * 3;
  // As many slots as the longest row span, so the consecutive source rows of one span never share
  // a slot. Going from 5 rows to 2 takes 3 slots: rows 0, 1 and 2 fill them, then the second
  // output row finds row 2 still held and overwrites the other two with rows 3 and 4.
  std::size_t slots = 1;
  for (const Span& span : rows) slots = std::max(slots, span.weights.size());
  std::vector<float> across(slots * out_row);
  std::vector<std::int64_t> held(slots, -1);  // the source row each slot holds
  const auto shrunk = [&](std::uint32_t y) -> const float* {
    float* target = &across[(y % slots) * out_row];
    // The starting value -1 matches no row, so an unfilled slot is always computed.
    if (held[y % slots] == y) return target;
    held[y % slots] = y;
    const std::uint8_t* source = &image.pixels[std::size_t(y) * image.width * 3];
    for (std::uint32_t ox = 0; ox < size.width; ++ox) {
      const Span& span = columns[ox];
      const std::uint8_t* p = source + std::size_t(span.first) * 3;
      float r = 0, g = 0, b = 0;
      for (const float w : span.weights) {
        r += w * p[0];
        g += w * p[1];
        b += w * p[2];
        p += 3;
      }
      target[ox * 3] = r;
      target[ox * 3 + 1] = g;
      target[ox * 3 + 2] = b;
    }
    return target;
  };
  RgbImage out(size.width, size.height);
  std::vector<float> sum(out_row);
  for (std::uint32_t oy = 0; oy < size.height; ++oy) {
    std::fill(sum.begin(), sum.end(), 0.0f);
    const Span& span = rows[oy];
    for (std::size_t k = 0; k < span.weights.size(); ++k) {
      const float w = span.weights[k];
      const float* source = shrunk(span.first + static_cast<std::uint32_t>(k));
      for (std::size_t i = 0; i < out_row; ++i) sum[i] += w * source[i];
    }
    std::uint8_t* target = &out.pixels[std::size_t(oy) * out_row];
    for (std::size_t i = 0; i < out_row; ++i) {
      // Rounds to nearest because the float weights may sum to slightly less than one; cutting off
      // the fraction could turn a white 255 into 254.
      target[i] = static_cast<std::uint8_t>(std::clamp(std::lround(sum[i]), 0L, 255L));
    }
  }
  return out;
}

}  // namespace korvenast
