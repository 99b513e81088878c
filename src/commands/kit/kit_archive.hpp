#pragma once
// Company-kit files (".kvkit"): a ZIP of the three kit documents and a manifest, built and read in memory.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/command_request.hpp"
#include "lib/result.hpp"

namespace korvenast {

struct KitDocument {
  const char* entry_name;   // inside the archive, and the file name in the application-data folder
  const char* preview_key;  // in `CompanyKitPreview`
};

inline constexpr std::array<KitDocument, 3> kit_documents{{
    {"company-kit.json", "kit"},
    {"site-presets.json", "presets"},
    {"stamps.json", "stamps"},
}};

// What import holds in memory at most: the whole file, one entry decompressed, one document's nesting.
struct KitLimits {
  std::size_t max_file_bytes = 64u << 20;
  std::size_t max_entry_bytes = 32u << 20;
  std::size_t max_json_depth = 64;
};

struct KitEntry {
  std::string name;
  std::string bytes;
};

// The archive: the given entries in order, then "manifest.json" listing their names. Deflate level 6, dated
// 1980-01-01 00:00:00, regular files with mode 0644, no comment.
Result<Bytes> build_kit_archive(const std::vector<KitEntry>& documents);

// `CompanyKitPreview` {"schemaVersion", "kit", "presets", "stamps"} of an archive held in memory, as JSON text
// in that key order, or the refusal text.
Result<std::string> read_kit_archive(std::string_view archive, const KitLimits& limits = {});


}  // namespace korvenast
