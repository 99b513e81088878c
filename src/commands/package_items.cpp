/*
 * Judges a path in two rounds: first as text, then as the file it resolves to on disk. The text
 * round checks the form, the extension and the system trees, so a path refused there causes no
 * file system access. The second round resolves links, repeats the extension and tree checks on a
 * changed path, then looks at file type, owner and read permission. The first refusal ends the
 * judgement, and the command passes its text to the caller.
 */
#include "commands/package_items.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>

#include "lib/arguments.hpp"
#include "lib/command_request.hpp"

namespace korvenast {
namespace {

// Never a place for a user's document, whoever owns the file.
constexpr std::array<std::string_view, 12> kSystemTrees = {
    "/bin", "/boot", "/dev", "/etc", "/lib", "/lib32", "/lib64", "/libx32", "/proc", "/sbin", "/sys", "/usr"};
// The system's own state, where a user's files live only in places of their own: shares mounted under
// /run/user/<uid>, homes under /var/home, removable media under /run/media.
constexpr std::array<std::string_view, 2> kSharedTrees = {"/run", "/var"};
// Lies below /run but is exempt from both the tree refusal for received packages and the ownership
// check.
constexpr std::string_view kMediaTree = "/run/media";

// The slash test keeps whole names apart: "/usr/a.pdf" is under "/usr", "/usrdata/a.pdf" is not.
bool is_under(std::string_view path, std::string_view tree) {
  return path == tree || (path.starts_with(tree) && path.size() > tree.size() && path[tree.size()] == '/');
}

bool under_any(std::string_view path, const auto& trees) {
  return std::any_of(trees.begin(), trees.end(), [&](std::string_view tree) { return is_under(path, tree); });
}

bool has_item_extension(std::string_view path, PackageItemKind kind) {
  const auto dot = path.rfind('.');
  // A dot in a folder name does not count: in "/a.pdf/b" a slash follows the last dot, so the file
  // has no extension.
  if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) return false;
  std::string extension(path.substr(dot + 1));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (kind == PackageItemKind::pdf) return extension == "pdf";
  return extension == "png" || extension == "jpg" || extension == "jpeg";
}

// The text alone: an absolute path without control characters or empty, "." or ".." parts, to a file of the kind.
std::optional<std::string> text_refusal(std::string_view path, PackageItemKind kind) {
  if (!path.starts_with('/')) return "the path is not absolute";
  // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and count as
  // control characters.
  if (std::any_of(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
    return "the path holds control characters";
  // Running while start equals the size catches a trailing slash: "/a/" ends with an empty part at
  // 3 and is refused.
  for (std::size_t start = 1; start <= path.size();) {
    const auto end = std::min(path.find('/', start), path.size());
    const auto part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return "the path is not in its plain form";
    start = end + 1;
  }
  if (!has_item_extension(path, kind)) {
    return kind == PackageItemKind::pdf ? "not a PDF file" : "not a PNG or JPEG photo";
  }
  return std::nullopt;
}

std::optional<std::string> tree_refusal(std::string_view path, PackageOrigin origin) {
  if (under_any(path, kSystemTrees)) return "a system file";
  // A built-here "/var/home/u/a.pdf" passes this point and is left to the ownership check; the
  // same path in a received package is refused.
  if (origin == PackageOrigin::received && under_any(path, kSharedTrees) && !is_under(path, kMediaTree))
    return "a system file";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> package_item_refusal(const std::string& path, PackageItemKind kind, PackageOrigin origin) {
  // Must come before realpath: a NUL byte counts as a control character, so c_str() below hands
  // over the whole path that was judged.
  if (auto refusal = text_refusal(path, kind)) return refusal;
  if (auto refusal = tree_refusal(path, origin)) return refusal;
  char resolved[PATH_MAX];
  if (!::realpath(path.c_str(), resolved)) return errno == ENOENT ? "not found" : "cannot be reached";
  const std::string target(resolved);
  // Links in parent folders change the result too, not just a link at the end. "/home/u/a.pdf"
  // leading to "/etc/b.pdf" passes the first round and is refused here.
  if (target != path) {
    if (!has_item_extension(target, kind)) return "a link to another kind of file";
    if (auto refusal = tree_refusal(target, origin)) return refusal;
  }
  struct stat facts {};
  if (::stat(target.c_str(), &facts) != 0 || !S_ISREG(facts.st_mode)) return "not a regular file";
  // Below /run and /var only the user's own files are documents; everything else there is the system's.
  if (under_any(target, kSharedTrees) && !is_under(target, kMediaTree) && facts.st_uid != ::geteuid())
    return "not the user's own file";
  if (::access(target.c_str(), R_OK) != 0) return "not readable";
  return std::nullopt;
}

void register_package_item_commands(CommandTable& table) {
  table.plain("package_item_refusal", [](const CommandCall& call) {
    const auto kind_name = call.arg<std::string>("kind");
    if (kind_name != "pdf" && kind_name != "photo") return to_reply(Result<Json>(fail("unknown item kind")));
    const auto kind = kind_name == "photo" ? PackageItemKind::photo : PackageItemKind::pdf;
    const auto origin = call.arg<bool>("builtHere") ? PackageOrigin::built_here : PackageOrigin::received;
    const auto refusal = package_item_refusal(call.arg<std::string>("path"), kind, origin);
    // A refusal is a successful reply holding its text, and null means the file may be used; only
    // an unknown kind is answered as a failure.
    return to_reply(Result<Json>(refusal ? Json(*refusal) : Json(nullptr)));
  });
}

}  // namespace korvenast
