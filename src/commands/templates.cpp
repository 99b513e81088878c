/*
 * Lists the built-in templates named in a manifest, gives the page the user's own templates
 * folder, and deletes files from that folder. Listing parses the manifest while a callback watches
 * for repeated keys, sets every entry's path to its place under the resource folder, then drops
 * the entries with nothing at that path. The user folder is created on demand, by a delete as well
 * as by a request for it. Failures come back as Result errors, which the registered command bodies
 * turn into replies.
 */
#include "commands/templates.hpp"

#include <unistd.h>

#include <cerrno>
#include <optional>
#include <set>
#include <tuple>

#include "lib/app.hpp"
#include "lib/arguments.hpp"
#include "lib/json_text.hpp"
#include "lib/text.hpp"
#include "lib/whole_file.hpp"

namespace korvenast {
namespace {

constexpr const char* kRecordKeys[] = {"file", "name", "category", "path"};

bool is_record_key(const std::string& key) {
  for (const char* known : kRecordKeys) {
    if (key == known) return true;
  }
  return false;
}

// nlohmann keeps the last of two equal keys; a manifest must not say a record's field twice.
class DuplicateKeyCheck {
 public:
  // Keeps a stack of the open arrays and objects, the innermost last, so that a key can be judged
  // by where it stands. In [{"file":"a","file":"b"}] the second "file" fails to insert into the
  // record's key set and becomes the duplicate.
  bool operator()(int /*depth*/, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::array_start:
        containers_.push_back({false, {}});
        break;
      case Json::parse_event_t::object_start: {
        // Taken before the push, while the stack holds only the parents: a record is an object
        // directly inside the outermost array. An object nested in a record sees a size of 2 and
        // may repeat keys freely. The size test also guards front() when the document itself is an
        // object.
        const bool record = containers_.size() == 1 && !containers_.front().is_object;
        containers_.push_back({true, {}});
        containers_.back().is_record = record;
        break;
      }
      case Json::parse_event_t::array_end:
      case Json::parse_event_t::object_end:
        if (!containers_.empty()) containers_.pop_back();
        break;
      case Json::parse_event_t::key: {
        auto& top = containers_.back();
        const std::string key = parsed.get<std::string>();
        // Only the first repeat is kept for the message; repeats of keys outside kRecordKeys pass.
        if (top.is_record && is_record_key(key) && !top.keys.insert(key).second && !duplicate_) duplicate_ = key;
        break;
      }
      case Json::parse_event_t::value:
        break;
    }
    // False would drop the value from the parsed document; this callback only observes.
    return true;
  }
  const std::optional<std::string>& duplicate() const { return duplicate_; }

 private:
  struct Container {
    bool is_object;
    std::set<std::string> keys;
    bool is_record = false;
  };
  std::vector<Container> containers_;
  std::optional<std::string> duplicate_;
};

// An absent optional field reads as empty text, but a field that is present must be a string:
// "path": null fails with "invalid type: null, expected a string".
Result<std::string> text_field(const Json& record, const char* key, bool required) {
  const auto found = record.find(key);
  if (found == record.end()) {
    if (required) return fail(std::string("missing field `") + key + "`");
    return std::string();
  }
  if (!found->is_string()) return fail("invalid type: " + describe_json(*found) + ", expected a string");
  return found->get<std::string>();
}

Result<std::filesystem::path> ensure_user_templates_dir(const AppPaths& paths) {
  auto app_data = paths.locate_app_data_dir();
  if (!app_data) return fail("no app data dir: " + app_data.error());
  const std::filesystem::path folder = *app_data / "templates";
  std::error_code ec;
  // A folder that already exists is no error here, so this can run before each use.
  std::filesystem::create_directories(folder, ec);
  if (ec) return fail(system_error_text(ec.value()));
  return folder;
}

}  // namespace

std::string template_list_json(const std::vector<TemplateEntry>& entries) {
  std::string out = "[";
  for (const auto& entry : entries) {
    // More than the opening bracket means an entry is already written, so an empty list comes out
    // as "[]" and no comma trails.
    if (out.size() > 1) out += ",";
    out += "{\"file\":" + json_string_text(entry.file) + ",\"name\":" + json_string_text(entry.name) +
           ",\"category\":" + json_string_text(entry.category) + ",\"path\":" + json_string_text(entry.path) + "}";
  }
  return out + "]";
}

Result<std::vector<TemplateEntry>> parse_template_manifest(std::string_view text) {
  DuplicateKeyCheck duplicates;
  Json manifest;
  try {
    // The parser stores its callback by value; std::ref makes it call this very object, whose
    // findings are read below. A plain copy would collect the duplicate and leave this one empty.
    manifest = Json::parse(text, std::ref(duplicates));
  } catch (const Json::exception& e) {
    return fail(e.what());
  }
  // Asked before the shape is checked, so a repeated key is reported ahead of a missing or
  // mistyped field.
  if (duplicates.duplicate()) return fail("duplicate field `" + *duplicates.duplicate() + "`");
  if (!manifest.is_array()) return fail("invalid type: " + describe_json(manifest) + ", expected a sequence");
  std::vector<TemplateEntry> entries;
  for (const Json& record : manifest) {
    if (!record.is_object()) return fail("invalid type: " + describe_json(record) + ", expected struct TemplateEntry");
    TemplateEntry entry;
    // The pointers lead into the local entry, which is moved into the list only after the loop.
    // The row order decides which bad field is reported first.
    for (auto [field, key, required] :
         {std::tuple{&entry.file, "file", true}, std::tuple{&entry.name, "name", true},
          std::tuple{&entry.category, "category", true}, std::tuple{&entry.path, "path", false}}) {
      auto value = text_field(record, key, required);
      if (!value) return std::move(value).take_error();
      *field = std::move(*value);
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::vector<TemplateEntry> retain_existing_templates(std::vector<TemplateEntry> entries) {
  std::vector<TemplateEntry> kept;
  for (auto& entry : entries) {
    std::error_code ec;
    // The error_code form does not throw; a path that cannot be examined counts as absent and its
    // entry is dropped.
    if (std::filesystem::exists(entry.path, ec)) kept.push_back(std::move(entry));
  }
  return kept;
}

bool is_plain_template_file_name(std::string_view file) {
  if (file.empty() || file == "." || file == "..") return false;
  if (file.find_first_of("/\\") != std::string_view::npos) return false;
  // A one-character name leaves first as NUL, so the letter test fails before file[1] is read.
  // "C:plan.pdf" is refused, "C" and "..pdf" pass.
  const char first = file.size() >= 2 ? file[0] : '\0';
  const bool drive = ((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z')) && file[1] == ':';
  return !drive;
}

Result<std::vector<TemplateEntry>> list_templates(const AppPaths& paths) {
  const std::filesystem::path folder = paths.resource_dir / "templates";
  auto text = read_whole_file(folder / "manifest.json");
  if (!text) return fail("template manifest: " + text.error());
  auto entries = parse_template_manifest(*text);
  if (!entries) return std::move(entries).take_error();
  // Overwrites whatever path the manifest gave, and has to come before the filter, which tests
  // entry.path.
  for (auto& entry : *entries) entry.path = utf8_lossy((folder / entry.file).string());
  return retain_existing_templates(std::move(*entries));
}

Result<std::string> user_templates_dir(const AppPaths& paths) {
  auto folder = ensure_user_templates_dir(paths);
  if (!folder) return std::move(folder).take_error();
  return utf8_lossy(folder->string());
}

Result<void> delete_user_template(const AppPaths& paths, const std::string& file) {
  // Checked before the name is joined to the folder, since a separator or ".." could lead the
  // unlink elsewhere.
  if (!is_plain_template_file_name(file)) return fail("invalid template file name");
  auto folder = ensure_user_templates_dir(paths);
  if (!folder) return std::move(folder).take_error();
  // A file that is already gone counts as deleted, so repeating the call succeeds.
  if (::unlink((*folder / file).c_str()) != 0 && errno != ENOENT) return fail(system_error_text(errno));
  return {};
}

void register_template_commands(CommandTable& table) {
  table.plain("list_templates", [](const CommandCall& call) {
    auto entries = list_templates(call.app().paths());
    if (!entries) return to_reply(Result<Json>(std::move(entries).take_error()));
    // The list is JSON text already and is sent as it stands; the error path needs a Result<Json>
    // only to reach to_reply.
    return reply_json_text(template_list_json(*entries));
  });
  table.plain("user_templates_dir",
              [](const CommandCall& call) { return to_reply(user_templates_dir(call.app().paths())); });
  table.plain("delete_user_template", [](const CommandCall& call) {
    const auto file = call.arg<std::string>("file");
    return to_reply(delete_user_template(call.app().paths(), file));
  });
}

}  // namespace korvenast
