/*
 * Finds the EXIF data inside a JPEG, PNG or TIFF file and takes from it the capture date, the
 * orientation and the GPS position. find_exif_block returns a copy that starts with the EXIF
 * header whatever the container, so that libexif can load the three alike; read_photo_exif then
 * looks up single entries and converts them in the byte order the block declares. Nothing here
 * reports an error: data that is absent or malformed leaves its field empty, and one bad field
 * does not cost the others.
 */
#include "commands/photos/photo_exif.hpp"

#include <libexif/exif-data.h>

#include <cmath>
#include <memory>
#include <vector>

namespace korvenast {
namespace {

// The length is given because the text contains NULs: without it the view would stop at the first
// one and lose the last two bytes.
constexpr std::string_view kExifHeader("Exif\0\0", 6);
constexpr ExifTag kTagDateTimeOriginal = static_cast<ExifTag>(0x9003);
constexpr ExifTag kTagOrientation = static_cast<ExifTag>(0x0112);
// These small numbers identify a tag only together with the GPS directory; other directories reuse
// them, so they are looked up with EXIF_IFD_GPS.
constexpr ExifTag kTagGpsLatitudeRef = static_cast<ExifTag>(1);
constexpr ExifTag kTagGpsLatitude = static_cast<ExifTag>(2);
constexpr ExifTag kTagGpsLongitudeRef = static_cast<ExifTag>(3);
constexpr ExifTag kTagGpsLongitude = static_cast<ExifTag>(4);

// The caller makes sure that four bytes are there. Each goes through an unsigned type first, since
// a plain char of 0x80 or more may be negative and would spread ones over the higher bits. 00 00
// 01 02 gives 258.
std::uint32_t big_endian32(std::string_view bytes, std::size_t at) {
  return (std::uint32_t(std::uint8_t(bytes[at])) << 24) | (std::uint32_t(std::uint8_t(bytes[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(bytes[at + 2])) << 8) | std::uint32_t(std::uint8_t(bytes[at + 3]));
}

// The APP1 segment that starts with the EXIF header, searched among the segments before the scan data.
std::optional<std::string> jpeg_exif(std::string_view file) {
  // Skips the start-of-image marker, which find_exif_block has already checked.
  std::size_t at = 2;
  while (at + 4 <= file.size()) {
    if (std::uint8_t(file[at]) != 0xFF) return std::nullopt;
    const std::uint8_t marker = std::uint8_t(file[at + 1]);
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;   // end of image, start of scan
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // markers without a length
      at += 2;
      continue;
    }
    // The length counts its own two bytes but not the marker. A length of 16 therefore means a
    // body of 14 bytes and a next segment 18 bytes further on; anything below 2 is malformed.
    const std::size_t length = (std::size_t(std::uint8_t(file[at + 2])) << 8) | std::uint8_t(file[at + 3]);
    if (length < 2 || at + 2 + length > file.size()) return std::nullopt;
    const std::string_view body = file.substr(at + 4, length - 2);
    // APP1 segments also carry other data, such as XMP, so one without this header is passed over
    // and the search goes on.
    if (marker == 0xE1 && body.substr(0, kExifHeader.size()) == kExifHeader) return std::string(body);
    at += 2 + length;
  }
  return std::nullopt;
}

// The "eXIf" chunk holds the TIFF data without the EXIF header.
std::optional<std::string> png_exif(std::string_view file) {
  // Starts behind the 8-byte signature. A chunk takes 12 bytes besides its data: length, type and
  // checksum.
  std::size_t at = 8;
  while (at + 12 <= file.size()) {
    const std::size_t length = big_endian32(file, at);
    // The loop condition keeps this subtraction from wrapping. In a 100-byte file, a chunk at 33
    // may hold at most 55 bytes.
    if (length > file.size() - at - 12) return std::nullopt;
    const std::string_view type = file.substr(at + 4, 4);
    if (type == "eXIf") return std::string(kExifHeader) + std::string(file.substr(at + 8, length));
    if (type == "IEND") return std::nullopt;
    at += 12 + length;
  }
  return std::nullopt;
}

struct ExifDataFree {
  void operator()(ExifData* data) const { exif_data_unref(data); }
};

// Null when the directory lacks the tag. The entry belongs to data and must not be used after it
// is released.
ExifEntry* entry_in(ExifData* data, ExifIfd ifd, ExifTag tag) { return exif_content_get_entry(data->ifd[ifd], tag); }

std::string_view entry_bytes(const ExifEntry* entry) {
  return entry->data ? std::string_view(reinterpret_cast<const char*>(entry->data), entry->size) : std::string_view();
}

void append_quoted(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char ch : text) {
    // Works on the unsigned value, so bytes above 0x7E take the hex form: 0xE9 becomes \xe9, from
    // its upper four bits and then its lower four.
    const auto c = static_cast<std::uint8_t>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c >= 0x20 && c <= 0x7E) {
      out += ch;
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  out += '"';
}

// A value that is not text, in the same generic form: its numbers separated by ", ".
std::string numeric_value_text(const ExifEntry* entry, ExifByteOrder order) {
  const std::size_t width = exif_format_get_size(entry->format);
  std::string out;
  // Limited by the declared count and by the bytes really held: a SHORT entry that claims 3 values
  // in 4 bytes yields 2. A format of unknown size has width 0 and yields empty text.
  for (unsigned long i = 0; width != 0 && i < entry->components && (i + 1) * width <= entry->size; ++i) {
    const unsigned char* at = entry->data + i * width;
    if (!out.empty()) out += ", ";
    switch (entry->format) {
      case EXIF_FORMAT_BYTE:
      case EXIF_FORMAT_UNDEFINED:
        out += std::to_string(*at);
        break;
      case EXIF_FORMAT_SBYTE:
        out += std::to_string(static_cast<signed char>(*at));
        break;
      case EXIF_FORMAT_SHORT:
        out += std::to_string(exif_get_short(at, order));
        break;
      case EXIF_FORMAT_SSHORT:
        out += std::to_string(exif_get_sshort(at, order));
        break;
      case EXIF_FORMAT_LONG:
        out += std::to_string(exif_get_long(at, order));
        break;
      case EXIF_FORMAT_SLONG:
        out += std::to_string(exif_get_slong(at, order));
        break;
      case EXIF_FORMAT_RATIONAL: {
        const ExifRational r = exif_get_rational(at, order);
        out += std::to_string(r.numerator) + "/" + std::to_string(r.denominator);
        break;
      }
      case EXIF_FORMAT_SRATIONAL: {
        const ExifSRational r = exif_get_srational(at, order);
        out += std::to_string(r.numerator) + "/" + std::to_string(r.denominator);
        break;
      }
      // Formats with a size but no case above, such as floating-point ones, give one question mark
      // per value.
      default:
        out += "?";
        break;
    }
  }
  return out;
}

std::optional<std::uint32_t> first_integer(const ExifEntry* entry, ExifByteOrder order) {
  // Accepts a null entry, so a lookup can be passed in directly. The size is checked again for
  // each format before its bytes are read.
  if (!entry || entry->components == 0 || !entry->data) return std::nullopt;
  switch (entry->format) {
    case EXIF_FORMAT_BYTE:
      if (entry->size >= 1) return entry->data[0];
      break;
    case EXIF_FORMAT_SHORT:
      if (entry->size >= 2) return exif_get_short(entry->data, order);
      break;
    case EXIF_FORMAT_LONG:
      if (entry->size >= 4) return exif_get_long(entry->data, order);
      break;
    default:
      break;
  }
  return std::nullopt;
}

// Degrees + minutes / 60 + seconds / 3600 of a RATIONAL field with at least three components.
std::optional<double> coordinate(const ExifEntry* entry, ExifByteOrder order) {
  // 24 bytes are three rationals of 8 bytes, each a 32-bit numerator and denominator.
  if (!entry || entry->format != EXIF_FORMAT_RATIONAL || entry->components < 3 || entry->size < 24) {
    return std::nullopt;
  }
  double parts[3];
  for (int i = 0; i < 3; ++i) {
    const ExifRational r = exif_get_rational(entry->data + 8 * i, order);
    // A zero denominator gives infinity or NaN here instead of a trap, and read_photo_exif drops
    // the position for it. With 48/1, 51/1 and 2952/100 the result is 48 + 0.85 + 0.0082 =
    // 48.8582.
    parts[i] = static_cast<double>(r.numerator) / static_cast<double>(r.denominator);
  }
  return parts[0] + parts[1] / 60.0 + parts[2] / 3600.0;
}

// -1 when the reference is text holding the capital letter anywhere, else +1.
double gps_ref_sign(ExifData* data, ExifTag reference, char letter) {
  const ExifEntry* entry = entry_in(data, EXIF_IFD_GPS, reference);
  // Without a usable reference the coordinate stays positive, that is north or east.
  if (!entry || entry->format != EXIF_FORMAT_ASCII) return 1.0;
  return entry_bytes(entry).find(letter) != std::string_view::npos ? -1.0 : 1.0;
}

// Needs at least 19 characters, which the caller checks. Only the shape is tested, not the ranges,
// so a month of 13 passes.
bool digits_and_separators(std::string_view s) {
  for (std::size_t i = 0; i < 19; ++i) {
    const char c = s[i];
    if (i == 4 || i == 7 || i == 13 || i == 16) {
      if (c != ':') return false;
    } else if (i == 10) {
      if (c != ' ') return false;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  return true;
}

// Tests for both blank forms in one pass: 19 spaces, or spaces with the colons left in their
// places.
bool unknown_date(std::string_view s) {
  if (s.size() != 19) return false;
  bool all_blank = true;
  bool blank_with_colons = true;
  for (std::size_t i = 0; i < 19; ++i) {
    const bool colon_place = i == 4 || i == 7 || i == 13 || i == 16;
    if (s[i] != ' ') all_blank = false;
    if (s[i] != (colon_place ? ':' : ' ')) blank_with_colons = false;
  }
  return all_blank || blank_with_colons;
}

std::string taken_at_text(const ExifEntry* entry, ExifByteOrder order) {
  if (entry->format != EXIF_FORMAT_ASCII) return numeric_value_text(entry, order);
  return capture_date_text(entry_bytes(entry));
}

}  // namespace

std::optional<std::string> find_exif_block(std::string_view file) {
  // The container is recognised by its first bytes, not by the file's name. Where substr is used
  // below, a file that is too short gives a shorter view, which simply doesn't match.
  if (file.size() >= 2 && std::uint8_t(file[0]) == 0xFF && std::uint8_t(file[1]) == 0xD8) return jpeg_exif(file);
  if (file.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) return png_exif(file);
  if (file.substr(0, 4) == std::string_view("II*\0", 4) || file.substr(0, 4) == std::string_view("MM\0*", 4)) {
    return std::string(kExifHeader) + std::string(file);
  }
  return std::nullopt;
}

std::string capture_date_text(std::string_view value) {
  const std::string_view first = value.substr(0, value.find('\0'));
  if (unknown_date(first)) return "unknown";
  // Text after the nineteenth character is dropped, and only the two date colons are changed:
  // "2024:05:01 10:20:30" becomes "2024-05-01 10:20:30".
  if (first.size() >= 19 && digits_and_separators(first)) {
    std::string text(first.substr(0, 19));
    text[4] = '-';
    text[7] = '-';
    return text;
  }
  // Every NUL-separated string of the value, quoted; a final NUL ends the last string.
  std::vector<std::string_view> strings;
  std::string_view rest = value;
  while (!rest.empty()) {
    const std::size_t nul = rest.find('\0');
    strings.push_back(rest.substr(0, nul));
    if (nul == std::string_view::npos) break;
    rest.remove_prefix(nul + 1);
  }
  // An empty value still counts as one empty string, so the result is a pair of quotes and not
  // empty text.
  if (strings.empty()) strings.emplace_back();
  std::string out;
  for (const auto s : strings) {
    if (!out.empty()) out += ", ";
    append_quoted(out, s);
  }
  return out;
}

PhotoExif read_photo_exif(std::string_view file) {
  PhotoExif exif;
  const auto block = find_exif_block(file);
  if (!block) return exif;
  std::unique_ptr<ExifData, ExifDataFree> data(exif_data_new());
  if (!data) return exif;
  // Loading must not rewrite the tags it finds (the "fixes" add defaults and drop what they dislike).
  exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
  exif_data_unset_option(data.get(), EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
  // Returns no status: a block that libexif cannot parse shows only as missing entries. The
  // options above take effect during loading, so they have to be set before it.
  exif_data_load_data(data.get(), reinterpret_cast<const unsigned char*>(block->data()),
                      static_cast<unsigned int>(block->size()));
  // Known only after loading, since it comes from the start of the TIFF data.
  const ExifByteOrder order = exif_data_get_byte_order(data.get());

  if (const ExifEntry* date = entry_in(data.get(), EXIF_IFD_EXIF, kTagDateTimeOriginal)) {
    exif.taken_at = taken_at_text(date, order);
  }
  exif.orientation = first_integer(entry_in(data.get(), EXIF_IFD_0, kTagOrientation), order);
  const auto latitude = coordinate(entry_in(data.get(), EXIF_IFD_GPS, kTagGpsLatitude), order);
  const auto longitude =
      latitude ? coordinate(entry_in(data.get(), EXIF_IFD_GPS, kTagGpsLongitude), order) : std::nullopt;
  // The position is kept only when both halves are usable. South and west become negative, so 2.5
  // with reference W is stored as -2.5.
  if (latitude && longitude && std::isfinite(*latitude) && std::isfinite(*longitude)) {
    exif.gps = std::array<double, 2>{*latitude * gps_ref_sign(data.get(), kTagGpsLatitudeRef, 'S'),
                                     *longitude * gps_ref_sign(data.get(), kTagGpsLongitudeRef, 'W')};
  }
  return exif;
}

}  // namespace korvenast
