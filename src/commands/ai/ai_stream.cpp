/*
 * Sends the assistant's requests and relays the streamed answers to the page as events. ai_message
 * chooses address and credential, and start_ai_stream gives the request to a detached thread and
 * puts its handle in the table, where ai_cancel finds it. Bodies sent in pieces are gathered
 * beside it: begin, then append in order of offset, then take. Both tables sit under the one mutex
 * of AiState, which is not held while a stream runs.
 */
#include "commands/ai/ai_stream.hpp"

#include <thread>

#include "commands/ai/credentials.hpp"
#include "commands/ai/endpoints.hpp"
#include "commands/ai/stream_lines.hpp"
#include "lib/text.hpp"

namespace korvenast {
namespace {

// Owned jointly by its thread and the table, so either may let go first. It keeps a plain
// reference to the app, which must outlive the run.
class AiStream final : public AiStreamTask {
 public:
  AiStream(App& app, std::string request_id, HttpRequest request)
      : app_(app), id_(std::move(request_id)), request_(std::move(request)) {}

  void cancel() override { signal_.cancel(); }

  void run() {
    // The table keeps finished entries: the body and the credential go with the run, not with the handle.
    const HttpRequest request = std::move(request_);
    StreamLines lines;
    std::string error_body;
    const HttpOutcome outcome = http_send(
        request,
        [&](const HttpHead& head, std::string_view chunk) {
          // An error answer is not cut into data lines: its body is gathered whole and goes out in
          // the one ai-err event.
          if (head.status < 200 || head.status > 299) {
            error_body.append(chunk);
            return true;
          }
          for (std::string& data : lines.feed(chunk)) emit("ai-data:", Json(std::move(data)));
          return true;
        },
        &signal_);
    if (outcome.cancelled) return;

    // A status outside 200 to 299 is reported as it came. A failure before the head, or one that
    // breaks off a good answer, is reported with status 0, so ai-err can follow data events
    // already sent.
    const bool success = outcome.head && outcome.head->status >= 200 && outcome.head->status <= 299;
    if (outcome.head && !success) {
      // A body that breaks off counts as unreadable.
      emit("ai-err:", {{"status", outcome.head->status}, {"body", outcome.failure ? "" : utf8_lossy(error_body)}});
    } else if (outcome.failure) {
      emit("ai-err:", {{"status", 0}, {"body", *outcome.failure}});
    } else {
      emit("ai-done:", nullptr);
    }
  }

 private:
  void emit(std::string_view kind, Json payload) {
    // Events go out through the signal, which ties the cancel check to the sending; emitting
    // directly would let one slip out after a cancel.
    signal_.unless_cancelled([&] { app_.emit(std::string(kind) + id_, std::move(payload)); });
  }

  App& app_;
  const std::string id_;
  HttpRequest request_;
  CancelSignal signal_;
};

std::string no_upload(const std::string& request_id) { return "no request body " + request_id + " is being sent"; }

}  // namespace

std::vector<HttpHeader> messages_api_headers() {
  return {{"anthropic-version", "2023-06-01"}, {"content-type", "application/json"}};
}

std::string endpoint_url(const std::string& base, std::string_view path) {
  // "base//" with "/x" gives "base/x". A base of nothing but slashes leaves the path alone.
  const std::size_t end = base.find_last_not_of('/');
  return base.substr(0, end == std::string::npos ? 0 : end + 1) + std::string(path);
}

void start_ai_stream(App& app, AiState& state, const std::string& request_id, HttpRequest request) {
  auto stream = std::make_shared<AiStream>(app, request_id, std::move(request));
  // The lambda's copy of the pointer keeps the stream alive when its table entry is replaced or
  // erased. Nothing joins the thread.
  std::thread([stream] { stream->run(); }).detach();
  std::lock_guard lock(state.mutex);
  // An earlier task under this id is only released: it runs on to its own end.
  state.requests[request_id] = std::move(stream);
}

Result<void> ai_message(App& app, AiState& state, const std::string& request_id, const Json& payload,
                        const std::optional<std::string>& gateway_url) {
  HttpRequest request;
  request.headers = messages_api_headers();
  // Text that is not valid UTF-8 gets replacement characters; the default handler would throw
  // instead.
  request.body = payload.dump(-1, ' ', false, Json::error_handler_t::replace);
  if (!gateway_url) {
    auto key = api_key_entry().read();
    // Every failure to read the entry becomes this one code, whether the key is missing or the
    // keyring gave an error. The gateway token below is handled alike.
    if (!key) return fail("no_api_key");
    request.url = provider_messages_url();
    request.credential = HttpHeader{"x-api-key", std::move(*key)};
  } else {
    auto token = gateway_token_entry().read();
    if (!token) return fail("no_gateway_token");
    request.url = endpoint_url(*gateway_url, "/api/vexlit/ai/messages");
    request.credential = HttpHeader{"authorization", "Bearer " + std::move(*token)};
  }
  start_ai_stream(app, state, request_id, std::move(request));
  return {};
}

void ai_cancel(AiState& state, const std::string& request_id) {
  std::shared_ptr<AiStreamTask> task;
  {
    std::lock_guard lock(state.mutex);
    // Given up while its body was still being sent.
    state.uploads.erase(request_id);
    const auto it = state.requests.find(request_id);
    if (it == state.requests.end()) return;
    task = std::move(it->second);
    state.requests.erase(it);
  }
  // Called after the lock is released, so that stopping one stream does not hold up the others'
  // use of the table. The local pointer keeps the task alive until then.
  task->cancel();
}

void ai_upload_begin(AiState& state, const std::string& request_id, std::string owner,
                     AiUpload::Clock::time_point now) {
  std::lock_guard lock(state.mutex);
  // The sweep runs only when an upload begins. A body last touched two minutes ago to the tick
  // stays; one a moment older goes.
  std::erase_if(state.uploads, [&](const auto& entry) { return now - entry.second.touched > kAiUploadAbandonedAfter; });
  state.uploads[request_id] = AiUpload{std::move(owner), {}, now};
}

Result<void> ai_upload_append(AiState& state, const std::string& request_id, std::uint64_t offset,
                              std::string_view bytes, AiUpload::Clock::time_point now) {
  std::lock_guard lock(state.mutex);
  const auto it = state.uploads.find(request_id);
  if (it == state.uploads.end()) return fail(no_upload(request_id));
  AiUpload& upload = it->second;
  // The next piece must start where the body ends: with 4096 bytes held, only offset 4096 fits. A
  // repeated or skipped piece drops the whole body, and later pieces then fail as unknown.
  if (offset != upload.body.size()) {
    // The text is built before the erase because upload refers into the entry that goes.
    Error error = fail("piece at byte " + std::to_string(offset) + " where byte " + std::to_string(upload.body.size()) +
                       " was next");
    state.uploads.erase(it);
    return error;
  }
  upload.body.insert(upload.body.end(), bytes.begin(), bytes.end());
  upload.touched = now;
  return {};
}

// Hands over whatever has been gathered; the table knows no final length, so the caller takes the
// body after its last piece was accepted. A second take of the same id fails.
Result<Bytes> ai_upload_take(AiState& state, const std::string& request_id) {
  std::lock_guard lock(state.mutex);
  const auto it = state.uploads.find(request_id);
  if (it == state.uploads.end()) return fail(no_upload(request_id));
  Bytes body = std::move(it->second.body);
  state.uploads.erase(it);
  return body;
}

void ai_uploads_drop_owned_by(AiState& state, std::string_view owner) {
  std::lock_guard lock(state.mutex);
  // Only bodies still being gathered go; streams already running are left alone.
  std::erase_if(state.uploads, [&](const auto& entry) { return entry.second.owner == owner; });
}

}  // namespace korvenast
