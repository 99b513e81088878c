/*
 * Checks how a request body turns into typed command arguments, and the exact error texts when it
 * can't. Most tests are tables run through decode(), which builds a request, asks the CommandCall
 * for one argument and folds the value or the ArgumentError into one string, so a row needs just
 * one expected text. The last test covers the step before that, in which decode_request_body turns
 * the received bytes into JSON or keeps them raw.
 */
#include "lib/arguments.hpp"

#include <gtest/gtest.h>

namespace korvenast {
namespace {

// Decodes one argument of `kind` from `body` and returns the value's JSON, or the error text.
std::string decode(const std::string& command, const char* kind, const char* key, RequestBody body) {
  CommandRequest request;
  request.name = command;
  request.body = std::move(body);
  CommandCall call(request);
  // Just ArgumentError becomes a result; another exception type would leave decode() and fail the
  // test.
  try {
    // A std::string makes the comparisons below compare text, not pointers.
    const std::string k = kind;
    if (k == "string") return Json(call.arg<std::string>(key)).dump();
    if (k == "bool") return Json(call.arg<bool>(key)).dump();
    if (k == "u32") return Json(call.arg<std::uint32_t>(key)).dump();
    if (k == "json") return call.arg<Json>(key).dump();
    if (k == "path") return Json(call.path(key)).dump();
    if (k == "input path") return Json(call.input_path(key)).dump();
    if (k == "opt u32") {
      auto v = call.arg<std::optional<std::uint32_t>>(key);
      // The bare word none can't be mistaken for a value: a string argument holding "none" is
      // dumped with its quotes.
      return v ? Json(*v).dump() : "none";
    }
    if (k == "opt u8") {
      auto v = call.arg<std::optional<std::uint8_t>>(key);
      return v ? Json(*v).dump() : "none";
    }
    if (k == "opt string") {
      auto v = call.arg<std::optional<std::string>>(key);
      return v ? Json(*v).dump() : "none";
    }
  } catch (const ArgumentError& e) {
    return e.what();
  }
  // A misspelled kind in a table shows up as a mismatch with the expected text.
  return "unknown kind";
}

TEST(Arguments, DecodeKindsWithTheChannelTexts) {
  // "invalid type" means the wrong sort of JSON value, "invalid value" an integer out of range:
  // for u32, 4294967295 passes, while 4294967296 and -1 fail. 1e3 is a whole number but is parsed
  // as floating point, so it is refused as 1000.0. Null is an error for a string, "none" for an
  // optional and a value of its own for json. A missing key is "none" for an optional but an error
  // for json, and an array as the body counts as a missing key.
  struct Case {
    const char* command;
    const char* kind;
    const char* key;
    const char* body;
    std::string expected;
  } cases[] = {
      {"read_file_bytes", "string", "path", R"({"path":"/a b"})", R"("/a b")"},
      {"read_file_bytes", "string", "path", R"({"path":" x "})", R"(" x ")"},
      {"ocr_document", "string", "jobId", R"({"inputPath":"/x"})",
       "invalid args `jobId` for command `ocr_document`: command ocr_document missing required key jobId"},
      {"ocr_document", "string", "jobId", R"({"job_id":"j"})",
       "invalid args `jobId` for command `ocr_document`: command ocr_document missing required key jobId"},
      {"read_file_bytes", "string", "path", R"({"path":null})",
       "invalid args `path` for command `read_file_bytes`: invalid type: null, expected a string"},
      {"read_file_bytes", "string", "path", R"({"path":7})",
       "invalid args `path` for command `read_file_bytes`: invalid type: integer `7`, expected a string"},
      {"read_file_bytes", "string", "path", R"({"path":["a"]})",
       "invalid args `path` for command `read_file_bytes`: invalid type: sequence, expected a string"},
      {"read_file_bytes", "string", "path", R"({"path":{}})",
       "invalid args `path` for command `read_file_bytes`: invalid type: map, expected a string"},
      {"read_file_bytes", "string", "path", R"(["not","an object"])",
       "invalid args `path` for command `read_file_bytes`: command read_file_bytes missing required key path"},
      {"set_context_menu", "bool", "enable", R"({"enable":"true"})",
       "invalid args `enable` for command `set_context_menu`: invalid type: string \"true\", expected a boolean"},
      {"set_context_menu", "bool", "enable", R"({"enable":false})", "false"},
      {"import_photo", "u32", "index", R"({"index":2.5})",
       "invalid args `index` for command `import_photo`: invalid type: floating point `2.5`, expected u32"},
      {"import_photo", "u32", "index", R"({"index":1e3})",
       "invalid args `index` for command `import_photo`: invalid type: floating point `1000.0`, expected u32"},
      {"import_photo", "u32", "index", R"({"index":"3"})",
       "invalid args `index` for command `import_photo`: invalid type: string \"3\", expected u32"},
      {"import_photo", "u32", "index", R"({"index":-1})",
       "invalid args `index` for command `import_photo`: invalid value: integer `-1`, expected u32"},
      {"import_photo", "u32", "index", R"({"index":4294967296})",
       "invalid args `index` for command `import_photo`: invalid value: integer `4294967296`, expected u32"},
      {"import_photo", "u32", "index", R"({"index":4294967295})", "4294967295"},
      {"import_photo", "opt u8", "quality", R"({"quality":256})",
       "invalid args `quality` for command `import_photo`: invalid value: integer `256`, expected u8"},
      {"import_photo", "opt u8", "quality", R"({"quality":null})", "none"},
      {"import_photo", "opt u8", "quality", R"({})", "none"},
      {"import_photo", "opt u32", "maxDim", R"({"maxDim":800})", "800"},
      {"import_photo", "opt u32", "maxDim", R"({"maxDim":true})",
       "invalid args `maxDim` for command `import_photo`: invalid type: boolean `true`, expected u32"},
      {"ai_verify_key", "opt string", "model", R"({"model":null,"extra":1})", "none"},
      {"ai_message", "json", "payload", R"({"payload":null})", "null"},
      {"ai_message", "json", "payload", R"({})",
       "invalid args `payload` for command `ai_message`: command ai_message missing required key payload"},
  };
  for (const auto& c : cases) {
    // Many rows share a command, so the failure message prints the body as well.
    EXPECT_EQ(decode(c.command, c.kind, c.key, Json::parse(c.body)), c.expected) << c.command << " " << c.body;
  }
}

TEST(Arguments, RawBytesBodyHasNoKeysEvenForOptionalArguments) {
  // An empty JSON object gives "none" for an optional argument, but a bytes body is an error for
  // it too.
  for (const char* kind : {"string", "opt u8"}) {
    EXPECT_EQ(decode("load_app_data", kind, "key", Bytes{1, 2, 3}),
              "invalid args `key` for command `load_app_data`: command load_app_data expected a value for key key "
              "but the IPC call used a bytes payload");
  }
}

// The system calls would read a name only up to a NUL (so "victim.pdf\0.bak" names victim.pdf), and a relative
// path would depend on the host's working folder: both are refused for every command that decodes its arguments.
TEST(Arguments, NamesHoldNoNulAndPathsAreAbsolute) {
  // Joined from pieces because a plain literal turned into a string would end at the NUL.
  const std::string nul = "victim.pdf" + std::string(1, '\0') + ".bak";
  // The NUL rule holds for plain and optional text as well as for paths; the absolute rule is for
  // paths, and the empty path breaks it. "input path" also looks at the file system and refuses
  // what exists as a device.
  const struct {
    const char* kind;
    Json value;
    std::string expected;
  } cases[] = {
      {"string", nul, "invalid args `file` for command `c`: the text holds a NUL character"},
      {"opt string", nul, "invalid args `file` for command `c`: the text holds a NUL character"},
      {"path", "/k/kit.zip" + std::string(1, '\0') + "x", "invalid args `file` for command `c`: the text holds a NUL character"},
      {"path", "plans/a.pdf", "invalid args `file` for command `c`: the path is not absolute"},
      {"path", "", "invalid args `file` for command `c`: the path is not absolute"},
      {"path", "/plans/a.pdf", R"("/plans/a.pdf")"},
      {"input path", "/dev/zero", "invalid args `file` for command `c`: not a regular file"},
      {"input path", "/", R"("/")"},  // a folder or a missing file is the command's to report
      {"input path", "/no/such/file.pdf", R"("/no/such/file.pdf")"},
  };
  for (const auto& c : cases) {
    // The NUL reaches the decoder inside a ready-made Json value, so no parsing of a body is
    // involved here.
    EXPECT_EQ(decode("c", c.kind, "file", Json{{"file", c.value}}), c.expected) << c.kind << " " << c.value.dump();
  }
}

TEST(RequestBody, NestingIsBoundedBeforeParsing) {
  const auto body = [](const std::string& text) { return Bytes(text.begin(), text.end()); };
  // nested(2) gives [[]], so the argument is the depth and the text is twice as long.
  const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // The number is spelled out here, while the rows below take the limit from kMaxRequestNesting.
  const std::string too_deep = "invalid args: the request body nests deeper than 256 levels";
  // Exactly the limit passes and one level more fails, which fixes the boundary. Unclosed brackets
  // inside a string value come back unchanged, a cut-off object is reported as invalid JSON, and
  // an empty body counts as an empty object.
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {"{\"payload\":" + nested(100000) + "}", too_deep},
      {nested(kMaxRequestNesting + 1), too_deep},
      {nested(kMaxRequestNesting), nested(kMaxRequestNesting)},
      {R"({"a":"[[[[[[["})", R"({"a":"[[[[[[["})"},
      {"{\"a\":", "invalid args: the request body is not valid JSON"},
      {"", "{}"},
  };
  for (const auto& c : cases) {
    // The second argument tells whether the body is raw: false parses it, true hands back the
    // bytes.
    auto decoded = decode_request_body(body(c.text), false);
    // Cut to 40 characters, since the deepest row would print about 200000.
    EXPECT_EQ(decoded ? std::get<Json>(*decoded).dump() : decoded.error(), c.expected) << c.text.substr(0, 40);
  }
  // Raw bytes are never parsed.
  auto raw = decode_request_body(body(nested(100000)), true);
  ASSERT_TRUE(raw.ok());
  // 100000 opening and 100000 closing brackets, all kept.
  EXPECT_EQ(std::get<Bytes>(*raw).size(), 200000u);
}

}  // namespace
}  // namespace korvenast
