/*
 * Packs the saved kit documents into one archive file and turns such an archive back into preview
 * text. An export reads the application-data folder, builds the archive in memory and reaches the
 * destination through a temporary file. An import carries the same KitLimits from the first read
 * into the parser. Both run as jobs whose work holds its own copies of the arguments, so it needs
 * nothing from the call once it has started.
 */
#include "commands/kit/kit_commands.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "lib/app.hpp"
#include "lib/arguments.hpp"
#include "lib/text.hpp"
#include "lib/whole_file.hpp"

namespace korvenast {
namespace {

// Writes through a temporary file in the same folder, flushed and renamed over the target, so a failure never
// leaves a half-written kit in place of the old one.
Result<void> write_file_atomically(const std::filesystem::path& target, const Bytes& bytes) {
  std::string temp = target.string() + ".XXXXXX";
  // mkstemp replaces the X characters in place, so temp then holds the real name that the later
  // unlink and rename calls need.
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return fail(system_error_text(errno));
  // The error number comes in by value, so it is read before close and unlink can overwrite errno.
  auto give_up = [&](int error_number) {
    ::close(fd);
    ::unlink(temp.c_str());
    return fail(system_error_text(error_number));
  };
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return give_up(errno);
    written += static_cast<std::size_t>(n);
  }
  // mkstemp creates the file with mode 0600, hence the wider mode here. The fsync must precede the
  // rename, or a crash could leave the target's name on data that never reached the disk.
  if (::fchmod(fd, 0644) != 0 || ::fsync(fd) != 0) return give_up(errno);
  // Linux releases the descriptor even when close fails, so from here on give_up, which would
  // close it again, is not used.
  if (::close(fd) != 0) {
    const int error_number = errno;
    ::unlink(temp.c_str());
    return fail(system_error_text(error_number));
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int error_number = errno;
    ::unlink(temp.c_str());
    return fail(system_error_text(error_number));
  }
  return {};
}

}  // namespace

Result<void> export_company_kit(const AppPaths& paths, const std::string& dest_path) {
  auto app_data = paths.locate_app_data_dir();
  if (!app_data) return std::move(app_data).take_error();
  std::vector<KitEntry> documents;
  for (const auto& document : kit_documents) {
    // A document the user never saved is simply not in the kit.
    if (auto bytes = read_whole_file(*app_data / document.entry_name); bytes.ok()) {
      documents.push_back({document.entry_name, std::move(*bytes)});
    }
  }
  auto archive = build_kit_archive(documents);
  if (!archive) return std::move(archive).take_error();
  return write_file_atomically(dest_path, *archive);
}

Result<std::string> import_company_kit(const std::string& src_path, const KitLimits& limits) {
  auto bytes = read_whole_file(
      src_path, limits.max_file_bytes,
      "That Company Kit is too large to import (over " + std::to_string(limits.max_file_bytes >> 20) + " MiB)");
  if (!bytes) return std::move(bytes).take_error();
  return read_kit_archive(*bytes, limits);
}

void register_kit_commands(CommandTable& table) {
  // Packing and unpacking (up to the import limits) run off the UI thread.
  table.job("export_company_kit", [](const CommandCall& call) -> JobWork {
    auto dest_path = call.path("destPath");
    return [paths = call.app().paths(), dest_path = std::move(dest_path)] {
      return to_reply(export_company_kit(paths, dest_path));
    };
  });
  table.job("import_company_kit", [](const CommandCall& call) -> JobWork {
    return [src_path = call.input_path("srcPath")] {
      auto preview = import_company_kit(src_path);
      if (!preview) return to_reply(Result<Json>(std::move(preview).take_error()));
      // The preview is already JSON text; wrapping it in a Json string would quote it a second
      // time.
      return reply_json_text(std::move(*preview));
    };
  });
}

}  // namespace korvenast
