/*
 * Turns one photo file into an upright JPEG in a job's folder, with a smaller preview on request,
 * and describes the result as JSON. import_photo reads the file once and uses the same bytes for
 * the EXIF data and for the pixels, which are then decoded, rotated, shrunk, encoded and written
 * in that order. The date and position travel in the reply, because the new JPEG carries no EXIF.
 * A step that fails ends the import with an error text.
 */
#include "commands/photos/import_photo.hpp"

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "commands/photos/codecs.hpp"
#include "commands/photos/photo_exif.hpp"
#include "commands/photos/raster.hpp"
#include "commands/sidecar/job_dirs.hpp"
#include "lib/arguments.hpp"
#include "lib/json_text.hpp"
#include "lib/text.hpp"
#include "lib/whole_file.hpp"

namespace korvenast {
namespace {

enum class ImageFormat { jpeg, png, unsupported };

// Changes only A to Z, whatever the locale, so the bytes of a non-ASCII UTF-8 name pass through
// untouched.
std::string lower_ascii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Chosen by the extension alone: the content is not sniffed.
ImageFormat format_of(const std::filesystem::path& path) {
  const std::string extension = lower_ascii(path.extension().string());
  if (extension == ".jpg" || extension == ".jpeg" || extension == ".jfif") return ImageFormat::jpeg;
  if (extension == ".png" || extension == ".apng") return ImageFormat::png;
  return ImageFormat::unsupported;
}

// The name used in error messages. A path that ends in a slash has no file name, hence the
// fallback.
std::string display_name(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  return name.empty() ? "photo" : utf8_lossy(name);
}

// Only chooses the wording of a failure: format_of already counts these extensions as unsupported,
// so the decode has failed by the time this is asked.
bool is_heic_path(const std::string& path) {
  const std::string lower = lower_ascii(path);
  return lower.ends_with(".heic") || lower.ends_with(".heif");
}

// A JPEG comes back already fitted to max_dim; a PNG whole.
Result<RgbImage> decode_photo(const std::filesystem::path& path, const Result<std::string>& file,
                              std::uint32_t max_dim) {
  const ImageFormat format = format_of(path);
  // Checked before the read result, so a missing .gif is reported as an unknown format and not as
  // a read error.
  if (format == ImageFormat::unsupported) return fail("The image format could not be determined");
  if (!file) return fail(file.error());
  return format == ImageFormat::jpeg ? decode_jpeg(file.value(), kMaxDecodeBytes, max_dim) : decode_png(file.value());
}

Result<void> write_photo(const std::filesystem::path& target, const Bytes& bytes) {
  // Empties a file that already exists, so importing again with the same job and index replaces
  // the earlier copy.
  std::FILE* out = std::fopen(target.c_str(), "wb");
  if (!out) return fail("write: " + system_error_text(errno));
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  // Saved at once because fclose may change errno. fclose can itself fail when it flushes buffered
  // bytes, so its result counts too, and the error reported is that of whichever step failed
  // first.
  const int write_error = errno;
  if (std::fclose(out) != 0 || !written) return fail("write: " + system_error_text(written ? errno : write_error));
  return {};
}

}  // namespace

std::string imported_photo_json(const ImportedPhoto& photo) {
  // A missing position or date is written as null, while a missing preview leaves its key out
  // altogether.
  std::string gps = "null";
  if (photo.gps) gps = "[" + json_number_text((*photo.gps)[0]) + "," + json_number_text((*photo.gps)[1]) + "]";
  return "{\"jpegPath\":" + json_string_text(photo.jpeg_path) + ",\"width\":" + std::to_string(photo.width) +
         ",\"height\":" + std::to_string(photo.height) +
         ",\"takenAt\":" + (photo.taken_at ? json_string_text(*photo.taken_at) : "null") + ",\"gps\":" + gps +
         (photo.preview_path ? ",\"previewPath\":" + json_string_text(*photo.preview_path) : "") + "}";
}

std::string photo_file_name(std::uint32_t index, bool preview) {
  // Room for the longest name, "preview-4294967295.jpg", 22 characters and the terminator. Index 7
  // gives photo-0007.jpg, and 12345 keeps all five digits.
  char name[40];
  std::snprintf(name, sizeof name, preview ? "preview-%04u.jpg" : "photo-%04u.jpg", index);
  return name;
}

Result<ImportedPhoto> import_photo(const std::string& job_id, const std::string& path, std::uint32_t index,
                                   std::optional<std::uint32_t> max_dim, std::optional<std::uint8_t> quality,
                                   std::optional<std::uint32_t> preview_dim) {
  auto folder = ensure_job_dir(job_id);
  if (!folder) return std::move(folder).take_error();
  const std::filesystem::path source(path);
  const std::string name = display_name(source);

  // Refused before reading when it is larger than any image we would decode.
  const auto file = read_whole_file(path, kMaxDecodeBytes,
                                    "file is too large (over " + std::to_string(kMaxDecodeBytes >> 20) + " MiB)");
  // A failed read is not reported here: it leaves the EXIF data empty and goes on to decode_photo,
  // so that its error gets the photo's name in front like a decoding error.
  const PhotoExif exif = file ? read_photo_exif(file.value()) : PhotoExif{};

  const std::uint32_t fit_dim = max_dim.value_or(kDefaultPhotoMaxDim);
  auto decoded = decode_photo(source, file, fit_dim);
  if (!decoded) {
    if (is_heic_path(path)) return fail(name + ": HEIC photos aren't supported yet — export as JPEG from Photos first");
    return fail(name + ": could not read image (" + decoded.error() + ")");
  }
  // The rotation has to be done in the pixels, since no orientation tag is written to the new
  // file. It comes before the final size is worked out because a quarter turn swaps width and
  // height.
  RgbImage upright = apply_orientation(std::move(*decoded), exif.orientation);
  const Size size = fit_within({upright.width, upright.height}, fit_dim);
  // Mostly for PNGs, which arrive at full size; a JPEG was already fitted while it was decoded.
  // Without a shrink the pixels are moved out, so upright must not be used below.
  const bool shrink = size.width != upright.width || size.height != upright.height;
  const RgbImage image = shrink ? downscale_area(upright, size) : std::move(upright);

  const std::uint8_t jpeg_quality = quality.value_or(kDefaultPhotoQuality);
  auto jpeg = encode_jpeg(image, jpeg_quality);
  if (!jpeg) return fail("encode: " + jpeg.error());
  const std::filesystem::path target = *folder / photo_file_name(index);
  if (auto written = write_photo(target, *jpeg); !written) return std::move(written).take_error();
  ImportedPhoto photo{utf8_lossy(target.string()), image.width, image.height, exif.taken_at, exif.gps, std::nullopt};
  if (preview_dim) {
    // From the pixels already in hand: a list of photos never decodes the camera's picture again.
    const Size small = fit_within({image.width, image.height}, *preview_dim);
    // A photo that already fits the preview size is encoded again at its own size, so a successful
    // import that was asked for a preview has a preview path.
    const bool smaller = small.width != image.width || small.height != image.height;
    auto preview = encode_jpeg(smaller ? downscale_area(image, small) : image, jpeg_quality);
    if (!preview) return fail("encode: " + preview.error());
    const std::filesystem::path preview_target = *folder / photo_file_name(index, true);
    if (auto written = write_photo(preview_target, *preview); !written) return std::move(written).take_error();
    photo.preview_path = utf8_lossy(preview_target.string());
  }
  return photo;
}

void register_photo_commands(CommandTable& table) {
  // Decoding and resizing a camera photo takes a noticeable moment: it runs off the UI thread.
  table.job("import_photo", [](const CommandCall& call) -> JobWork {
    // The arguments are taken from the call here, and the job owns its copies, so it can run after
    // the handler has returned.
    auto job_id = call.arg<std::string>("jobId");
    auto path = call.input_path("path");
    const auto index = call.arg<std::uint32_t>("index");
    const auto max_dim = call.arg<std::optional<std::uint32_t>>("maxDim");
    const auto quality = call.arg<std::optional<std::uint8_t>>("quality");
    const auto preview_dim = call.arg<std::optional<std::uint32_t>>("previewDim");
    return [job_id = std::move(job_id), path = std::move(path), index, max_dim, quality, preview_dim] {
      auto photo = import_photo(job_id, path, index, max_dim, quality, preview_dim);
      if (!photo) return to_reply(Result<Json>(std::move(photo).take_error()));
      return reply_json_text(imported_photo_json(*photo));
    };
  });
}

}  // namespace korvenast
