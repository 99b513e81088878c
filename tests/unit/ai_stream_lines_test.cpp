#include <gtest/gtest.h>

#include "commands/ai/ai_stream.hpp"
#include "commands/ai/http_client.hpp"
#include "commands/ai/stream_lines.hpp"

namespace korvenast {
namespace {

std::vector<std::string> feed_all(const std::vector<std::string>& chunks) {
  StreamLines lines;
  std::vector<std::string> out;
  for (const auto& chunk : chunks) {
    for (auto& data : lines.feed(chunk)) out.push_back(std::move(data));
  }
  return out;
}

struct LinesCase {
  const char* what;
  std::vector<std::string> chunks;
  std::vector<std::string> data;
};

TEST(StreamLines, EmitsTheDataLinesOfTheStream) {
  const std::string euro = "\xE2\x82\xAC", wave = "\xF0\x9F\x91\x8B";
  const std::vector<LinesCase> cases = {
      {"event and blank lines dropped", {"event: ping\ndata: {\"a\":1}\n\n"}, {"{\"a\":1}"}},
      {"CR LF like LF", {"data: x\r\n\r\ndata: y\r\n"}, {"x", "y"}},
      {"every trailing CR goes", {"data: x\r\r\r\n"}, {"x"}},
      {"a CR inside a line stays and ends nothing", {"data: a\rb\n"}, {"a\rb"}},
      {"exactly \"data: \" gives the empty text", {"data: \n"}, {""}},
      {"\"data:\" without the blank is dropped", {"data:{\"a\":1}\n"}, {}},
      {"upper case is not a data line", {"Data: x\n"}, {}},
      {"the last line without LF is held", {"data: a\ndata: b"}, {"a"}},
      {"a line split across chunks", {"da", "ta: he", "llo\n"}, {"hello"}},
      {"a two-byte character split", {"data: \xC3", "\xB6\n"}, {"\xC3\xB6"}},
      {"a three-byte character split twice",
       {"data: " + euro.substr(0, 1), euro.substr(1, 1), euro.substr(2) + "\n"},
       {euro}},
      {"a four-byte character split", {"data: " + wave.substr(0, 3), wave.substr(3) + "!\n"}, {wave + "!"}},
      {"an invalid byte becomes U+FFFD",
       {"data: a\xFF"
        "b\n"},
       {"a\xEF\xBF\xBD"
        "b"}},
      {"a broken sequence before LF becomes U+FFFD", {"data: \xE2\x82", "\n"}, {"\xEF\xBF\xBD"}},
  };
  for (const auto& c : cases) EXPECT_EQ(feed_all(c.chunks), c.data) << c.what;
}

TEST(EndpointUrl, DropsEveryTrailingSlashAndKeepsThePath) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"https://gw.example", "https://gw.example/api/vexlit/ai/messages"},
      {"https://gw.example/", "https://gw.example/api/vexlit/ai/messages"},
      {"https://gw.example///", "https://gw.example/api/vexlit/ai/messages"},
      {"https://gw.example/corp/", "https://gw.example/corp/api/vexlit/ai/messages"},
      {"", "/api/vexlit/ai/messages"},
      {"///", "/api/vexlit/ai/messages"},
  };
  for (const auto& [base, url] : cases) EXPECT_EQ(endpoint_url(base, "/api/vexlit/ai/messages"), url) << base;
}

TEST(CanonicalOrigin, KeepsSchemeHostAndOnlyAnUnusualPort) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"https://GW.Example.com/api/vexlit/auth/device-token", "https://gw.example.com"},
      {"https://gw.example.com:443/x", "https://gw.example.com"},
      {"http://gw.example.com:80/x", "http://gw.example.com"},
      {"https://gw.example.com:8443/x?y#z", "https://gw.example.com:8443"},
      {"http://[::1]:9000/x", "http://[::1]:9000"},
      {"https://user:secret@gw.example.com/x", "https://gw.example.com"},
  };
  for (const auto& [url, origin] : cases) EXPECT_EQ(canonical_origin(url), origin) << url;
}

TEST(ReasonPhrase, NamesStandardStatusesOnly) {
  EXPECT_EQ(reason_phrase(403), "Forbidden");
  EXPECT_EQ(reason_phrase(404), "Not Found");
  EXPECT_EQ(reason_phrase(529), "<unknown status code>");
  EXPECT_EQ(reason_phrase(799), "<unknown status code>");
}

TEST(ProxySettings, ReadsBothLetterCasesUpperFirst) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;
    const char* scheme;
    std::string proxy, no_proxy;
  };
  const std::vector<Case> cases = {
      {"none", {}, "https", "", ""},
      {"upper-case HTTP_PROXY for http", {{"HTTP_PROXY", "http://p:1"}}, "http", "http://p:1", ""},
      {"lower-case http_proxy for http", {{"http_proxy", "http://p:2"}}, "http", "http://p:2", ""},
      {"upper case wins", {{"HTTPS_PROXY", "http://up"}, {"https_proxy", "http://low"}}, "https", "http://up", ""},
      {"HTTP_PROXY is not for https", {{"HTTP_PROXY", "http://p:1"}}, "https", "", ""},
      {"ALL_PROXY when the scheme has none", {{"all_proxy", "socks5://s:1"}}, "https", "socks5://s:1", ""},
      {"an empty value is unset", {{"HTTPS_PROXY", ""}, {"https_proxy", "http://low"}}, "https", "http://low", ""},
      {"NO_PROXY or no_proxy", {{"no_proxy", "localhost,.corp"}}, "https", "", "localhost,.corp"},
  };
  for (const auto& c : cases) {
    const ProxySettings settings = proxy_settings(c.scheme, [&](const char* name) -> const char* {
      const auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(settings.proxy, c.proxy) << c.what;
    EXPECT_EQ(settings.no_proxy, c.no_proxy) << c.what;
  }
}

}  // namespace
}  // namespace korvenast
