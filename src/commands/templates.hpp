#pragma once
// The template library: the built-in templates beside the program and the user's own templates folder.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "lib/command_request.hpp"
#include "lib/paths.hpp"
#include "lib/result.hpp"
#include "lib/router.hpp"

namespace korvenast {

struct TemplateEntry {
  std::string file;
  std::string name;
  std::string category;
  std::string path;
};

// A JSON array of {"file", "name", "category", "path"}, keys in that order.
std::string template_list_json(const std::vector<TemplateEntry>& entries);

// Reads a manifest: a JSON array of records with text file, name and category (path optional). Fails with the
// reader's text for anything else, including a record key given twice.
Result<std::vector<TemplateEntry>> parse_template_manifest(std::string_view text);

// The entries whose path names something that exists, in their order.
std::vector<TemplateEntry> retain_existing_templates(std::vector<TemplateEntry> entries);

// A plain file name: no "/" or "\", not empty, ".", "..", and no drive prefix such as "C:".
bool is_plain_template_file_name(std::string_view file);

Result<std::vector<TemplateEntry>> list_templates(const AppPaths& paths);
Result<std::string> user_templates_dir(const AppPaths& paths);
Result<void> delete_user_template(const AppPaths& paths, const std::string& file);

void register_template_commands(CommandTable& table);

}  // namespace korvenast
