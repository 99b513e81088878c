#pragma once
// What a photo's EXIF block says of its capture date, orientation and position.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvenast {

struct PhotoExif {
  std::optional<std::string> taken_at;
  std::optional<std::uint32_t> orientation;
  // [latitude, longitude]; none unless both are finite (cameras often write a zero denominator).
  std::optional<std::array<double, 2>> gps;
};

// The EXIF block of a JPEG, PNG or TIFF file held in memory, as libexif loads it ("Exif\0\0" and the TIFF data),
// or none.
std::optional<std::string> find_exif_block(std::string_view file);

// Reads the primary image's fields; a missing or unparsable block gives an empty result, never an error.
PhotoExif read_photo_exif(std::string_view file);

// takenAt from the raw bytes of an ASCII DateTimeOriginal.
std::string capture_date_text(std::string_view ascii_value);

}  // namespace korvenast
