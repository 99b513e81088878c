/*
 * Turns JPEG and PNG bytes into packed RGB pixels, and RGB pixels into JPEG bytes, through libjpeg
 * and libpng. Both libraries report a fatal error by a jump, so each public function owns a state
 * struct and leaves the library calls that may jump to an inner run function, which holds the
 * setjmp and returns false after a jump. The public function then destroys the library's objects
 * on success and failure alike, and only afterwards returns the result or the stored message.
 * Whatever must outlive a jump belongs in the state struct, not in a local of the run function.
 */
#include "commands/photos/codecs.hpp"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
#include <png.h>
// clang-format on

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace korvenast {
namespace {

// The shift rounds down: the default limit of 512 << 20 reads as 512 MiB, and one below 1 MiB
// would read as 0.
std::string size_limit_text(std::size_t max_bytes) {
  return "image is too large (over " + std::to_string(max_bytes >> 20) + " MiB decoded)";
}

// The sides are widened to 64 bits before they are multiplied, so the product does not wrap at 32
// bits. At the default limit of 536,870,912 bytes, 20000 x 10000 is refused because it needs
// 600,000,000.
bool fits(std::uint64_t width, std::uint64_t height, std::size_t max_bytes) {
  return width > 0 && height > 0 && width * height * 3 <= max_bytes;
}

// libjpeg's default error handler ends the process; ours jumps back with the message.
struct JpegError {
  // Must stay the first member: jpeg_fail casts libjpeg's pointer to this manager back to the
  // whole JpegError.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that error_exit does not return. The text is formatted before the jump, while
// the details of the error are still at hand in the manager.
void jpeg_fail(j_common_ptr info) {
  auto* error = reinterpret_cast<JpegError*>(info->err);
  info->err->format_message(info, error->message);
  std::longjmp(error->jump, 1);
}

// Warnings are not printed. Extra bytes and the like leave a sound image, but data that ends early, at the end of
// the file or at a marker, would leave the rest of the picture grey: the decode stops there as failed.
void jpeg_quiet(j_common_ptr info, int level) {
  // Negative levels are warnings; levels from zero up are trace messages and are dropped.
  const int code = info->err->msg_code;
  if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)) jpeg_fail(info);
}

// jpeg_std_error fills in the whole manager, so the two handlers have to be replaced after it, not
// before.
void install_jpeg_errors(JpegError& error) {
  jpeg_std_error(&error.manager);
  error.manager.error_exit = jpeg_fail;
  error.manager.emit_message = jpeg_quiet;
  error.message[0] = '\0';
}

// Everything the decoder touches lives here, so a jump out of libjpeg skips no destructor.
struct JpegDecode {
  jpeg_decompress_struct info;
  JpegError error;
  RgbImage image;
};

// State that the libpng callbacks reach through the error and io pointers. It lives in
// decode_png's frame, so the pixels, row pointers and message are still intact after a jump back
// into run_png_decode.
struct PngRead {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::string_view file;
  std::size_t offset = 0;
  std::string message;
  RgbImage image;
  std::vector<png_bytep> rows;
};

void png_fail(png_structp png, png_const_charp message) {
  auto* read = static_cast<PngRead*>(png_get_error_ptr(png));
  read->message = message;
  png_longjmp(png, 1);
}

void png_quiet(png_structp /*png*/, png_const_charp /*message*/) {}

void png_read_memory(png_structp png, png_bytep out, png_size_t length) {
  auto* read = static_cast<PngRead*>(png_get_io_ptr(png));
  // The offset never passes the end of the file, so this subtraction cannot wrap, as adding the
  // length to the offset might. With 10 bytes left and 12 asked for, the decode fails before
  // anything is copied.
  if (length > read->file.size() - read->offset) png_error(png, "unexpected end of file");
  std::memcpy(out, read->file.data() + read->offset, length);
  read->offset += length;
}

bool run_png_decode(PngRead& read, std::size_t max_bytes) {
  if (setjmp(png_jmpbuf(read.png))) return false;
  png_set_read_fn(read.png, &read, png_read_memory);
  png_read_info(read.png, read.info);
  const png_uint_32 width = png_get_image_width(read.png, read.info);
  const png_uint_32 height = png_get_image_height(read.png, read.info);
  if (!fits(width, height, max_bytes)) {
    read.message = size_limit_text(max_bytes);
    return false;
  }
  const int color = png_get_color_type(read.png, read.info);
  // These requests bring palette, grey, 16-bit and alpha images to 8-bit RGB. They have to come
  // before png_read_update_info, which works out the row size that is checked below.
  png_set_scale_16(read.png);
  if (color == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(read.png);
  if (color == PNG_COLOR_TYPE_GRAY || color == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_expand_gray_1_2_4_to_8(read.png);
    png_set_gray_to_rgb(read.png);
  }
  png_set_strip_alpha(read.png);
  png_set_interlace_handling(read.png);
  png_read_update_info(read.png, read.info);
  // libpng writes straight into the image, whose rows lie width * 3 bytes apart: a 100-pixel row
  // must be exactly 300 bytes, since a longer one would run into the next row, and the last past
  // the buffer.
  if (png_get_rowbytes(read.png, read.info) != std::size_t(width) * 3) {
    read.message = "unsupported PNG pixel layout";
    return false;
  }
  read.image = RgbImage(width, height);
  read.rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) read.rows[y] = &read.image.pixels[std::size_t(y) * width * 3];
  png_read_image(read.png, read.rows.data());
  // Reads on to the closing chunk, so a file cut off after its pixels still fails.
  png_read_end(read.png, nullptr);
  return true;
}

// The smallest of libjpeg's eighths that still gives at least the target in both sides, so the exact downscale
// after it starts from as few pixels as it can.
void choose_dct_scale(jpeg_decompress_struct& info, Size target) {
  // For a 4000 x 3000 photo and a target of 1600 x 1200, 3/8 gives 1500 x 1125, which is too
  // small, so 4/8 is kept with 2000 x 1500.
  for (unsigned int eighths = 1; eighths <= 8; ++eighths) {
    info.scale_num = eighths;
    info.scale_denom = 8;
    jpeg_calc_output_dimensions(&info);
    if (info.output_width >= target.width && info.output_height >= target.height) return;
  }
}

bool run_jpeg_decode(JpegDecode& d, std::string_view file, std::size_t max_bytes, std::uint32_t fit_max_dim) {
  if (setjmp(d.error.jump)) return false;
  jpeg_create_decompress(&d.info);
  // The memory manager exists only once the decompressor is created. The cap concerns libjpeg's
  // own working buffers, not the image allocated below.
  d.info.mem->max_memory_to_use = static_cast<long>(max_bytes);
  jpeg_mem_src(&d.info, reinterpret_cast<const unsigned char*>(file.data()), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&d.info, TRUE);
  if (!fits(d.info.image_width, d.info.image_height, max_bytes)) {
    std::snprintf(d.error.message, sizeof d.error.message, "%s", size_limit_text(max_bytes).c_str());
    return false;
  }
  // jpeg_read_header sets default output parameters, so colour space and scale are chosen after it
  // and before jpeg_start_decompress. A conversion libjpeg doesn't offer, such as CMYK to RGB,
  // ends as an error.
  d.info.out_color_space = JCS_RGB;
  if (fit_max_dim > 0) choose_dct_scale(d.info, fit_within({d.info.image_width, d.info.image_height}, fit_max_dim));
  jpeg_start_decompress(&d.info);
  d.image = RgbImage(d.info.output_width, d.info.output_height);
  while (d.info.output_scanline < d.info.output_height) {
    JSAMPROW row = &d.image.pixels[std::size_t(d.info.output_scanline) * d.info.output_width * 3];
    jpeg_read_scanlines(&d.info, &row, 1);
  }
  jpeg_finish_decompress(&d.info);
  return true;
}

struct JpegEncode {
  jpeg_compress_struct info;
  JpegError error;
  // Starting from null makes jpeg_mem_dest allocate the output itself with malloc, which is why
  // encode_jpeg releases it with free.
  unsigned char* out = nullptr;
  unsigned long out_size = 0;
};

bool run_jpeg_encode(JpegEncode& e, const RgbImage& image, int quality) {
  if (setjmp(e.error.jump)) return false;
  jpeg_create_compress(&e.info);
  jpeg_mem_dest(&e.info, &e.out, &e.out_size);
  e.info.image_width = image.width;
  e.info.image_height = image.height;
  e.info.input_components = 3;
  e.info.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so that is set first; they also reset the quality,
  // which therefore follows.
  jpeg_set_defaults(&e.info);
  // libjpeg's own scale: 5000 / q below 50, else 200 - 2q, on the standard tables, clamped to 1..255.
  jpeg_set_quality(&e.info, quality, TRUE);
  jpeg_start_compress(&e.info, TRUE);
  while (e.info.next_scanline < e.info.image_height) {
    auto row = const_cast<JSAMPROW>(&image.pixels[std::size_t(e.info.next_scanline) * image.width * 3]);
    jpeg_write_scanlines(&e.info, &row, 1);
  }
  jpeg_finish_compress(&e.info);
  return true;
}

}  // namespace

Result<RgbImage> decode_jpeg(std::string_view file, std::size_t max_bytes, std::uint32_t fit_max_dim) {
  auto d = std::make_unique<JpegDecode>();
  // The error manager has to be connected before jpeg_create_decompress, which can already report
  // an error through it.
  d->info.err = &d->error.manager;
  install_jpeg_errors(d->error);
  const bool ok = run_jpeg_decode(*d, file, max_bytes, fit_max_dim);
  const Size source{d->info.image_width, d->info.image_height};
  jpeg_destroy_decompress(&d->info);
  if (!ok) return fail(d->error.message);
  if (fit_max_dim == 0) return std::move(d->image);
  // Sized from the stored image, so the result is the same as a full decode shrunk to fit.
  const Size size = fit_within(source, fit_max_dim);
  if (size.width == d->image.width && size.height == d->image.height) return std::move(d->image);
  return downscale_area(d->image, size);
}

Result<RgbImage> decode_png(std::string_view file, std::size_t max_bytes) {
  PngRead read;
  read.file = file;
  read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &read, png_fail, png_quiet);
  if (!read.png) return fail("out of memory");
  read.info = png_create_info_struct(read.png);
  const bool ok = read.info && run_png_decode(read, max_bytes);
  png_destroy_read_struct(&read.png, &read.info, nullptr);
  // An empty message means that libpng reported nothing, as when the info struct could not be
  // allocated.
  if (!ok) return fail(read.message.empty() ? "out of memory" : read.message);
  return std::move(read.image);
}

Result<Bytes> encode_jpeg(const RgbImage& image, std::uint8_t quality) {
  auto e = std::make_unique<JpegEncode>();
  e->info.err = &e->error.manager;
  install_jpeg_errors(e->error);
  const bool ok = run_jpeg_encode(*e, image, std::clamp<int>(quality, 1, 100));
  jpeg_destroy_compress(&e->info);
  Bytes bytes;
  if (ok) bytes.assign(e->out, e->out + e->out_size);
  std::free(e->out);
  if (!ok) return fail(e->error.message);
  return bytes;
}

}  // namespace korvenast
