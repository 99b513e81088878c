#pragma once
// JPEG and PNG decoding to 8-bit RGB and JPEG encoding, all in memory, every library error returned as text.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "commands/photos/raster.hpp"
#include "lib/command_request.hpp"
#include "lib/result.hpp"

namespace korvenast {

// A decode whose image would take more than this fails.
inline constexpr std::size_t kMaxDecodeBytes = std::size_t(512) << 20;

// Grey becomes three equal channels, an alpha channel is dropped as it is, 16-bit samples become 8-bit.
// Errors are the decoder's own texts.
// With fit_max_dim, a JPEG comes out at fit_within(its size, fit_max_dim), decoded at a reduced DCT scale where
// that still gives enough pixels, so a large photo is never held whole.
Result<RgbImage> decode_jpeg(std::string_view file, std::size_t max_bytes = kMaxDecodeBytes,
                             std::uint32_t fit_max_dim = 0);
Result<RgbImage> decode_png(std::string_view file, std::size_t max_bytes = kMaxDecodeBytes);

// Baseline JPEG at quality 1..100 (0 acts as 1, above 100 as 100), with the standard tables; no EXIF, no profile.
Result<Bytes> encode_jpeg(const RgbImage& image, std::uint8_t quality);

}  // namespace korvenast
