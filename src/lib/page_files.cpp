/*
 * Turns a request address into an embedded Brotli file with its content type and, for HTML, a
 * policy. serve_page_file reduces the address to a lookup path, asks the prefetch if there is one,
 * and otherwise decodes through find_page_file and its fallbacks. PageFilePrefetch runs the same
 * lookup on its own thread. Its map belongs to that thread until take has joined it, so it needs
 * no lock.
 */
#include "lib/page_files.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "lib/text.hpp"

namespace korvenast {
namespace {

bool starts_with_bytes(std::span<const std::uint8_t> data, std::string_view magic) {
  return data.size() >= magic.size() && std::memcmp(data.data(), magic.data(), magic.size()) == 0;
}

// `prefix` must be in lower case, as only the data is lowered before comparing.
bool starts_with_text_nocase(std::span<const std::uint8_t> data, std::string_view prefix) {
  if (data.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(data[i]) != prefix[i]) return false;
  }
  return true;
}

std::optional<Bytes> decompress(const EmbeddedFile& file) {
  Bytes out(file.raw_size);
  // Goes in as the buffer's capacity and comes back as the number of bytes written, so a file
  // shorter than its recorded size is also refused.
  std::size_t decoded_size = out.size();
  if (BrotliDecoderDecompress(file.size, file.data, &decoded_size, out.data()) != BROTLI_DECODER_RESULT_SUCCESS ||
      decoded_size != file.raw_size) {
    return std::nullopt;
  }
  return out;
}

std::optional<std::string> type_from_magic(std::span<const std::uint8_t> data) {
  if (starts_with_bytes(data, "wOF2") || starts_with_bytes(data, "wOFF")) return "application/font-woff";
  if (starts_with_bytes(data, "\x89PNG\r\n\x1a\n")) return "image/png";
  if (starts_with_bytes(data, "\xFF\xD8\xFF")) return "image/jpeg";
  if (starts_with_bytes(data, "GIF87a") || starts_with_bytes(data, "GIF89a")) return "image/gif";
  // Other formats, WAV among them, also start with RIFF; the format's own name stands at bytes 8
  // to 11.
  if (starts_with_bytes(data, "RIFF") && data.size() >= 12 && std::memcmp(data.data() + 8, "WEBP", 4) == 0) {
    return "image/webp";
  }
  if (starts_with_bytes(data, "%PDF-")) return "application/pdf";
  // The length is given because the text starts with a zero byte; measured as a C string it would
  // be empty and match all data.
  if (starts_with_bytes(data, std::string_view("\0asm", 4))) return "application/wasm";
  // An HTML document may open with a byte-order mark or blank space before its first tag.
  std::size_t skip = starts_with_bytes(data, "\xEF\xBB\xBF") ? 3 : 0;
  while (skip < data.size() && std::isspace(data[skip])) ++skip;
  const auto rest = data.subspan(skip);
  if (starts_with_text_nocase(rest, "<!doctype html") || starts_with_text_nocase(rest, "<html")) return "text/html";
  return std::nullopt;
}

constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kExtensionTypes{{
    {".js", "text/javascript"},
    {".mjs", "text/javascript"},
    {".css", "text/css"},
    {".html", "text/html"},
    {".htm", "text/html"},
    {".json", "application/json"},
    {".map", "application/json"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},
    {".webp", "image/webp"},
    {".ico", "image/x-icon"},
    {".woff", "font/woff"},
    {".woff2", "font/woff2"},
    {".wasm", "application/wasm"},
}};

}  // namespace

std::string page_path_from_uri(std::string_view uri) {
  // Past "scheme://host".
  if (const auto scheme_end = uri.find("://"); scheme_end != std::string_view::npos) {
    const auto path_start = uri.find('/', scheme_end + 3);
    uri = path_start == std::string_view::npos ? std::string_view() : uri.substr(path_start);
  }
  // npos is the largest value, so min picks whichever mark comes first and keeps the whole text
  // when there is neither. Cutting before decoding keeps an encoded %3F as part of the path.
  uri = uri.substr(0, std::min(uri.find('?'), uri.find('#')));
  if (!uri.empty() && uri.back() == '/') uri.remove_suffix(1);
  std::string path = utf8_lossy(percent_decode_bytes(uri));
  if (path.empty()) return "index.html";
  if (path.front() == '/') path.erase(0, 1);
  return path;
}

std::optional<std::pair<std::string, Bytes>> find_page_file(std::span<const EmbeddedFile> files,
                                                            std::string_view path) {
  const std::string p(path);
  // "docs" tries /docs, /docs.html, /docs/index.html and /index.html in turn. A file that fails to
  // decompress is passed over like a missing one. The candidate is returned too, so that callers
  // can recognise a fallback.
  for (const std::string& candidate : {p, p + ".html", p + "/index.html", std::string("index.html")}) {
    const std::string key = "/" + candidate;
    const auto it = std::find_if(files.begin(), files.end(), [&](const EmbeddedFile& f) { return f.key == key; });
    if (it == files.end()) continue;
    if (auto data = decompress(*it)) return std::make_pair(candidate, std::move(*data));
  }
  return std::nullopt;
}

std::string page_content_type(std::string_view path, std::span<const std::uint8_t> data) {
  // Decided by name, since type_from_magic does not recognise SVG.
  if (path.ends_with(".svg")) return "image/svg+xml";
  // Contents come before the extension: a missing "logo.png" answered with an index.html that
  // opens with a doctype is still sent as text/html.
  if (auto type = type_from_magic(data)) return *type;
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  // The dot must follow the last slash, so "v1.2/page" has no extension.
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    const auto extension = path.substr(dot);
    for (const auto& [ext, type] : kExtensionTypes) {
      if (ext == extension) return std::string(type);
    }
  }
  return "text/html";
}

// With one digest D, "img-src *; script-src 'self';" becomes "img-src *; script-src 'self' D".
// Empty directives vanish, and a policy without script-src gets no digests.
std::string assemble_content_security_policy(std::string_view policy, std::span<const std::string_view> digests) {
  std::string out;
  bool first = true;
  std::size_t start = 0;
  while (start <= policy.size()) {
    auto end = policy.find(';', start);
    if (end == std::string_view::npos) end = policy.size();
    std::string_view directive = policy.substr(start, end - start);
    while (!directive.empty() && directive.front() == ' ') directive.remove_prefix(1);
    while (!directive.empty() && directive.back() == ' ') directive.remove_suffix(1);
    start = end + 1;
    if (directive.empty()) continue;
    std::string text(directive);
    const auto name_end = directive.find(' ');
    if (directive.substr(0, name_end) == "script-src") {
      const std::string_view sources = name_end == std::string_view::npos ? "" : directive.substr(name_end);
      // The spaces on both sides make this match a whole source only; the added one lets it match
      // at the end of the list.
      if ((std::string(sources) + " ").find(" 'self' ") == std::string::npos) text += " 'self'";
      for (const auto digest : digests) {
        text += ' ';
        text += digest;
      }
    }
    if (!first) out += "; ";
    out += text;
    first = false;
  }
  return out;
}

std::vector<std::string> linked_page_paths(std::string_view html) {
  std::vector<std::string> paths;
  // The leading space keeps attributes such as data-src from matching. Only double-quoted values
  // are found.
  for (const std::string_view attribute : {" src=\"", " href=\""}) {
    for (auto at = html.find(attribute); at != std::string_view::npos; at = html.find(attribute, at + 1)) {
      const auto start = at + attribute.size();
      const auto end = html.find('"', start);
      if (end == std::string_view::npos) break;
      const std::string_view value = html.substr(start, end - start);
      // Only the origin's own files: not "//host/..." nor another scheme's address.
      if (value.starts_with("/") && !value.starts_with("//")) paths.push_back(page_path_from_uri(value));
    }
  }
  return paths;
}

// worker_ is declared after ready_, so the map exists before the thread starts and the jthread is
// joined before the map is destroyed. The span does not own the files, so they must outlive the
// thread.
PageFilePrefetch::PageFilePrefetch(std::span<const EmbeddedFile> files, std::string page)
    : worker_([this, files, page = std::move(page)] {
        auto found = find_page_file(files, page);
        if (!found || found->first != page) return;
        const std::string_view html(reinterpret_cast<const char*>(found->second.data()), found->second.size());
        // Collected before the page's bytes are moved into the map, because `html` only views
        // them; the paths are strings of their own.
        std::vector<std::string> linked = linked_page_paths(html);
        ready_.emplace(page, std::move(found->second));
        for (const std::string& path : linked) {
          // Only exact files: a fallback answer is not the file the page asked for.
          if (auto file = find_page_file(files, path); file && file->first == path) {
            ready_.emplace(path, std::move(file->second));
          }
        }
      }) {}

std::optional<Bytes> PageFilePrefetch::take(std::string_view path) {
  // The first call waits for the whole preparation, even for a path it does not hold. Later calls
  // find the thread already joined.
  if (worker_.joinable()) worker_.join();
  const auto it = ready_.find(path);
  if (it == ready_.end()) return std::nullopt;
  Bytes data = std::move(it->second);
  ready_.erase(it);
  return data;
}

PageFileAnswer serve_page_file(const AppContext& context, std::string_view uri, PageFilePrefetch* prefetch) {
  PageFileAnswer answer;
  const std::string path = page_path_from_uri(uri);
  std::optional<std::pair<std::string, Bytes>> found;
  if (auto prepared = prefetch ? prefetch->take(path) : std::nullopt) found.emplace(path, std::move(*prepared));
  if (!found) found = find_page_file(context.page_files, path);
  if (!found) {
    // Reached only when index.html could not be served either; the data stays empty.
    answer.content_type = "text/plain";
    return answer;
  }
  // Uses the requested path, not the name of the fallback that was found.
  answer.content_type = page_content_type(path, found->second);
  answer.data = std::move(found->second);
  if (answer.content_type == "text/html") {
    answer.content_security_policy =
        assemble_content_security_policy(context.content_security_policy, context.script_digests);
  }
  return answer;
}

}  // namespace korvenast
