#pragma once
// The command router: one table of the program's commands, and where each one runs.

#include <functional>
#include <string_view>
#include <unordered_map>

#include "lib/arguments.hpp"
#include "lib/command_request.hpp"

namespace korvenast {

enum class Runs { plain, job, task };

// A plain or task handler decodes its arguments and calls its body, returning the reply.
using CommandHandler = std::function<CommandReply(const CommandCall&)>;
// A job handler decodes on the UI thread and returns the work that a job thread then runs.
using JobWork = std::function<CommandReply()>;
using JobHandler = std::function<JobWork(const CommandCall&)>;

class CommandTable {
 public:
  struct Entry {
    Runs runs;
    CommandHandler handler;  // plain and task
    JobHandler job;          // job
  };

  // Names are string literals: the table keeps views of them.
  void plain(std::string_view name, CommandHandler handler);
  void task(std::string_view name, CommandHandler handler);
  void job(std::string_view name, JobHandler handler);

  const Entry* find(std::string_view name) const;

 private:
  void add(std::string_view name, Entry entry);
  std::unordered_map<std::string_view, Entry> entries_;
};

// Starts background work: job threads and the task run time (the application provides them).
class BackgroundRunner {
 public:
  virtual ~BackgroundRunner() = default;
  virtual void start_job(std::function<void()> work) = 0;
  virtual void start_task(std::function<void()> work) = 0;
};

// True when the name is one of the table's commands; the request's reply handle then gets exactly one
// reply, now or later. False leaves the request unanswered for the channel to refuse.
bool dispatch_command(const CommandTable& table, BackgroundRunner& background, CommandRequest request);

}  // namespace korvenast
