/*
 * Packs documents into a ZIP archive with a manifest, and turns such an archive into one JSON
 * preview text, both in memory. Building adds the documents in the given order and the manifest
 * last, with a fixed date and file mode, so the entries don't depend on the clock. Reading opens
 * the archive, then checks the manifest and its schema version; a failure there is an error, while
 * an unreadable document just becomes null. In both directions libzip's ownership rule decides who
 * frees a source: the archive takes it over when a call succeeds, and the caller keeps it when the
 * call fails.
 */
#include "commands/kit/kit_archive.hpp"

#include <zip.h>

#include <memory>

#include "lib/json_text.hpp"

namespace korvenast {
namespace {

constexpr const char* kNotAKit = "That file isn't a Company Kit (.kvkit)";
constexpr const char* kMissingManifest = "Missing manifest — not a Company Kit file";
// A DOS date holds the years since 1980 from bit 9 up, the month from bit 5 and the day in the low
// bits, so this is 0 + 32 + 1 = 33. The format has no earlier year.
constexpr zip_uint16_t kDosDate1980 = (0 << 9) | (1 << 5) | 1;  // 1980-01-01
constexpr zip_uint16_t kDosMidnight = 0;
// Octal: 0100000 marks a regular file and 0644 is rw-r--r--. Unix tools look for it in the upper
// 16 bits of the external attributes, hence the shift in add_entry().
constexpr zip_uint32_t kRegularFile0644 = 0100644;

std::string zip_error_text(zip_error_t* error) { return zip_error_strerror(error); }

// zip_discard frees the archive without writing changes, which is right for an early return. After
// a successful zip_close the handle is already freed, so the pointer must be released first.
struct ZipCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct SourceFreer {
  void operator()(zip_source_t* source) const { zip_source_free(source); }
};
struct FileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;
using SourcePtr = std::unique_ptr<zip_source_t, SourceFreer>;

// Two documents a.json and b.json give
// {"app":"Korvenast","files":["a.json","b.json"],"schema_version":1}.
std::string manifest_text(const std::vector<KitEntry>& documents) {
  Json files = Json::array();
  for (const auto& document : documents) files.push_back(document.name);
  // Json keeps keys sorted, which is the manifest's fixed order.
  return Json{{"app", "Korvenast"}, {"files", files}, {"schema_version", 1}}.dump();
}

// The source borrows `bytes` without a copy, and libzip reads them when the archive is closed, so
// they must stay alive and unchanged until zip_close. An entry name that is already taken is an
// error, as no overwrite flag is given; a document named manifest.json would thus make the
// manifest fail.
Result<void> add_entry(zip_t* archive, const std::string& name, const std::string& bytes) {
  zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
  if (!source) return fail(zip_strerror(archive));
  const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(source);
    return fail(zip_strerror(archive));
  }
  const auto at = static_cast<zip_uint64_t>(index);
  if (zip_set_file_compression(archive, at, ZIP_CM_DEFLATE, 6) != 0 ||
      zip_file_set_dostime(archive, at, kDosMidnight, kDosDate1980, 0) != 0 ||
      zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX, kRegularFile0644 << 16) != 0) {
    return fail(zip_strerror(archive));
  }
  return {};
}

// Expects the source after zip_close has written the archive to it. A short read counts as a
// failure, so a truncated archive is never returned.
Result<Bytes> source_bytes(zip_source_t* source) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_source_stat(source, &stat) != 0 || zip_source_open(source) != 0) {
    return fail(zip_error_strerror(zip_source_error(source)));
  }
  Bytes bytes(stat.size);
  const zip_int64_t read = zip_source_read(source, bytes.data(), bytes.size());
  zip_source_close(source);
  if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size)
    return fail(zip_error_strerror(zip_source_error(source)));
  return bytes;
}

// The entry's whole content, or none when it is absent, damaged, encrypted or larger than the limit.
std::optional<std::string> read_entry(zip_t* archive, const char* name, std::size_t max_bytes) {
  const zip_int64_t index = zip_name_locate(archive, name, 0);
  if (index < 0) return std::nullopt;
  std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0));
  if (!file) return std::nullopt;
  std::string bytes;
  char chunk[1 << 16];
  for (;;) {
    // Damage may show up as late as the last read, where libzip compares the checksum. The content
    // is therefore returned only once a read gives 0, not as soon as enough bytes are there.
    const zip_int64_t n = zip_fread(file.get(), chunk, sizeof chunk);
    if (n < 0) return std::nullopt;
    if (n == 0) return bytes;
    // The declared sizes are not trusted: stop as soon as the inflated data passes the limit.
    if (bytes.size() + static_cast<std::size_t>(n) > max_bytes) return std::nullopt;
    // The limit is checked before the append, so the string never grows past it. With a limit of
    // 100 and 90 bytes held, a piece of 10 is taken and one of 11 ends the read with none.
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
}

// The depth is checked on the raw text before parsing, so that too deeply nested input never
// reaches the parser. With exceptions off, a failed parse gives a discarded value, which becomes
// nullopt here.
std::optional<Json> read_kit_json_entry(zip_t* archive, const char* name, const KitLimits& limits) {
  auto bytes = read_entry(archive, name, limits.max_entry_bytes);
  if (!bytes || !json_depth_within(*bytes, limits.max_json_depth)) return std::nullopt;
  Json value = Json::parse(*bytes, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

// The manifest's schema version: a non-negative integer written without point or exponent, its low 32 bits;
// anything else counts as 0.
std::uint32_t schema_version(const Json& manifest) {
  // The number 2 gives 2, while "2", 2.0 and -2 give 0. The reader accepts nothing but 1, so 0 is
  // refused like a higher version.
  if (!manifest.is_object()) return 0;
  const auto found = manifest.find("schema_version");
  if (found == manifest.end() || !found->is_number_unsigned()) return 0;
  return static_cast<std::uint32_t>(found->get<std::uint64_t>());
}

}  // namespace

Result<Bytes> build_kit_archive(const std::vector<KitEntry>& documents) {
  zip_error_t error;
  zip_error_init(&error);
  SourcePtr buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
  if (!buffer) {
    std::string text = zip_error_text(&error);
    zip_error_fini(&error);
    return fail(text);
  }
  // ZIP_TRUNCATE starts from an empty archive whatever the source holds.
  ZipPtr archive(zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error));
  if (!archive) {
    std::string text = zip_error_text(&error);
    zip_error_fini(&error);
    return fail(text);
  }
  // Without this extra reference zip_close would free the source, and source_bytes() would read
  // freed memory. On an early return the archive, declared later, is destroyed first and drops its
  // reference, then the buffer drops ours.
  zip_source_keep(buffer.get());  // the archive owns a reference now; ours survives zip_close
  // Kept in a local variable because add_entry() borrows the text until zip_close.
  const std::string manifest = manifest_text(documents);
  for (const auto& document : documents) {
    if (auto added = add_entry(archive.get(), document.name, document.bytes); !added)
      return std::move(added).take_error();
  }
  if (auto added = add_entry(archive.get(), "manifest.json", manifest); !added) return std::move(added).take_error();
  // When closing fails the archive stays open, so its error text can still be read and ZipPtr
  // discards it.
  if (zip_close(archive.get()) != 0) return fail(zip_strerror(archive.get()));
  archive.release();
  return source_bytes(buffer.get());
}

Result<std::string> read_kit_archive(std::string_view bytes, const KitLimits& limits) {
  // libzip reads zero bytes as an empty archive; without an end record it is no ZIP file at all.
  if (bytes.empty()) return fail(kNotAKit);
  zip_error_t error;
  zip_error_init(&error);
  // The source reads straight from the caller's bytes, which is enough because the archive doesn't
  // outlive this function.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_error_fini(&error);
  if (!source) return fail(kNotAKit);
  zip_error_init(&error);
  ZipPtr archive(zip_open_from_source(source, ZIP_RDONLY, &error));
  zip_error_fini(&error);
  // A failed open leaves the source with us, so it is freed by hand; after a successful one the
  // archive frees it.
  if (!archive) {
    zip_source_free(source);
    return fail(kNotAKit);
  }
  const auto manifest = read_kit_json_entry(archive.get(), "manifest.json", limits);
  if (!manifest) return fail(kMissingManifest);
  const std::uint32_t version = schema_version(*manifest);
  if (version != 1) {
    return fail("This kit was made by a newer Korvenast (schema v" + std::to_string(version) +
                ") — update the app to import it");
  }
  std::string preview = "{\"schemaVersion\":1";
  // The text is put together by hand, so its keys follow the order of kit_documents. A document
  // that is absent, too large or not valid JSON still gets its key, with null as the value. The
  // keys are inserted without escaping and must hold no quotes or backslashes.
  for (const auto& document : kit_documents) {
    const auto value = read_kit_json_entry(archive.get(), document.entry_name, limits);
    preview += ",\"" + std::string(document.preview_key) + "\":" + (value ? json_value_text(*value) : "null");
  }
  return preview + "}";
}

}  // namespace korvenast
