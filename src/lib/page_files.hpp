#pragma once
// Serving the embedded page files: path decoding, fallbacks, content types and the policy header.

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>

#include "lib/app_context.hpp"
#include "lib/command_request.hpp"

namespace korvenast {

struct PageFileAnswer {
  Bytes data;
  std::string content_type;
  std::optional<std::string> content_security_policy;  // HTML answers only
};

// The lookup path of a request address: no origin, query or fragment, one trailing "/" removed,
// percent-decoded (invalid UTF-8 becomes U+FFFD), without its leading "/"; "index.html" when empty.
std::string page_path_from_uri(std::string_view uri);

// The decompressed file for a lookup path, with the fallbacks path.html, path/index.html, index.html.
std::optional<std::pair<std::string, Bytes>> find_page_file(std::span<const EmbeddedFile> files, std::string_view path);

std::string page_content_type(std::string_view path, std::span<const std::uint8_t> data);

// The policy with "'self'" ensured in script-src and the script digests appended there.
std::string assemble_content_security_policy(std::string_view policy, std::span<const std::string_view> digests);

// The lookup paths of a page's src and href attributes that name files of its own origin ("/assets/a.js").
std::vector<std::string> linked_page_paths(std::string_view html);

// Decodes a page and the files it links on a thread of its own while the web view starts, so that their first
// requests are answered without decoding on the UI thread. Each prepared file is handed out once; `take` is
// called from one thread only.
class PageFilePrefetch {
 public:
  PageFilePrefetch(std::span<const EmbeddedFile> files, std::string page);

  // The prepared file at a lookup path, waiting for the preparation if it is still running.
  std::optional<Bytes> take(std::string_view path);

 private:
  std::map<std::string, Bytes, std::less<>> ready_;
  std::jthread worker_;
};

// `prefetch`, when given, answers the files it has prepared.
PageFileAnswer serve_page_file(const AppContext& context, std::string_view uri, PageFilePrefetch* prefetch = nullptr);

}  // namespace korvenast
