#pragma once
// Runs one outside program for a job: hidden, in a process group of its own, every output line sent to the page
// as "job-log:<id>", killed with its whole group when the job is cancelled or the host ends.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/sidecar/jobs.hpp"
#include "lib/result.hpp"

namespace korvenast {

struct ToolRun {
  std::filesystem::path program;
  std::vector<std::string> args;
  // Set on top of the host's environment.
  std::vector<std::pair<std::string, std::string>> env;
  // Given to the child as its standard input (the null device when none). Secrets go here, never in `args`.
  std::optional<std::string> input;
};

// Each pipe's lines, every one followed by "\n".
struct ToolOutput {
  std::string stdout_text;
  std::string stderr_text;
};

// Fails with "failed to start <label>: ...", "cancelled", "<label> wait failed: ..." or
// "<label> exited with <status>: <detail>" (trimmed standard error, else standard output, at most 500 characters).
Result<ToolOutput> run_tool(const RegisteredJob& job, const ToolRun& run);

// Makes SIGTERM, SIGHUP and SIGINT kill every running tool's process group before the host ends by them.
void end_tool_groups_on_termination();

// The program of "tesseract", "qpdf" or "pdfcpu" in the resource folder's "bin". Fails with "unknown tool <name>"
// or "tool_unavailable: <name> (missing <path>)".
Result<std::filesystem::path> resolve_tool(App& app, std::string_view name);

// The name messages give a program: its file name without the last extension.
std::string tool_label(const std::filesystem::path& program);

// A path as an outside program's argument: absolute, so that it never reads as an option or an argument file.
std::string path_argument(std::string_view path);

}  // namespace korvenast
