/*
 * Exercises how the app's embedded page files are found, decompressed and answered. The fixture
 * compresses a small table with Brotli and hands it to an AppContext; serve_page_file then turns a
 * request address into a path, looks it up with fallbacks and returns bytes, type and, for HTML, a
 * security policy. The prefetch is compared with plain decoding by asking for the same address
 * twice, first without it and then with it. Link extraction and type detection are tested on their
 * own.
 */
#include "lib/page_files.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <list>

namespace korvenast {
namespace {

// A small page-file table compressed here, shaped like the build's.
class PageFiles : public ::testing::Test {
 protected:
  // The table entry points into storage_ for its compressed bytes, so these are first put in a
  // member that outlives the call. With corrupt set, the entry keeps the true decoded size but its
  // bytes no longer decode.
  void add(std::string key, std::string data, bool corrupt = false) {
    std::string& out = storage_.emplace_back(BrotliEncoderMaxCompressedSize(data.size()) + 64, '\0');
    // In: the room in the buffer; out: the bytes written. The buffer is at least the encoder's
    // worst case, so the result fits.
    size_t size = out.size();
    BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                          reinterpret_cast<const uint8_t*>(data.data()), &size, reinterpret_cast<uint8_t*>(out.data()));
    out.resize(size);
    // Flips bits in the middle byte and drops the last one, before the size and pointer are taken
    // below.
    if (corrupt) out[out.size() / 2] ^= 0x5A, out.resize(out.size() - 1);
    keys_.push_back(std::move(key));
    files_.push_back({keys_.back(), reinterpret_cast<const uint8_t*>(out.data()), out.size(), data.size()});
  }

  void SetUp() override {
    add("/index.html",
        "<!doctype html><html class=\"dark\"><script type=\"module\" src=\"/assets/index-abc.js\"></script>"
        "<link rel=\"stylesheet\" href=\"/assets/index-abc.css\"><a href=\"/help\"></a>"
        "<script src=\"/assets/missing.js\"></script></html>");
    add("/assets/index-abc.js", "console.log(1)");
    add("/assets/index-abc.css", "body{}");
    add("/assets/inter-latin.woff2", std::string("wOF2\0\1\0\0", 8));
    add("/assets/mark.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
    add("/help.html", "<!DOCTYPE HTML><p>help</p>");
    add("/broken.js", "this will not decompress", true);
    // Filled in after the last add, since adding can move the vector's elements.
    context_.page_files = files_;
    context_.content_security_policy = "default-src 'self'; script-src 'wasm-unsafe-eval'; style-src 'self'";
    context_.script_digests = digests_;
  }

  std::string body(const PageFileAnswer& a) { return std::string(a.data.begin(), a.data.end()); }

  // Lists, because their elements stay where they are as more are added; in a vector, growing
  // would move short strings together with the characters they hold inside.
  std::list<std::string> storage_;
  std::list<std::string> keys_;
  std::vector<EmbeddedFile> files_;
  const std::string_view digests_[2] = {"'sha256-AAA='", "'sha256-BBB='"};
  AppContext context_;
};

TEST_F(PageFiles, RequestPathsDecode) {
  // The query, the fragment and a trailing slash are dropped, an empty path becomes index.html,
  // and a byte that is not valid UTF-8 becomes the replacement character.
  struct Case {
    const char* uri;
    const char* path;
  } cases[] = {
      {"korvenast://localhost", "index.html"},
      {"korvenast://localhost/", "index.html"},
      {"korvenast://localhost/?handoff=abc", "index.html"},
      {"korvenast://localhost/assets/a.js#frag", "assets/a.js"},
      {"korvenast://localhost/docs/", "docs"},
      {"korvenast://localhost/a%20b", "a b"},
      {"korvenast://localhost/%FF", "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(page_path_from_uri(c.uri), c.path) << c.uri;
}

TEST_F(PageFiles, AnswersWithFallbacksAndTypes) {
  struct Case {
    const char* uri;
    const char* type;
    const char* starts;
  } cases[] = {
      {"korvenast://localhost/", "text/html", "<!doctype"},
      {"korvenast://localhost/?handoff=x", "text/html", "<!doctype"},
      {"korvenast://localhost/assets/index-abc.js", "text/javascript", "console"},
      {"korvenast://localhost/assets/index-abc.css", "text/css", "body"},
      {"korvenast://localhost/assets/inter-latin.woff2", "application/font-woff", "wOF2"},
      {"korvenast://localhost/assets/mark.svg", "image/svg+xml", "<svg"},
      {"korvenast://localhost/help", "text/html", "<!DOCTYPE HTML><p>"},      // by the ".html" fallback
      {"korvenast://localhost/assets/missing.js", "text/html", "<!doctype"},  // the document, refused as script
      {"korvenast://localhost/broken.js", "text/html", "<!doctype"},          // undecodable counts as missing
  };
  for (const auto& c : cases) {
    const PageFileAnswer answer = serve_page_file(context_, c.uri);
    EXPECT_EQ(answer.content_type, c.type) << c.uri;
    // rfind from position 0 can match only at the start, so 0 means that the body begins with the
    // text.
    EXPECT_EQ(body(answer).rfind(c.starts, 0), 0u) << c.uri;
    EXPECT_EQ(answer.content_security_policy.has_value(), std::string(c.type) == "text/html") << c.uri;
  }
}

TEST_F(PageFiles, PolicyHeaderAddsSelfAndDigestsToScriptSrcOnly) {
  const auto answer = serve_page_file(context_, "korvenast://localhost/index.html");
  EXPECT_EQ(*answer.content_security_policy,
            "default-src 'self'; script-src 'wasm-unsafe-eval' 'self' 'sha256-AAA=' 'sha256-BBB='; style-src 'self'");
  // A 'self' that the directive already has is not added again; the digests still go to its end
  // and img-src stays untouched.
  EXPECT_EQ(assemble_content_security_policy("script-src 'self' 'wasm-unsafe-eval'; img-src data:", digests_),
            "script-src 'self' 'wasm-unsafe-eval' 'sha256-AAA=' 'sha256-BBB='; img-src data:");
}

TEST(PageLinks, NameOnlyTheOriginsOwnFiles) {
  // Order is kept, the query is cut and %20 is decoded. Inline data, other hosts, relative names
  // and a quote that never closes give no path.
  EXPECT_EQ(
      linked_page_paths("<script type=\"module\" src=\"/assets/a.js?v=1\"></script>"
                        "<link rel=\"stylesheet\" href=\"/assets/a%20b.css\"><img src=\"data:image/png,x\">"
                        "<link href=\"//cdn.example/x.css\"><a href=\"https://example.com/\"><img src=\"rel.png\">"
                        "<img src=\"/unclosed"),
      (std::vector<std::string>{"assets/a.js", "assets/a b.css"}));
}

TEST_F(PageFiles, PrefetchAnswersAsDecodingWouldAndHandsEachFileOutOnce) {
  PageFilePrefetch prefetch(files_, "index.html");
  for (const char* uri : {"korvenast://localhost/", "korvenast://localhost/assets/index-abc.js",
                          "korvenast://localhost/assets/index-abc.css"}) {
    const PageFileAnswer decoded = serve_page_file(context_, uri);
    const PageFileAnswer prepared = serve_page_file(context_, uri, &prefetch);
    EXPECT_EQ(prepared.data, decoded.data) << uri;
    EXPECT_EQ(prepared.content_type, decoded.content_type) << uri;
    EXPECT_EQ(prepared.content_security_policy, decoded.content_security_policy) << uri;
  }
  // Served ones are gone; links that only a fallback answers ("/help", a missing script) were never prepared.
  for (const char* path : {"index.html", "assets/index-abc.js", "help", "help.html", "assets/missing.js"}) {
    // take itself hands a file out, so it is tried only after the serving loop.
    EXPECT_FALSE(prefetch.take(path)) << path;
  }
}

TEST_F(PageFiles, ContentTypeByMagicThenExtension) {
  const auto type = [](const char* path, std::string data) {
    return page_content_type(path, std::span(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
  };
  EXPECT_EQ(type("a.png", "\x89PNG\r\n\x1a\nxxxx"), "image/png");
  // Markup after leading blanks outweighs the .js name.
  EXPECT_EQ(type("a.js", "  <html>"), "text/html");
  EXPECT_EQ(type("a.mjs", "export{}"), "text/javascript");
  EXPECT_EQ(type("a.unknown", "x"), "text/html");
  EXPECT_EQ(type("noext", "x"), "text/html");
  // The dot belongs to the folder, so the file has no extension and gets the default.
  EXPECT_EQ(type("dir.v2/file", "x"), "text/html");
}

}  // namespace
}  // namespace korvenast
