// The streaming relay against the loopback stand-in: the request it sends, the events it emits, cancel.

#include <gtest/gtest.h>

#include <cstdlib>

#include "commands/ai/ai_stream.hpp"
#include "standin/messages_api_standin.hpp"
#include "standin/recording_app.hpp"

namespace korvenast {
namespace {

using testing::Event;
using testing::MessagesApiStandIn;
using testing::StatusAnswer;
using testing::StreamAnswer;

class AiRelay : public ::testing::Test {
 protected:
  HttpRequest messages_request(const std::string& key = "sk-standin-key") {
    HttpRequest request;
    request.url = standin.base_url() + "/v1/messages";
    request.headers = messages_api_headers();
    request.credential = HttpHeader{"x-api-key", key};
    request.body = R"({"messages":[{"content":"hi","role":"user"}],"model":"m","stream":true})";
    return request;
  }

  std::vector<Event> run(const std::string& id, HttpRequest request) {
    start_ai_stream(app, app.ai(), id, std::move(request));
    return app.finished(id);
  }

  static std::vector<Event> data_then(const std::string& id, const std::vector<std::string>& data, Event last) {
    std::vector<Event> events;
    for (const auto& d : data) events.push_back({"ai-data:" + id, d});
    events.push_back(std::move(last));
    return events;
  }

  MessagesApiStandIn standin;
  testing::RecordingApp app;
};

TEST_F(AiRelay, SendsTheRequestAndRelaysEveryDataLineThenDone) {
  const auto events = run("r1", messages_request());
  EXPECT_EQ(events, data_then("r1", testing::answer_events(standin.answer_text), {"ai-done:r1", nullptr}));

  ASSERT_EQ(standin.requests().size(), 1u);
  const auto sent = standin.requests().at(0);
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.path, "/v1/messages");
  EXPECT_EQ(sent.header("x-api-key"), "sk-standin-key");
  EXPECT_EQ(sent.header("anthropic-version"), "2023-06-01");
  EXPECT_EQ(sent.header("content-type"), "application/json");
  EXPECT_EQ(sent.header("accept"), "*/*");
  EXPECT_FALSE(sent.has_header("user-agent"));
  EXPECT_FALSE(sent.has_header("expect"));
  EXPECT_EQ(sent.body, R"({"messages":[{"content":"hi","role":"user"}],"model":"m","stream":true})");
}

TEST_F(AiRelay, ReadsTheStreamHoweverItIsFramed) {
  const std::string text = testing::sse_text(testing::answer_events(standin.answer_text));
  std::string crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  // Cut inside the four-byte emoji of the answer, so that its bytes arrive in two chunks.
  const std::size_t emoji = text.find("\xF0\x9F\x91\x8B");
  ASSERT_NE(emoji, std::string::npos);
  struct Case {
    const char* what;
    std::vector<std::string> chunks;
  };
  const std::vector<Case> cases = {
      {"CR LF line ends", {crlf}},
      {"a character split across chunks", {text.substr(0, emoji + 2), text.substr(emoji + 2)}},
      {"one byte per chunk around the split",
       {text.substr(0, emoji + 1), text.substr(emoji + 1, 1), text.substr(emoji + 2, 1), text.substr(emoji + 3)}},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string id = "framed-" + std::to_string(n++);
    standin.script("/v1/messages", StreamAnswer{c.chunks});
    EXPECT_EQ(run(id, messages_request()),
              data_then(id, testing::answer_events(standin.answer_text), {"ai-done:" + id, nullptr}))
        << c.what;
  }
}

TEST_F(AiRelay, DropsALastLineWithoutLineFeed) {
  standin.script("/v1/messages", StreamAnswer{{"data: {\"type\":\"ping\"}\n", "data: {\"type\":\"message_stop\"}"}});
  EXPECT_EQ(run("r", messages_request()), data_then("r", {"{\"type\":\"ping\"}"}, {"ai-done:r", nullptr}));
}

TEST_F(AiRelay, AnswersThatAreNoStreamEndWithDone) {
  standin.script("/v1/messages", StatusAnswer{200, R"({"type":"message"})"});
  EXPECT_EQ(run("r", messages_request()), (std::vector<Event>{{"ai-done:r", nullptr}}));
}

TEST_F(AiRelay, AnErrorStatusIsOneErrWithStatusAndBody) {
  for (int status : {401, 429, 500, 529}) {
    const std::string id = "status-" + std::to_string(status);
    standin.script("/v1/messages", StatusAnswer{status, testing::error_body(status)});
    EXPECT_EQ(run(id, messages_request()),
              (std::vector<Event>{{"ai-err:" + id, {{"status", status}, {"body", testing::error_body(status)}}}}));
  }
}

TEST_F(AiRelay, AnErrorBodyIsDecodedLossily) {
  standin.script("/v1/messages", StatusAnswer{500, "bad \xFF byte", {}, "text/plain; charset=latin1"});
  EXPECT_EQ(run("r", messages_request()),
            (std::vector<Event>{{"ai-err:r", {{"status", 500}, {"body", "bad \xEF\xBF\xBD byte"}}}}));
}

TEST_F(AiRelay, AStreamThatBreaksEndsWithOneErrAfterItsLines) {
  standin.script("/v1/messages", StreamAnswer{{"data: one\n", "data: two\ndata: thr"}, StreamAnswer::End::cut});
  const auto events = run("r", messages_request());
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0], (Event{"ai-data:r", "one"}));
  EXPECT_EQ(events[1], (Event{"ai-data:r", "two"}));
  EXPECT_EQ(events[2].name, "ai-err:r");
  EXPECT_EQ(events[2].payload["status"], 0);
  EXPECT_TRUE(events[2].payload["body"].get<std::string>().starts_with(
      "request or response body error for url (http://127.0.0.1:"))
      << events[2].payload;
}

TEST_F(AiRelay, RequestsThatCannotBeSentEndWithErrStatusZero) {
  HttpRequest refused = messages_request();
  refused.url = "http://127.0.0.1:1/v1/messages";
  HttpRequest unparsable = messages_request();
  unparsable.url = "/api/vexlit/ai/messages";
  HttpRequest with_password = messages_request();
  with_password.url = "http://user:hunter2@127.0.0.1:1/v1/messages";
  HttpRequest plain_http = messages_request();
  plain_http.url = "http://gateway.example.com/api/vexlit/ai/messages";
  const std::vector<std::pair<HttpRequest, std::string>> cases = {
      {refused, "error sending request for url (http://127.0.0.1:1/v1/messages): "},
      {unparsable, "builder error for url (/api/vexlit/ai/messages): "},
      {with_password, "error sending request for url (http://127.0.0.1:1/v1/messages): "},
      {plain_http, "builder error for url (http://gateway.example.com/api/vexlit/ai/messages): only https"},
  };
  int n = 0;
  for (const auto& [request, start] : cases) {
    const std::string id = "unsent-" + std::to_string(n++);
    const auto events = run(id, request);
    ASSERT_EQ(events.size(), 1u) << start;
    EXPECT_EQ(events[0].name, "ai-err:" + id);
    EXPECT_EQ(events[0].payload["status"], 0);
    EXPECT_TRUE(events[0].payload["body"].get<std::string>().starts_with(start)) << events[0].payload;
  }
  EXPECT_TRUE(standin.requests().empty());
}

TEST_F(AiRelay, ACredentialWithAControlCharacterIsRefusedBeforeSending) {
  int n = 0;
  for (const std::string key : {"sk-a\r\nx-evil: 1", "sk-a\nb", "sk-\x01", "sk-\x7F"}) {
    const std::string id = "ctl-" + std::to_string(n++);
    EXPECT_EQ(run(id, messages_request(key)),
              (std::vector<Event>{{"ai-err:" + id, {{"status", 0}, {"body", "builder error"}}}}));
  }
  EXPECT_TRUE(standin.requests().empty());
}

TEST_F(AiRelay, CancelClosesAStalledStreamAndNothingFollows) {
  standin.script("/v1/messages", StreamAnswer{{"data: first\n"}, StreamAnswer::End::stall});
  start_ai_stream(app, app.ai(), "stall", messages_request());
  ASSERT_TRUE(app.wait_for("ai-data:stall"));
  std::weak_ptr<AiStreamTask> task = app.ai().requests.at("stall");

  const auto before = std::chrono::steady_clock::now();
  ai_cancel(app.ai(), "stall");
  EXPECT_EQ(app.ai().requests.count("stall"), 0u);
  while (!task.expired() && std::chrono::steady_clock::now() - before < std::chrono::seconds(5)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - before);
  EXPECT_TRUE(task.expired()) << "the stalled transfer was not closed";
  std::printf("cancel of a stalled stream: the task ended after %lld ms\n", static_cast<long long>(took.count()));

  standin.release_stalls();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(app.events(), (std::vector<Event>{{"ai-data:stall", "first"}}));
  // Unknown and already cancelled ids are no error.
  ai_cancel(app.ai(), "stall");
  ai_cancel(app.ai(), "never-started");
}

TEST_F(AiRelay, TwoRequestsWithOneIdBothRunAndCancelStopsOnlyTheLater) {
  standin.script("/v1/messages", StreamAnswer{{"data: a1\n", "data: a2\n"}});
  start_ai_stream(app, app.ai(), "same", messages_request());
  ASSERT_TRUE(app.wait_for("ai-done:same"));
  standin.script("/v1/messages", StreamAnswer{{"data: b1\n"}, StreamAnswer::End::stall});
  start_ai_stream(app, app.ai(), "same", messages_request());
  ASSERT_TRUE(standin.wait_for_requests(2));
  ASSERT_TRUE(app.wait_until([](const std::vector<Event>& events) { return events.size() == 4; }));
  ai_cancel(app.ai(), "same");
  standin.release_stalls();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(app.events(),
            (std::vector<Event>{
                {"ai-data:same", "a1"}, {"ai-data:same", "a2"}, {"ai-done:same", nullptr}, {"ai-data:same", "b1"}}));
}

TEST_F(AiRelay, AReplacedRequestRunsOnToItsEnd) {
  standin.script("/v1/messages", StreamAnswer{{"data: old1\n", "data: old2\n", "data: old3\n"}});
  start_ai_stream(app, app.ai(), "dup", messages_request());
  ASSERT_TRUE(app.wait_for("ai-data:dup"));
  start_ai_stream(app, app.ai(), "dup", messages_request());
  ASSERT_TRUE(standin.wait_for_requests(2));
  const Event done{"ai-done:dup", nullptr};
  app.wait_until([&](const std::vector<Event>& events) { return std::count(events.begin(), events.end(), done) == 2; });
  const auto events = app.events();
  EXPECT_EQ(std::count(events.begin(), events.end(), done), 2);
  for (const char* line : {"old1", "old2", "old3"})
    EXPECT_EQ(std::count(events.begin(), events.end(), Event{"ai-data:dup", line}), 1);
}

TEST_F(AiRelay, RedirectsKeepTheCredentialOnlyWithinTheOrigin) {
  MessagesApiStandIn other;  // another port
  struct Case {
    const char* what;
    std::string target;
    int status;
    bool credential_kept;
    const char* method;
  };
  const std::vector<Case> cases = {
      {"same origin, 307", standin.base_url() + "/v1/messages", 307, true, "POST"},
      {"relative target, 308", "/v1/messages", 308, true, "POST"},
      {"another port", other.base_url() + "/v1/messages", 307, false, "POST"},
      {"another host", standin.base_url("localhost") + "/v1/messages", 308, false, "POST"},
      {"303 turns POST into GET", standin.base_url() + "/v1/messages", 303, true, "GET"},
  };
  for (const auto& c : cases) {
    MessagesApiStandIn& target = c.target.find(other.base_url()) == 0 ? other : standin;
    const std::size_t before = target.requests().size() + (&target == &standin ? 1 : 0);
    standin.script("/v1/messages", StatusAnswer{c.status, "", {{"Location", c.target}}});
    target.script("/v1/messages", StreamAnswer{{"data: moved\n"}});
    const std::string id = std::string("redirect-") + c.what;
    EXPECT_EQ(run(id, messages_request()), data_then(id, {"moved"}, {"ai-done:" + id, nullptr})) << c.what;
    ASSERT_EQ(target.requests().size(), before + 1) << c.what;
    const auto followed = target.requests().back();
    EXPECT_EQ(followed.has_header("x-api-key"), c.credential_kept) << c.what;
    EXPECT_EQ(followed.method, c.method) << c.what;
    EXPECT_EQ(followed.header("anthropic-version"), "2023-06-01") << c.what;
  }
}

TEST_F(AiRelay, ACredentialOnceDroppedStaysDroppedWhenTheRedirectsComeBack) {
  MessagesApiStandIn other;
  standin.script("/v1/messages", StatusAnswer{307, "", {{"Location", other.base_url() + "/bounce"}}});
  other.script("/bounce", StatusAnswer{307, "", {{"Location", standin.base_url() + "/v1/messages"}}});
  standin.script("/v1/messages", StreamAnswer{{"data: back\n"}});
  EXPECT_EQ(run("b", messages_request()), data_then("b", {"back"}, {"ai-done:b", nullptr}));
  ASSERT_EQ(standin.requests().size(), 2u);
  EXPECT_FALSE(standin.requests()[1].has_header("x-api-key"));
}

TEST_F(AiRelay, TenRedirectsAreFollowedNotEleven) {
  for (int hops : {10, 11}) {
    for (int i = 0; i < hops; ++i) {
      standin.script("/v1/messages", StatusAnswer{307, "", {{"Location", "/v1/messages"}}});
    }
    standin.script("/v1/messages", StreamAnswer{{"data: arrived\n"}});
    const std::string id = "hops-" + std::to_string(hops);
    const auto events = run(id, messages_request());
    ASSERT_FALSE(events.empty());
    if (hops == 10) {
      EXPECT_EQ(events, data_then(id, {"arrived"}, {"ai-done:" + id, nullptr}));
    } else {
      EXPECT_EQ(events.back().payload["status"], 0);
      EXPECT_TRUE(events.back().payload["body"].get<std::string>().ends_with("too many redirects"))
          << events.back().payload;
    }
  }
}

TEST_F(AiRelay, ARedirectToPlainHttpOutsideLoopbackIsNotFollowed) {
  standin.script("/v1/messages", StatusAnswer{302, "", {{"Location", "http://example.com/v1/messages"}}});
  const auto events = run("down", messages_request());
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].payload["body"],
            "error following redirect for url (http://example.com/v1/messages): only https addresses are allowed");
}

TEST_F(AiRelay, AServerCertificateThatNoAuthoritySignedIsRefused) {
  testing::UntrustedTlsServer untrusted;
  HttpRequest request = messages_request();
  request.url = untrusted.base_url() + "/v1/messages";
  const auto events = run("tls", request);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].payload["status"], 0);
  const std::string body = events[0].payload["body"];
  EXPECT_TRUE(body.starts_with("error sending request for url (" + request.url + "): SSL certificate problem")) << body;
  EXPECT_EQ(untrusted.requests(), 0u);
}

TEST_F(AiRelay, UpperCaseHttpProxyIsUsed) {
  MessagesApiStandIn proxy;
  proxy.script("/v1/messages", StreamAnswer{{"data: via proxy\n"}});
  ::setenv("HTTP_PROXY", proxy.base_url().c_str(), 1);
  ::unsetenv("http_proxy");
  ::unsetenv("NO_PROXY");
  ::unsetenv("no_proxy");
  HttpRequest request = messages_request();
  request.url = "http://localhost:9/v1/messages";  // nothing listens there: only the proxy can answer
  const auto events = run("proxied", request);
  ::unsetenv("HTTP_PROXY");
  EXPECT_EQ(events, data_then("proxied", {"via proxy"}, {"ai-done:proxied", nullptr}));
  ASSERT_EQ(proxy.requests().size(), 1u);
  EXPECT_EQ(proxy.requests()[0].target, "http://localhost:9/v1/messages");
}

// Bodies that a page left half-sent do not stay: its window's page is gone, or nothing came for too long.
TEST(AiUploads, DropsTheBodiesOfAPageThatIsGoneOrThatStopped) {
  AiState state;
  const auto start = AiUpload::Clock::now();
  ai_upload_begin(state, "gone", "doc-1", start);
  ai_upload_begin(state, "idle", "main", start);
  ai_upload_begin(state, "busy", "main", start);
  ASSERT_TRUE(ai_upload_append(state, "busy", 0, "{}", start + kAiUploadAbandonedAfter).ok());
  ai_uploads_drop_owned_by(state, "doc-1");
  ai_upload_begin(state, "next", "main", start + kAiUploadAbandonedAfter + std::chrono::seconds(1));
  for (const char* id : {"gone", "idle"}) {
    EXPECT_EQ(ai_upload_take(state, id).error(), std::string("no request body ") + id + " is being sent");
  }
  EXPECT_EQ(ai_upload_take(state, "busy").value(), (Bytes{'{', '}'}));
  EXPECT_TRUE(ai_upload_take(state, "next").value().empty());
}

}  // namespace
}  // namespace korvenast
