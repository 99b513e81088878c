/*
 * Tests export and import of Company Kit files, which are ZIP archives of up to three JSON
 * documents plus a manifest. Exported files are read back through libzip to check names, bytes and
 * metadata; imports are fed archives built in memory, both well-formed and hostile. A failed
 * document becomes null in the preview, while a bad manifest refuses the whole file. The last test
 * covers the bracket counter that limits JSON nesting.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zip.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "commands/kit/kit_archive.hpp"
#include "commands/kit/kit_commands.hpp"
#include "lib/json_text.hpp"

namespace korvenast {
namespace {

namespace fs = std::filesystem;

struct ArchiveEntry {
  std::string name;
  std::string bytes;
  // A case can choose ZIP_CM_STORE to have its entry kept uncompressed.
  zip_uint16_t method = ZIP_CM_DEFLATE;
};

// A ZIP built in memory from the given entries, for feeding the importer.
std::string make_zip(const std::vector<ArchiveEntry>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  // zip_close gives up the archive's reference to the buffer. This extra one keeps the finished
  // bytes readable, and zip_source_free below releases it.
  zip_source_keep(buffer);
  for (const auto& entry : entries) {
    // The last argument 0 means libzip neither copies nor frees the bytes, so entries must stay
    // alive until zip_close has read them.
    zip_source_t* source = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
    const auto index = zip_file_add(archive, entry.name.c_str(), source, 0);
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), entry.method, 9);
  }
  // libzip does its compressing and writing here; before this call the buffer holds no archive and
  // its size would be of no use.
  EXPECT_EQ(zip_close(archive), 0);
  zip_stat_t stat;
  zip_source_stat(buffer, &stat);
  std::string bytes(stat.size, '\0');
  zip_source_open(buffer);
  zip_source_read(buffer, bytes.data(), bytes.size());
  zip_source_close(buffer);
  zip_source_free(buffer);
  zip_error_fini(&error);
  return bytes;
}

// Equals, byte for byte, what export writes when there are no documents, and also serves as a
// valid manifest for import.
const std::string kManifest = R"({"app":"Korvenast","files":[],"schema_version":1})";

// Reads an archive written by export back through libzip, entry by entry.
struct ReadBack {
  struct Entry {
    std::string name;
    std::string bytes;
    zip_uint16_t method;
    zip_uint32_t attributes;
    zip_uint8_t opsys;
    time_t mtime;
  };
  std::vector<Entry> entries;
  std::string comment;
};

ReadBack read_back(const fs::path& path) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
  EXPECT_NE(archive, nullptr);
  ReadBack out;
  // The EXPECT above records the failure but does not stop, so the null archive must not reach the
  // calls below.
  if (!archive) return out;
  int comment_length = 0;
  if (const char* comment = zip_get_archive_comment(archive, &comment_length, 0))
    out.comment.assign(comment, comment_length);
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t stat;
    zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
    // The name is copied because stat.name points into memory owned by the archive. The two zeros
    // are filled in by the next call.
    ReadBack::Entry entry{stat.name, std::string(stat.size, '\0'), stat.comp_method, 0, 0, stat.mtime};
    zip_file_get_external_attributes(archive, static_cast<zip_uint64_t>(i), 0, &entry.opsys, &entry.attributes);
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    zip_fread(file, entry.bytes.data(), stat.size);
    zip_fclose(file);
    out.entries.push_back(std::move(entry));
  }
  // Closes without writing anything back.
  zip_discard(archive);
  return out;
}

// Gives each test its own base folder: data stands for the app's data directory, and the kit files
// lie beside it.
class Kit : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() / ("korvenast-kit-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(base_);
    fs::create_directories(base_ / "data");
    paths_.app_data_dir = base_ / "data";
  }
  void TearDown() override { fs::remove_all(base_); }
  // The temporary stream is destroyed at the end of the statement, so the file is flushed and
  // closed before anyone reads it.
  void write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
  // Returns the preview text or "error: " with the message, so success and refusal can be compared
  // as one string.
  std::string import_bytes(const std::string& archive, const KitLimits& limits = {}) {
    write(base_ / "in.kvkit", archive);
    auto preview = import_company_kit((base_ / "in.kvkit").string(), limits);
    return preview ? *preview : "error: " + preview.error();
  }

  fs::path base_;
  AppPaths paths_;
};

TEST_F(Kit, ExportWritesTheDocumentsThenTheManifestWithFixedOptions) {
  write(base_ / "data" / "stamps.json", R"([{"id":"s1"}])");
  // Not valid JSON on purpose: export copies a document's bytes as they are and does not parse
  // them.
  write(base_ / "data" / "company-kit.json", "not json {");
  const fs::path dest = base_ / "out.kvkit";
  write(dest, std::string(100000, 'x'));  // an existing file is replaced whole
  ASSERT_TRUE(export_company_kit(paths_, dest.string()).ok());

  const ReadBack archive = read_back(dest);
  // Two documents and the manifest. site-presets.json does not exist, so it is neither stored nor
  // listed.
  ASSERT_EQ(archive.entries.size(), 3u);
  EXPECT_EQ(archive.entries[0].name, "company-kit.json");
  EXPECT_EQ(archive.entries[0].bytes, "not json {");
  EXPECT_EQ(archive.entries[1].name, "stamps.json");
  EXPECT_EQ(archive.entries[2].name, "manifest.json");
  EXPECT_EQ(archive.entries[2].bytes,
            R"({"app":"Korvenast","files":["company-kit.json","stamps.json"],"schema_version":1})");
  EXPECT_TRUE(archive.comment.empty());
  for (const auto& entry : archive.entries) {
    EXPECT_EQ(entry.method, ZIP_CM_DEFLATE) << entry.name;
    EXPECT_EQ(entry.opsys, ZIP_OPSYS_UNIX) << entry.name;
    // For Unix entries the upper 16 bits hold the file mode; 0100644 is a regular file that its
    // owner can write and others can read.
    EXPECT_EQ(entry.attributes >> 16, 0100644u) << entry.name;
    // ZIP stores a local time without a zone and libzip turns it into a time_t, so localtime gives
    // back the stored fields in any time zone. The expected moment, midnight on 1 January 1980, is
    // the earliest the format can hold.
    const std::tm* local = std::localtime(&entry.mtime);
    EXPECT_EQ(local->tm_year + 1900, 1980) << entry.name;
    EXPECT_EQ(local->tm_mon, 0);
    EXPECT_EQ(local->tm_mday, 1);
    EXPECT_EQ(local->tm_hour * 3600 + local->tm_min * 60 + local->tm_sec, 0);
  }
  // No temporary file is left beside the target.
  std::size_t files = 0;
  // Each regular file adds 1 and the data folder adds 0, so only out.kvkit may be counted.
  for (const auto& entry : fs::directory_iterator(base_)) files += entry.is_regular_file();
  EXPECT_EQ(files, 1u);
}

TEST_F(Kit, ExportWithoutDocumentsHoldsOnlyTheManifest) {
  const fs::path dest = base_ / "empty.kvkit";
  ASSERT_TRUE(export_company_kit(paths_, dest.string()).ok());
  const ReadBack archive = read_back(dest);
  ASSERT_EQ(archive.entries.size(), 1u);
  EXPECT_EQ(archive.entries[0].bytes, kManifest);
}

TEST_F(Kit, ExportFailures) {
  // Without an app data directory export fails before it creates the target.
  AppPaths homeless;
  EXPECT_FALSE(export_company_kit(homeless, (base_ / "x.kvkit").string()).ok());
  EXPECT_FALSE(fs::exists(base_ / "x.kvkit"));
  // The parent folder is missing, and export does not create it.
  EXPECT_EQ(export_company_kit(paths_, (base_ / "missing" / "x.kvkit").string()).error(),
            "No such file or directory (os error 2)");
  fs::create_directory(base_ / "a-folder");
  EXPECT_EQ(export_company_kit(paths_, (base_ / "a-folder").string()).error(), "Is a directory (os error 21)");
}

TEST_F(Kit, RoundTripGivesBackEachDocumentsValue) {
  const Json kit = {{"companyName", "Acme Roofing"}, {"licenses", {"A-1", "B-2"}}};
  const Json presets = Json::array({{{"id", "crane"}, {"radius", 12.5}}});
  const Json stamps = Json::array({{{"label", "APPROVED"}, {"dataUrl", "data:image/png;base64,AAAA"}}});
  // Written with indentation but expected back compact, because import parses each document and
  // writes its value out again.
  write(base_ / "data" / "company-kit.json", kit.dump(2));
  write(base_ / "data" / "site-presets.json", presets.dump());
  write(base_ / "data" / "stamps.json", stamps.dump());
  ASSERT_TRUE(export_company_kit(paths_, (base_ / "k.kvkit").string()).ok());
  auto preview = import_company_kit((base_ / "k.kvkit").string());
  ASSERT_TRUE(preview.ok()) << preview.error();
  EXPECT_EQ(*preview, R"({"schemaVersion":1,"kit":)" + kit.dump() + R"(,"presets":)" + presets.dump() +
                          R"(,"stamps":)" + stamps.dump() + "}");
}

TEST_F(Kit, ImportOutcomes) {
  const std::string manifest_v1 = R"({"schema_version":1})";
  struct Case {
    const char* what;
    std::string file;
    std::string expected;  // the preview's JSON text, or "error: " and the refusal
  };
  // The version shown stands between these two halves, so schema 2 expects newer + "2" + tail.
  const std::string newer = "error: This kit was made by a newer Korvenast (schema v";
  const std::string tail = ") — update the app to import it";
  // Only the integer 1 is accepted as schema. Text, fractions, 1.0, 1e0, negatives and a missing
  // key read as 0, and 4294967298, which is 2^32 + 2, is reported as 2. Entry names must match
  // exactly, including case and folder. The entries present decide what is imported, not the
  // manifest's list, and a document that does not parse becomes null.
  const Case cases[] = {
      {"a PDF", "%PDF-1.7\n%\xe2\xe3\n1 0 obj\n", "error: That file isn't a Company Kit (.kvkit)"},
      {"an empty file", "", "error: That file isn't a Company Kit (.kvkit)"},
      {"no manifest", make_zip({{"stamps.json", "[]"}}), "error: Missing manifest — not a Company Kit file"},
      {"manifest not JSON", make_zip({{"manifest.json", "{"}}), "error: Missing manifest — not a Company Kit file"},
      {"manifest with trailing text", make_zip({{"manifest.json", manifest_v1 + " x"}}),
       "error: Missing manifest — not a Company Kit file"},
      {"Manifest.json", make_zip({{"Manifest.json", manifest_v1}}), "error: Missing manifest — not a Company Kit file"},
      {"manifest in a folder", make_zip({{"kit/manifest.json", manifest_v1}}),
       "error: Missing manifest — not a Company Kit file"},
      {"schema 2", make_zip({{"manifest.json", R"({"schema_version":2})"}}), newer + "2" + tail},
      {"no schema", make_zip({{"manifest.json", "{}"}}), newer + "0" + tail},
      {"schema text", make_zip({{"manifest.json", R"({"schema_version":"1"})"}}), newer + "0" + tail},
      {"schema 1.0", make_zip({{"manifest.json", R"({"schema_version":1.0})"}}), newer + "0" + tail},
      {"schema 1.5", make_zip({{"manifest.json", R"({"schema_version":1.5})"}}), newer + "0" + tail},
      {"schema 1e0", make_zip({{"manifest.json", R"({"schema_version":1e0})"}}), newer + "0" + tail},
      {"schema -1", make_zip({{"manifest.json", R"({"schema_version":-1})"}}), newer + "0" + tail},
      {"manifest an array", make_zip({{"manifest.json", "[1]"}}), newer + "0" + tail},
      {"schema past 32 bits", make_zip({{"manifest.json", R"({"schema_version":4294967298})"}}), newer + "2" + tail},
      {"only stamps, manifest lists all",
       make_zip(
           {{"manifest.json", R"({"files":["company-kit.json","site-presets.json","stamps.json"],"schema_version":1})"},
            {"stamps.json", "[1]"}}),
       R"({"schemaVersion":1,"kit":null,"presets":null,"stamps":[1]})"},
      {"documents of any JSON type, manifest listing none",
       make_zip({{"manifest.json", manifest_v1},
                 {"company-kit.json", "\"text\""},
                 {"site-presets.json", " 7 \n"},
                 {"stamps.json", "null"}}),
       R"({"schemaVersion":1,"kit":"text","presets":7,"stamps":null})"},
      {"a document not JSON, one stored uncompressed",
       make_zip({{"manifest.json", manifest_v1, ZIP_CM_STORE},
                 {"company-kit.json", "{bad"},
                 {"stamps.json", "[]", ZIP_CM_STORE}}),
       R"({"schemaVersion":1,"kit":null,"presets":null,"stamps":[]})"},
      {"odd names",
       make_zip({{"manifest.json", manifest_v1},
                 {"../stamps.json", "[1]"},
                 {"/company-kit.json", "{}"},
                 {"Stamps.json", "[2]"}}),
       R"({"schemaVersion":1,"kit":null,"presets":null,"stamps":null})"},
  };
  for (const auto& c : cases) EXPECT_EQ(import_bytes(c.file), c.expected) << c.what;
}

TEST_F(Kit, ImportSystemFailures) {
  EXPECT_EQ(import_company_kit((base_ / "absent.kvkit").string()).error(), "No such file or directory (os error 2)");
  EXPECT_EQ(import_company_kit(base_.string()).error(), "Is a directory (os error 21)");
  KitLimits small;
  // 1u << 20 is 1048576 bytes, and the file below has one more. It is not a ZIP either, so the
  // expected message shows that the size is checked before the format.
  small.max_file_bytes = 1u << 20;
  EXPECT_EQ(import_bytes(std::string((1u << 20) + 1, 'x'), small),
            "error: That Company Kit is too large to import (over 1 MiB)");
}

// On Linux ru_maxrss is in KiB. It is the highest use so far and never falls, so only growth
// between two readings means anything.
long peak_rss_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST_F(Kit, HostileEntriesAreReadAsNotIncludedWithoutExhaustingMemory) {
  // 256 MiB of zeros deflate to a quarter of a megabyte; the reader stops at its 32 MiB entry limit.
  const std::string zeros(std::size_t(64) << 20, '\0');
  std::string bomb_entry;
  {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    zip_source_keep(buffer);
    // Four fragments share the one 64 MiB buffer, so the entry is 256 MiB long without that much
    // memory being allocated.
    zip_buffer_fragment_t fragments[4];
    for (auto& fragment : fragments)
      fragment = {reinterpret_cast<zip_uint8_t*>(const_cast<char*>(zeros.data())), zeros.size()};
    zip_source_t* big = zip_source_buffer_fragment(archive, fragments, 4, 0);
    zip_file_add(archive, "stamps.json", big, 0);
    // Index 0 is stamps.json, the entry added first. Level 1 is the fastest, and zeros shrink well
    // even so.
    zip_set_file_compression(archive, 0, ZIP_CM_DEFLATE, 1);
    zip_source_t* manifest = zip_source_buffer(archive, kManifest.data(), kManifest.size(), 0);
    zip_file_add(archive, "manifest.json", manifest, 0);
    // 200000 nested arrays could exhaust the stack of a recursive parser. The string must live
    // until zip_close, since libzip reads it only then.
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    zip_source_t* presets = zip_source_buffer(archive, deep.data(), deep.size(), 0);
    zip_file_add(archive, "site-presets.json", presets, 0);
    const std::string kit = R"({"companyName":"Acme"})";
    zip_file_add(archive, "company-kit.json", zip_source_buffer(archive, kit.data(), kit.size(), 0), 0);
    ASSERT_EQ(zip_close(archive), 0);
    zip_stat_t stat;
    zip_source_stat(buffer, &stat);
    bomb_entry.resize(stat.size);
    zip_source_open(buffer);
    zip_source_read(buffer, bomb_entry.data(), bomb_entry.size());
    zip_source_close(buffer);
    zip_source_free(buffer);
    zip_error_fini(&error);
  }
  // Keeps the archive itself small, so that the limit on unpacked data is what gets tested.
  ASSERT_LT(bomb_entry.size(), 8u << 20);

  // Read after the archive is built, so the memory used for building is already part of the peak.
  const long before = peak_rss_kib();
  // The ordinary company-kit.json still comes through; the oversized and the too deeply nested
  // entries turn into null one by one.
  EXPECT_EQ(import_bytes(bomb_entry),
            R"({"schemaVersion":1,"kit":{"companyName":"Acme"},"presets":null,"stamps":null})");
  // 200 * 1024 KiB is 200 MiB, less than the 256 MiB needed to hold the whole unpacked entry.
  EXPECT_LT(peak_rss_kib() - before, 200 * 1024) << "import held far more than its entry limit";

  // Nesting too deep in the manifest refuses the file.
  EXPECT_EQ(import_bytes(
                make_zip({{"manifest.json", "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}"}})),
            "error: Missing manifest — not a Company Kit file");
}

TEST(JsonDepth, CountsBracketsOutsideStrings) {
  // The brace is level 1 and the two brackets are levels 2 and 3, so a limit of 3 passes and 2
  // does not.
  EXPECT_TRUE(json_depth_within(R"({"a":[[1]]})", 3));
  EXPECT_FALSE(json_depth_within(R"({"a":[[1]]})", 2));
  // Brackets in strings do not count. The escaped quote in the second string does not end it, so
  // the brackets after it are still text and the depth stays 1.
  EXPECT_TRUE(json_depth_within(R"(["[[[[", "\"[[[["])", 1));
  // Each pair closes before the next opens, so the depth never passes 1. Only nesting is measured:
  // this text is not valid JSON as a whole.
  EXPECT_TRUE(json_depth_within(R"([][][][])", 1));
}

}  // namespace
}  // namespace korvenast
