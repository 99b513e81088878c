/*
 * Maps command names to handlers and runs each request by its entry's kind. A plain handler runs
 * and replies before dispatch returns. A job decodes its arguments on the calling thread and hands
 * only the resulting work to the background, while a task moves the whole request there and
 * decodes it later. Handler and work calls go through one wrapper that turns exceptions into error
 * replies.
 */
#include "lib/router.hpp"

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace korvenast {
namespace {

// Runs a handler; decoding failures and anything a body let escape become error replies.
template <class F>
CommandReply guarded(F&& f) {
  try {
    // The text of an ArgumentError goes out as it is; other standard exceptions get the "internal
    // error: " prefix.
    return f();
  } catch (const ArgumentError& e) {
    return Error{e.what()};
  } catch (const std::exception& e) {
    return Error{std::string("internal error: ") + e.what()};
  }
}

}  // namespace

void CommandTable::add(std::string_view name, Entry entry) {
  // emplace leaves an existing entry untouched, so a duplicate name throws instead of replacing
  // the first handler.
  if (!entries_.emplace(name, std::move(entry)).second) {
    throw std::logic_error("command registered twice: " + std::string(name));
  }
}

void CommandTable::plain(std::string_view name, CommandHandler handler) {
  add(name, Entry{Runs::plain, std::move(handler), {}});
}

void CommandTable::task(std::string_view name, CommandHandler handler) {
  add(name, Entry{Runs::task, std::move(handler), {}});
}

void CommandTable::job(std::string_view name, JobHandler handler) {
  add(name, Entry{Runs::job, {}, std::move(handler)});
}

// The pointer stays valid when more commands are added, because a rehash of an unordered_map does
// not move its elements.
const CommandTable::Entry* CommandTable::find(std::string_view name) const {
  const auto it = entries_.find(name);
  return it == entries_.end() ? nullptr : &it->second;
}

bool dispatch_command(const CommandTable& table, BackgroundRunner& background, CommandRequest request) {
  const CommandTable::Entry* entry = table.find(request.name);
  if (!entry) return false;

  switch (entry->runs) {
    case Runs::plain: {
      CommandCall call(request);
      request.reply->send(guarded([&] { return entry->handler(call); }));
      break;
    }
    case Runs::job: {
      JobWork work;
      // This first value is never sent: the send below runs only after the catch has replaced it.
      CommandReply decode_failure = reply_value(nullptr);
      bool decoded = false;
      try {
        work = entry->job(CommandCall(request));
        decoded = true;
      } catch (const ArgumentError& e) {
        decode_failure = Error{e.what()};
      }
      if (!decoded) {
        request.reply->send(std::move(decode_failure));
        break;
      }
      // The request ends with this function, so the closure keeps its own copy of the reply
      // handle, and the work must own whatever it reads.
      background.start_job(
          [work = std::move(work), reply = request.reply] { reply->send(guarded([&] { return work(); })); });
      break;
    }
    case Runs::task: {
      // std::function needs a copyable closure, so the request moves into shared ownership and
      // lives until the task is done. The handler is held by pointer into the table, which must
      // therefore outlive the task.
      auto owned = std::make_shared<CommandRequest>(std::move(request));
      background.start_task([owned, handler = &entry->handler] {
        CommandCall call(*owned);
        owned->reply->send(guarded([&] { return (*handler)(call); }));
      });
      break;
    }
  }
  return true;
}

}  // namespace korvenast
