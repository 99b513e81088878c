/*
 * Checks the photo import from file bytes to the JPEG written into the job's folder: decoding JPEG
 * and PNG, turning and scaling, reading date and position from EXIF, refusal texts and the JSON
 * reply. Most test pictures are built in memory: tiff_block lays out an EXIF block, camera_jpeg or
 * png_file encodes pixels with it, and put saves the result for import to read. Camera pictures
 * have red, blue and white areas, so colour_at can tell after lossy coding which way up a picture
 * came out. Size, date and reply functions are also tested without files.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>

#include "commands/photos/codecs.hpp"
#include "commands/photos/import_photo.hpp"
#include "commands/photos/photo_exif.hpp"
#include "commands/photos/raster.hpp"
#include "lib/whole_file.hpp"

namespace korvenast {
namespace {

namespace fs = std::filesystem;

// --- Hand-built EXIF: a little-endian TIFF block with IFD0, its Exif and GPS directories and a thumbnail IFD.

enum Type : std::uint16_t { BYTE = 1, ASCII = 2, SHORT = 3, LONG = 4, RATIONAL = 5 };

// A directory entry before layout: data holds the value's bytes as stored, and count is the number
// of values, not of bytes.
struct Tag {
  std::uint16_t id;
  std::uint16_t type;
  std::uint32_t count;
  std::string data;
};

void put16(std::string& out, std::uint16_t v) { out.append({char(v & 0xFF), char(v >> 8)}); }
void put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
}
// Adds no closing zero; a caller that wants one puts it in the text.
Tag ascii(std::uint16_t id, std::string text) { return {id, ASCII, static_cast<std::uint32_t>(text.size()), text}; }
Tag short_tag(std::uint16_t id, std::uint16_t value) {
  std::string d;
  put16(d, value);
  return {id, SHORT, 1, d};
}
// Each pair takes 8 bytes, too many for the entry's own 4, so write_ifd places them behind the
// directory.
Tag rationals(std::uint16_t id, std::vector<std::pair<std::uint32_t, std::uint32_t>> values) {
  std::string d;
  for (auto [n, den] : values) {
    put32(d, n);
    put32(d, den);
  }
  return {id, RATIONAL, static_cast<std::uint32_t>(values.size()), d};
}

// Has to agree with what write_ifd writes, since tiff_block derives the offsets from it: 2 bytes
// for the count, 12 for each entry, 4 for the next offset, then values over 4 bytes, padded to an
// even length. One 20-byte date gives 2 + 12 + 4 + 20 = 38.
std::size_t ifd_size(const std::vector<Tag>& tags) {
  std::size_t size = 2 + 12 * tags.size() + 4;
  for (const auto& t : tags) size += t.data.size() > 4 ? (t.data.size() + 1) / 2 * 2 : 0;
  return size;
}

void write_ifd(std::string& out, std::vector<Tag> tags, std::uint32_t next) {
  // The offsets count from the start of out, so out must hold the TIFF block and nothing in front
  // of it.
  const std::uint32_t start = static_cast<std::uint32_t>(out.size());
  std::uint32_t extra = start + 2 + 12 * static_cast<std::uint32_t>(tags.size()) + 4;
  std::string extras;
  put16(out, static_cast<std::uint16_t>(tags.size()));
  for (const auto& t : tags) {
    put16(out, t.id);
    put16(out, t.type);
    put32(out, t.count);
    // Up to 4 bytes stand in the entry itself, filled up with zeros; longer data leaves its offset
    // there.
    if (t.data.size() <= 4) {
      out += t.data + std::string(4 - t.data.size(), '\0');
    } else {
      put32(out, extra + static_cast<std::uint32_t>(extras.size()));
      extras += t.data;
      if (extras.size() % 2) extras += '\0';
    }
  }
  put32(out, next);
  out += extras;
}

struct Exif {
  std::vector<Tag> ifd0, exif, gps, thumbnail;
};

std::string tiff_block(Exif e) {
  // Pointer tags first, so every size is known before anything is written.
  const std::uint32_t ifd0_at = 8;
  std::vector<Tag> ifd0 = e.ifd0;
  // Four zero bytes hold the place until the offset is known. They already have the final length,
  // so filling it in later changes no size.
  if (!e.exif.empty()) ifd0.push_back({0x8769, LONG, 1, std::string(4, '\0')});
  if (!e.gps.empty()) ifd0.push_back({0x8825, LONG, 1, std::string(4, '\0')});
  // With a date and a GPS directory and nothing else in IFD0, IFD0 takes 2 + 24 + 4 = 30 bytes, so
  // the Exif directory is at 38; with its 38 bytes the GPS one follows at 76.
  std::uint32_t at = ifd0_at + static_cast<std::uint32_t>(ifd_size(ifd0));
  const std::uint32_t exif_at = at;
  at += e.exif.empty() ? 0 : static_cast<std::uint32_t>(ifd_size(e.exif));
  const std::uint32_t gps_at = at;
  at += e.gps.empty() ? 0 : static_cast<std::uint32_t>(ifd_size(e.gps));
  const std::uint32_t thumbnail_at = at;
  for (auto& t : ifd0) {
    if (t.id == 0x8769) t.data.clear(), put32(t.data, exif_at);
    if (t.id == 0x8825) t.data.clear(), put32(t.data, gps_at);
  }
  // Little-endian mark and the number 42, whose low byte is the '*', then the offset of IFD0.
  std::string out = "II*";
  out += '\0';
  put32(out, ifd0_at);
  // The thumbnail directory is reached through IFD0's next offset and not through a tag.
  write_ifd(out, ifd0, e.thumbnail.empty() ? 0 : thumbnail_at);
  if (!e.exif.empty()) write_ifd(out, e.exif, 0);
  if (!e.gps.empty()) write_ifd(out, e.gps, 0);
  if (!e.thumbnail.empty()) write_ifd(out, e.thumbnail, 0);
  return out;
}

// The JPEG with the EXIF block put in as APP1 right after its start marker.
std::string with_exif(const std::string& bytes, const std::optional<Exif>& exif) {
  if (!exif) return bytes;
  const std::string body = std::string("Exif\0\0", 6) + tiff_block(*exif);
  std::string app1 = "\xFF\xE1";
  // The segment length is big-endian, unlike the TIFF block, and counts its own 2 bytes but not
  // the marker.
  app1 += char((body.size() + 2) >> 8);
  app1 += char((body.size() + 2) & 0xFF);
  return bytes.substr(0, 2) + app1 + body + bytes.substr(2);
}

// A JPEG whose left half is red and right half blue, top rows white, with the EXIF block as APP1.
std::string camera_jpeg(std::uint32_t w, std::uint32_t h, const std::optional<Exif>& exif) {
  RgbImage image(w, h);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = &image.pixels[(std::size_t(y) * w + x) * 3];
      const bool top = y < h / 4;
      const bool left = x < w / 2;
      p[0] = top ? 255 : left ? 255 : 0;
      p[1] = top ? 255 : 0;
      p[2] = top ? 255 : left ? 0 : 255;
    }
  }
  auto jpeg = encode_jpeg(image, 90);
  return with_exif(std::string(jpeg->begin(), jpeg->end()), exif);
}

std::string png_file(std::uint32_t w, std::uint32_t h, int color_type, int bit_depth, const std::string& samples,
                     const std::optional<std::string>& exif_tiff = std::nullopt) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng hands each piece to this callback, which appends it to out through the pointer given
  // here.
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(data), n);
      },
      nullptr);
  png_set_IHDR(png, info, w, h, bit_depth, color_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Has to come before png_write_info, which writes the chunks that precede the picture data.
  if (exif_tiff)
    png_set_eXIf_1(png, info, static_cast<png_uint_32>(exif_tiff->size()),
                   reinterpret_cast<png_bytep>(const_cast<char*>(exif_tiff->data())));
  png_write_info(png, info);
  // samples holds the rows one after another without gaps, so its size must be a multiple of h.
  const std::size_t row_bytes = samples.size() / h;
  for (std::uint32_t y = 0; y < h; ++y) {
    png_write_row(png, reinterpret_cast<png_const_bytep>(samples.data() + y * row_bytes));
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

const std::array<std::uint8_t, 3> kRed{255, 0, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255};

// Which of red, blue and white a decoded pixel is closest to.
std::string colour_at(const RgbImage& image, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = &image.pixels[(std::size_t(y) * image.width + x) * 3];
  std::map<int, std::string> by_distance;
  for (auto [name, c] : {std::pair{"red", kRed}, std::pair{"blue", kBlue}, std::pair{"white", kWhite}}) {
    // The map is sorted by distance, so its first entry is the nearest colour.
    by_distance[std::abs(p[0] - c[0]) + std::abs(p[1] - c[1]) + std::abs(p[2] - c[2])] = name;
  }
  return by_distance.begin()->second;
}

class Photos : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep tests that run at the same time out of each other's folders.
    // The runtime folder is pointed here too, so the imported files land below base_ and go with
    // it in TearDown.
    base_ = fs::temp_directory_path() / ("korvenast-photos-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(base_);
    fs::create_directories(base_);
    ::setenv("XDG_RUNTIME_DIR", base_.c_str(), 1);
  }
  void TearDown() override { fs::remove_all(base_); }
  std::string put(const std::string& name, const std::string& bytes) {
    std::ofstream(base_ / name, std::ios::binary) << bytes;
    return (base_ / name).string();
  }
  Result<ImportedPhoto> import(const std::string& path, std::uint32_t index = 0,
                               std::optional<std::uint32_t> max_dim = std::nullopt) {
    return import_photo("job-1", path, index, max_dim, std::nullopt);
  }
  RgbImage written(const ImportedPhoto& photo) { return decode_jpeg(read_whole_file(photo.jpeg_path).value()).value(); }

  fs::path base_;
};

TEST_F(Photos, OrientationTurnsThePixelsUprightAndNeverMirrors) {
  // Upright the camera saw: white band on top, red left, blue right. Each orientation stores it turned.
  struct Case {
    std::uint16_t orientation;
    std::uint32_t w, h;    // stored size
    std::uint32_t ow, oh;  // expected output size
    const char *top_left, *bottom_right;
  };
  // The stored pixels are the same each time and only the tag changes. The mirrored values 2, 4, 5
  // and 7 expect the same corners as 1, 3, 6 and 8, so they are turned but not flipped, and 9,
  // which is no valid value, leaves the picture as it is. With 6 the stored lower left corner,
  // red, becomes the upper left.
  const Case cases[] = {
      {1, 64, 48, 64, 48, "white", "blue"}, {2, 64, 48, 64, 48, "white", "blue"}, {3, 64, 48, 64, 48, "blue", "white"},
      {4, 64, 48, 64, 48, "blue", "white"}, {6, 64, 48, 48, 64, "red", "white"},  {5, 64, 48, 48, 64, "red", "white"},
      {8, 64, 48, 48, 64, "white", "red"},  {7, 64, 48, 48, 64, "white", "red"},  {9, 64, 48, 64, 48, "white", "blue"},
  };
  for (const auto& c : cases) {
    const auto path = put("o.jpg", camera_jpeg(c.w, c.h, Exif{{short_tag(0x0112, c.orientation)}, {}, {}, {}}));
    auto photo = import(path);
    ASSERT_TRUE(photo.ok()) << photo.error();
    EXPECT_EQ(photo->width, c.ow) << c.orientation;
    EXPECT_EQ(photo->height, c.oh) << c.orientation;
    const RgbImage out = written(*photo);
    EXPECT_EQ(colour_at(out, 1, 1), c.top_left) << c.orientation;
    EXPECT_EQ(colour_at(out, out.width - 2, out.height - 2), c.bottom_right) << c.orientation;
  }
}

TEST_F(Photos, ThumbnailOrientationIsIgnored) {
  const auto path = put("t.jpg", camera_jpeg(64, 48, Exif{{ascii(0x010F, "Cam")}, {}, {}, {short_tag(0x0112, 6)}}));
  auto photo = import(path);
  ASSERT_TRUE(photo.ok()) << photo.error();
  // The 6 in the thumbnail directory would have made it 48.
  EXPECT_EQ(photo->width, 64u);
}

TEST_F(Photos, LargeRotatedCameraPhotoIsScaledToTheLimit) {
  const auto path = put("big.JPG", camera_jpeg(4000, 3000, Exif{{short_tag(0x0112, 6)}, {}, {}, {}}));
  auto photo = import(path, 7);
  ASSERT_TRUE(photo.ok()) << photo.error();
  // Upright the picture is 3000 by 4000; 1600 / 4000 = 0.4 gives 1200 by 1600.
  EXPECT_EQ(photo->width, 1200u);
  EXPECT_EQ(photo->height, 1600u);
  EXPECT_EQ(fs::path(photo->jpeg_path).filename(), "photo-0007.jpg");
  EXPECT_EQ(fs::path(photo->jpeg_path).parent_path(), base_ / "korvenast-jobs" / "job-1");
  const std::string bytes = read_whole_file(photo->jpeg_path).value();
  // An orientation tag left in the file would make a viewer turn the picture a second time.
  EXPECT_EQ(bytes.find("Exif"), std::string::npos) << "the orientation now lives in the pixels";
  const RgbImage out = written(*photo);
  EXPECT_EQ(out.width, 1200u);
  EXPECT_EQ(colour_at(out, 5, 5), "red");
}

// The list's copy comes from the same upright picture as the page's, and is never the larger of the two.
TEST_F(Photos, APreviewIsFittedFromTheUprightCopy) {
  const auto path = put("big.jpg", camera_jpeg(4000, 3000, Exif{{short_tag(0x0112, 6)}, {}, {}, {}}));
  struct Case {
    std::uint32_t max_dim, preview_dim;
    std::uint32_t w, h;
  };
  // The first preview fits its own limit, 480. In the second the page copy is limited to 400,
  // below the preview's 480, and the preview follows the smaller.
  for (const Case& c : {Case{2400, 480, 360, 480}, Case{400, 480, 300, 400}}) {
    auto photo = import_photo("job-1", path, 7, c.max_dim, std::nullopt, c.preview_dim);
    ASSERT_TRUE(photo.ok()) << photo.error();
    ASSERT_TRUE(photo->preview_path);
    EXPECT_EQ(fs::path(*photo->preview_path).filename(), "preview-0007.jpg");
    const RgbImage preview = decode_jpeg(read_whole_file(*photo->preview_path).value()).value();
    EXPECT_EQ(preview.width, c.w) << c.preview_dim;
    EXPECT_EQ(preview.height, c.h) << c.preview_dim;
    EXPECT_EQ(colour_at(preview, 2, 2), "red") << c.preview_dim;
    EXPECT_EQ(written(*photo).width, c.max_dim * 3 / 4);
    EXPECT_TRUE(imported_photo_json(*photo).ends_with(",\"previewPath\":\"" + *photo->preview_path + "\"}"));
  }
  EXPECT_FALSE(import(path, 8)->preview_path);
}

TEST(PhotoSizes, FitWithin) {
  struct Case {
    Size in;
    std::uint32_t max_dim;
    Size out;
  };
  // 1600 / 1601 * 900 is 899.4 and rounds to 899. A limit of 0 still leaves one pixel a side, and
  // a picture exactly at the limit stays as it is.
  const Case cases[] = {
      {{1600, 900}, 1600, {1600, 900}},
      {{1601, 900}, 1600, {1600, 899}},
      {{3000, 4000}, 1600, {1200, 1600}},
      {{4000, 3000}, 0, {1, 1}},
      {{5000, 2}, 1600, {1600, 1}},
      {{3, 3}, 2, {2, 2}},
      {{5, 3}, 2, {2, 1}},  // 3 * 0.4 = 1.2
      {{4, 3}, 2, {2, 2}},  // 3 * 0.5 = 1.5 rounds away from zero
  };
  for (const auto& c : cases) {
    const Size got = fit_within(c.in, c.max_dim);
    EXPECT_EQ(got.width, c.out.width) << c.in.width << "x" << c.in.height << " in " << c.max_dim;
    EXPECT_EQ(got.height, c.out.height) << c.in.width << "x" << c.in.height << " in " << c.max_dim;
  }
}

TEST(PhotoSizes, DownscaleIsAnAreaAverage) {
  RgbImage row(3, 1);
  const std::uint8_t values[] = {0, 90, 180};
  for (int x = 0; x < 3; ++x) std::memset(&row.pixels[x * 3], values[x], 3);
  // Two outputs over three inputs: each covers one whole pixel and half of the middle one.
  const RgbImage two = downscale_area(row, {2, 1});
  EXPECT_EQ(two.pixels[0], 30);   // (0 + 45) / 1.5
  EXPECT_EQ(two.pixels[3], 150);  // (45 + 180) / 1.5

  RgbImage square(4, 4);
  for (std::uint32_t y = 0; y < 4; ++y) {
    // Only the red channel is filled, so the checks below look at the first byte of a pixel.
    for (std::uint32_t x = 0; x < 4; ++x) square.pixels[(y * 4 + x) * 3] = static_cast<std::uint8_t>(x * 40 + y * 10);
  }
  const RgbImage one = downscale_area(square, {1, 1});
  EXPECT_EQ(one.pixels[0], 75);  // mean of 0..120 by 40 plus 0..30 by 10
  const RgbImage halves = downscale_area(square, {2, 2});
  EXPECT_EQ(halves.pixels[0], 25);                 // (0 + 40 + 10 + 50) / 4
  EXPECT_EQ(halves.pixels[(1 * 2 + 1) * 3], 125);  // (100 + 140 + 110 + 150) / 4
}

TEST(PhotoExifFields, CaptureDateForms) {
  struct Case {
    std::string raw;
    std::string taken_at;
  };
  const Case cases[] = {
      {std::string("2023:07:04 14:05:09\0", 20), "2023-07-04 14:05:09"},
      {"2023:00:00 99:99:99 and more", "2023-00-00 99:99:99"},
      {std::string(19, ' '), "unknown"},
      {"    :  :     :  :  ", "unknown"},
      {"2023-07-04 14:05:09", R"("2023-07-04 14:05:09")"},
      {std::string("2023:07:04\0", 11), R"("2023:07:04")"},
      {std::string("a\"b\\c\x01\xff\0second\0", 15), R"("a\"b\\c\x01\xff", "second")"},
      {"", R"("")"},
  };
  // A text that starts with 19 characters in the date's layout is taken at its digits, without
  // checking ranges, and the rest is dropped. Blanks, with or without the colons, count as
  // unknown. The other forms are shown quoted and escaped, with the strings between zero bytes
  // listed one by one.
  for (const auto& c : cases) EXPECT_EQ(capture_date_text(c.raw), c.taken_at) << c.raw;
}

TEST_F(Photos, DateAndPositionFromTheExifBlock) {
  // lat_den divides the seconds: 3590 / 100 = 35.9, while 0 makes the value unusable. longitude
  // false leaves tags 3 and 4 out.
  const auto gps = [](std::string lat_ref, std::uint32_t lat_den, std::string lon_ref, bool longitude) {
    std::vector<Tag> tags{ascii(1, lat_ref + std::string(1, '\0')), rationals(2, {{33, 1}, {51, 1}, {3590, lat_den}})};
    if (longitude) {
      tags.push_back(ascii(3, lon_ref + std::string(1, '\0')));
      tags.push_back(rationals(4, {{151, 1}, {12, 1}, {4000, 100}}));
    }
    return tags;
  };
  const std::vector<Tag> date{ascii(0x9003, std::string("2023:07:04 14:05:09\0", 20))};
  struct Case {
    const char* what;
    Exif exif;
    std::optional<std::string> taken_at;
    std::optional<std::array<double, 2>> gps;
  };
  // South and west are negative, and only the capital letter counts. Half a position, or a
  // fraction over zero, gives no position but the import still succeeds.
  const Case cases[] = {
      {"south and east",
       {{}, date, gps("S", 100, "E", true), {}},
       "2023-07-04 14:05:09",
       std::array<double, 2>{-(33 + 51 / 60.0 + 35.9 / 3600), 151 + 12 / 60.0 + 40.0 / 3600}},
      {"lower-case s stays north",
       {{}, {}, gps("s", 100, "W", true), {}},
       std::nullopt,
       std::array<double, 2>{33 + 51 / 60.0 + 35.9 / 3600, -(151 + 12 / 60.0 + 40.0 / 3600)}},
      {"latitude alone", {{}, {}, gps("N", 100, "", false), {}}, std::nullopt, std::nullopt},
      {"zero denominator", {{}, {}, gps("N", 0, "E", true), {}}, std::nullopt, std::nullopt},
      {"date in IFD0 is not the capture date",
       {{ascii(0x9003, "2023:07:04 14:05:09")}, {}, {}, {}},
       std::nullopt,
       std::nullopt},
      {"date stored as numbers", {{}, {short_tag(0x9003, 2023)}, {}, {}}, "2023", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto path = put("p.jpeg", camera_jpeg(16, 16, c.exif));
    auto photo = import(path);
    ASSERT_TRUE(photo.ok()) << c.what << ": " << photo.error();
    EXPECT_EQ(photo->taken_at, c.taken_at) << c.what;
    ASSERT_EQ(photo->gps.has_value(), c.gps.has_value()) << c.what;
    if (c.gps) {
      EXPECT_DOUBLE_EQ((*photo->gps)[0], (*c.gps)[0]) << c.what;
      EXPECT_DOUBLE_EQ((*photo->gps)[1], (*c.gps)[1]) << c.what;
    }
  }
  // No EXIF at all, and a damaged block, are no error.
  auto plain = import(put("plain.jpg", camera_jpeg(16, 16, std::nullopt)));
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(imported_photo_json(*plain), R"({"jpegPath":)" + Json(plain->jpeg_path).dump() +
                                             R"(,"width":16,"height":16,"takenAt":null,"gps":null})");
  std::string damaged = camera_jpeg(16, 16, Exif{{short_tag(0x0112, 6)}, date, {}, {}});
  // The replacement is as long as the 8-byte TIFF header it overwrites, so the segment length
  // stays right and only the block itself is unreadable.
  damaged.replace(damaged.find("II*"), 8, "IIxxxxxx");
  EXPECT_TRUE(import(put("damaged.jpg", damaged)).ok());
}

TEST_F(Photos, PngsLoseAlphaWithoutCompositingAndCarryTheirExif) {
  // Two pixels: one fully transparent green, one opaque grey.
  const std::string rgba("\x0a\xc8\x1e\x00\x80\x80\x80\xff", 8);
  // The transparent pixel keeps its 10, 200, 30; blending it with a background would have changed
  // it.
  auto image = decode_png(png_file(2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, rgba));
  ASSERT_TRUE(image.ok()) << image.error();
  EXPECT_EQ(image->pixels, (std::vector<std::uint8_t>{10, 200, 30, 128, 128, 128}));

  // 16-bit samples, high byte first: 0xFFFF becomes 255, 0 stays 0 and 0x8000 becomes 128.
  const std::string grey16("\xff\xff\x00\x00\x80\x00", 6);
  auto grey = decode_png(png_file(3, 1, PNG_COLOR_TYPE_GRAY, 16, grey16));
  ASSERT_TRUE(grey.ok()) << grey.error();
  EXPECT_EQ(grey->pixels, (std::vector<std::uint8_t>{255, 255, 255, 0, 0, 0, 128, 128, 128}));

  std::string tall(2 * 4 * 3, '\0');
  // A PNG carries the bare TIFF block, without the "Exif" prefix that with_exif puts before it in
  // a JPEG. Orientation 8 turns 2 by 4 into 4 by 2.
  const auto path = put(
      "rotated.PNG", png_file(2, 4, PNG_COLOR_TYPE_RGB, 8, tall, tiff_block(Exif{{short_tag(0x0112, 8)}, {}, {}, {}})));
  auto photo = import(path);
  ASSERT_TRUE(photo.ok()) << photo.error();
  EXPECT_EQ(photo->width, 4u);
  EXPECT_EQ(photo->height, 2u);
}

TEST_F(Photos, RefusalTexts) {
  const std::string png = png_file(1, 1, PNG_COLOR_TYPE_RGB, 8, std::string(3, '\0'));
  const std::string heic = ": HEIC photos aren't supported yet — export as JPEG from Photos first";
  struct Case {
    std::string path;
    std::string error;
  };
  // The name's ending decides before the content does: IMG_1.HEIC does not exist and still gets
  // the HEIC text, a PNG called fake.jpg is refused as not being a JPEG, and the same PNG without
  // an ending is not recognised. A path without a file name is called "photo".
  const Case cases[] = {
      {(base_ / "IMG_1.HEIC").string(), "IMG_1.HEIC" + heic},
      {put("shot.heif", "ftypheic"), "shot.heif" + heic},
      {put("fake.jpg", png), "fake.jpg: could not read image (Not a JPEG file: starts with 0x89 0x50)"},
      {put("anim.gif", "GIF89a"), "anim.gif: could not read image (The image format could not be determined)"},
      {put("scan.bmp", "BM"), "scan.bmp: could not read image (The image format could not be determined)"},
      {put("noext", png), "noext: could not read image (The image format could not be determined)"},
      {(base_ / "missing.png").string(), "missing.png: could not read image (No such file or directory (os error 2))"},
      {base_.string() + "/", "photo: could not read image (The image format could not be determined)"},
  };
  for (const auto& c : cases) EXPECT_EQ(import(c.path).error(), c.error) << c.path;

  // A truncated JPEG and a broken PNG are the decoders' own texts.
  const std::string jpeg = camera_jpeg(32, 32, std::nullopt);
  EXPECT_EQ(import(put("cut.jpg", jpeg.substr(0, 20))).error().rfind("cut.jpg: could not read image (", 0), 0u);
  EXPECT_EQ(import(put("cut.png", png.substr(0, 30))).error().rfind("cut.png: could not read image (", 0), 0u);
  // Cut inside the picture data: refused, never imported with its lower part grey.
  const std::string large = camera_jpeg(400, 300, std::nullopt);
  EXPECT_EQ(import(put("half.jpg", large.substr(0, large.size() * 4 / 5))).error(),
            "half.jpg: could not read image (Premature end of JPEG file)");
  // The picture is good, so the refusal is about the job id, which would lead out of the job's own
  // folder.
  EXPECT_EQ(import_photo("../x", put("ok.jpg", jpeg), 0, std::nullopt, std::nullopt).error(), "invalid job id");
}

// Files that ImageMagick wrote, then cut: picture data that ends at the end marker halfway through, and a small
// picture whose header was made to claim 13000 x 13000. Both would come out with the rest of the picture grey.
TEST_F(Photos, DataThatEndsEarlyAtAMarkerIsRefused) {
  const fs::path fixtures = fs::path(KORVENAST_SOURCE_DIR) / "tests" / "fixtures" / "photos";
  for (const char* name : {"stops-at-end-marker.jpg", "claims-13000-square.jpg"}) {
    EXPECT_EQ(import((fixtures / name).string()).error(),
              std::string(name) + ": could not read image (Corrupt JPEG data: premature end of data segment)");
  }
  // import used index 0, so this is the name a successful import would have written.
  EXPECT_FALSE(fs::exists(base_ / "korvenast-jobs" / "job-1" / "photo-0000.jpg"));
}

// ImageMagick's picture (white band on top, red left, blue right) decoded at a reduced scale comes out at exactly
// the size a full decode shrunk to fit would have, with its colours where they were.
TEST_F(Photos, ScaledDecodeKeepsTheFittedSizeAndTheOrientation) {
  const fs::path fixture = fs::path(KORVENAST_SOURCE_DIR) / "tests" / "fixtures" / "photos" / "magick-1000x750.jpg";
  const std::string stored = read_whole_file(fixture.string()).value();
  // 750 * 250 / 1000 = 187.5 rounds up to 188 and 750 * 999 / 1000 = 749.25 down to 749; a limit
  // of 1600 does not enlarge.
  struct Case {
    std::uint32_t fit;
    std::uint32_t w, h;
  };
  // Between eighths, exactly an eighth, just under the whole size, and above it.
  for (const Case c : {Case{300, 300, 225}, Case{250, 250, 188}, Case{999, 999, 749}, Case{1600, 1000, 750}}) {
    const RgbImage out = decode_jpeg(stored, kMaxDecodeBytes, c.fit).value();
    EXPECT_EQ(out.width, c.w) << c.fit;
    EXPECT_EQ(out.height, c.h) << c.fit;
    EXPECT_EQ(colour_at(out, 1, 1), "white") << c.fit;
    EXPECT_EQ(colour_at(out, 1, out.height - 2), "red") << c.fit;
    EXPECT_EQ(colour_at(out, out.width - 2, out.height - 2), "blue") << c.fit;
  }

  // Stored turned a quarter: the import turns the scaled picture upright.
  auto photo = import(put("turned.jpg", with_exif(stored, Exif{{short_tag(0x0112, 6)}, {}, {}, {}})), 0, 300);
  ASSERT_TRUE(photo.ok()) << photo.error();
  EXPECT_EQ(photo->width, 225u);
  EXPECT_EQ(photo->height, 300u);
  const RgbImage out = written(*photo);
  // The stored lower left corner is now the upper left, and the white band has moved from the top
  // to the right side.
  EXPECT_EQ(colour_at(out, 1, 1), "red");
  EXPECT_EQ(colour_at(out, out.width - 2, 1), "white");
  EXPECT_EQ(colour_at(out, out.width - 2, out.height - 2), "white");
  EXPECT_EQ(colour_at(out, 1, out.height - 2), "blue");
}

TEST_F(Photos, FilesAreNamedByIndexAndOverwritten) {
  const auto path = put("a.jpg", camera_jpeg(20, 10, std::nullopt));
  // The index is padded to four digits and not cut to them.
  EXPECT_EQ(fs::path(import(path, 12345)->jpeg_path).filename(), "photo-12345.jpg");
  auto first = import(path, 3);
  // Same index, so the same name: this import replaces the file of the one before, and written
  // reads the newer picture.
  auto second = import(path, 3, 5);
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(first->jpeg_path, second->jpeg_path);
  EXPECT_EQ(written(*second).width, 5u);
  EXPECT_EQ(second->height, 3u);  // 10 * 0.25 = 2.5 rounds up
}

TEST(PhotoReply, KeysInOrderAndShortestNumbers) {
  // 0.1 + 0.2 needs 17 digits to be read back as the same number, while the first value comes out
  // with just the digits it needs.
  const ImportedPhoto photo{
      "/j/photo-0001.jpg", 3, 4, "2023-07-04 14:05:09", std::array<double, 2>{-33.8599722222222, 0.1 + 0.2},
      std::nullopt};
  EXPECT_EQ(imported_photo_json(photo),
            R"({"jpegPath":"/j/photo-0001.jpg","width":3,"height":4,"takenAt":"2023-07-04 14:05:09",)"
            R"("gps":[-33.8599722222222,0.30000000000000004]})");
  // A byte that is not UTF-8 becomes the replacement character, and whole numbers come without a
  // decimal point, with the sign of -0.0 kept.
  const ImportedPhoto odd{std::string("/j/\xff.jpg"), 1, 1, std::nullopt, std::array<double, 2>{0, -0.0}, std::nullopt};
  EXPECT_EQ(imported_photo_json(odd),
            "{\"jpegPath\":\"/j/\xEF\xBF\xBD.jpg\",\"width\":1,\"height\":1,\"takenAt\":null,\"gps\":[0,-0]}");
}

TEST(PhotoCodecs, QualityScaleAndLimits) {
  RgbImage image(16, 16);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<std::uint8_t>(i * 7);
  // Qualities outside 1 to 100 are brought to the nearer end.
  EXPECT_EQ(encode_jpeg(image, 0).value(), encode_jpeg(image, 1).value());
  EXPECT_EQ(encode_jpeg(image, 100).value(), encode_jpeg(image, 255).value());
  EXPECT_LT(encode_jpeg(image, 10)->size(), encode_jpeg(image, 95)->size());

  const Bytes jpeg = encode_jpeg(image, 80).value();
  const std::string bytes(jpeg.begin(), jpeg.end());
  // The decoded picture takes 768 bytes and the limit is 767; the text gives the limit in whole
  // MiB, here 0. A limit of exactly 768 is enough.
  EXPECT_EQ(decode_jpeg(bytes, 16 * 16 * 3 - 1).error(), "image is too large (over 0 MiB decoded)");
  EXPECT_TRUE(decode_jpeg(bytes, 16 * 16 * 3).ok());
  EXPECT_FALSE(decode_jpeg("").ok());
}

}  // namespace
}  // namespace korvenast
