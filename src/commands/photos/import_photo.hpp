#pragma once
// import_photo: one chosen photo becomes an upright, bounded JPEG in the job folder, with its EXIF date and position.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "lib/command_request.hpp"
#include "lib/result.hpp"
#include "lib/router.hpp"

namespace korvenast {

struct ImportedPhoto {
  std::string jpeg_path;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::optional<std::string> taken_at;
  std::optional<std::array<double, 2>> gps;
  // A smaller copy beside it, made from the same decoded picture when one was asked for.
  std::optional<std::string> preview_path;
};

inline constexpr std::uint32_t kDefaultPhotoMaxDim = 1600;
inline constexpr std::uint8_t kDefaultPhotoQuality = 80;

// {"jpegPath", "width", "height", "takenAt", "gps"} in that order, the coordinates in their shortest form, then
// "previewPath" when there is a preview.
std::string imported_photo_json(const ImportedPhoto& photo);

// "photo-" and the index padded to four digits, ".jpg"; its preview's name starts "preview-" instead, so that
// the photos' copies in a job folder are told apart by name alone.
std::string photo_file_name(std::uint32_t index, bool preview = false);

// With `preview_dim`, also writes a copy fitted within it (never larger than the main one) for lists of photos.
Result<ImportedPhoto> import_photo(const std::string& job_id, const std::string& path, std::uint32_t index,
                                   std::optional<std::uint32_t> max_dim, std::optional<std::uint8_t> quality,
                                   std::optional<std::uint32_t> preview_dim = std::nullopt);

void register_photo_commands(CommandTable& table);

}  // namespace korvenast
