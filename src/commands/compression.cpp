/*
 * Shrinks PDFs by running an external program, Ghostscript or pdfcpu, as a registered job. Both
 * ways have the same shape: register the job under the caller's id, point the tool at a staged
 * path, commit the staged file once the run has succeeded, and answer the size of the file now in
 * place. The command handlers copy the arguments out of the call and return a closure that does
 * the slow work. A separate lookup finds a Ghostscript program, whose path the compression takes
 * as an argument.
 */
#include "commands/compression.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>

#include "commands/sidecar/staged_output.hpp"
#include "commands/sidecar/tool_runner.hpp"
#include "lib/text.hpp"

namespace korvenast {
namespace {

namespace fs = std::filesystem;

// Gives the value for -dPDFSETTINGS: "email" ends up as "-dPDFSETTINGS=/screen". An unlisted
// preset gives nullopt, which gs_compress turns into an error before it registers a job.
std::optional<std::string> pdf_settings(const std::string& preset) {
  if (preset == "standard") return "/ebook";
  if (preset == "email") return "/screen";
  if (preset == "print") return "/printer";
  return std::nullopt;
}

// Ghostscript reads "%" in an output name as a page-number pattern; "%%" is a plain "%".
std::string gs_output_name(const std::string& path) {
  // "/out/50%d.pdf" becomes "/out/50%%d.pdf". Unescaped, Ghostscript would put a page number in
  // place of "%d" and write to another path than the one that is committed afterwards.
  std::string escaped;
  for (const char c : path) escaped += c == '%' ? std::string("%%") : std::string(1, c);
  return escaped;
}

// X_OK also succeeds on a folder that may be searched, so the regular-file test is needed to keep
// a folder named "gs" from counting as a program. A path that can't be examined counts as no
// program.
bool is_program(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

// Runs the program into a staged copy of the output; puts it in place and gives its size.
Result<std::uint64_t> write_with(const RegisteredJob& job, const fs::path& program, std::vector<std::string> args,
                                 StagedOutput& output) {
  // A failed run returns here and never reaches commit().
  if (auto run = run_tool(job, ToolRun{program, std::move(args), {}, {}}); !run) return std::move(run).take_error();
  if (auto committed = output.commit(); !committed) return std::move(committed).take_error();
  std::error_code ec;
  // The size is read from the target because the output has been put in place by now. An error
  // from here on therefore doesn't mean that the target was left as it was.
  const auto size = fs::file_size(output.target(), ec);
  if (ec) return fail("stat output: " + system_error_text(ec.value()));
  return static_cast<std::uint64_t>(size);
}

}  // namespace

Result<std::uint64_t> gs_compress(App& app, const std::string& job_id, const std::string& gs_path,
                                  const std::string& input_path, const std::string& output_path,
                                  const std::string& preset) {
  const auto settings = pdf_settings(preset);
  if (!settings) return fail("unknown preset " + preset);
  std::error_code ec;
  // The file name must be exactly "gs": "/usr/bin/gs" passes, "/usr/bin/gs-10" doesn't. This check
  // and the preset's come before the job starts, so a refused call registers nothing.
  if (!fs::is_regular_file(gs_path, ec) || fs::path(gs_path).filename() != "gs") {
    return fail("Ghostscript path is not a gs");
  }
  auto job = RegisteredJob::start(app, job_id);
  if (!job) return std::move(job).take_error();
  StagedOutput output(output_path);
  return write_with(*job, gs_path,
                    {"-sDEVICE=pdfwrite", "-dCompatibilityLevel=1.5", "-dPDFSETTINGS=" + *settings, "-dNOPAUSE",
                     "-dBATCH", "-dQUIET", "-o", gs_output_name(output.path().string()), path_argument(input_path)},
                    output);
}

Result<std::uint64_t> pdfcpu_optimize(App& app, const std::string& job_id, const std::string& input_path,
                                      const std::string& output_path) {
  auto job = RegisteredJob::start(app, job_id);
  if (!job) return std::move(job).take_error();
  auto pdfcpu = resolve_tool(app, "pdfcpu");
  if (!pdfcpu) return std::move(pdfcpu).take_error();
  StagedOutput output(output_path);
  return write_with(*job, *pdfcpu, {"optimize", path_argument(input_path), output.path().string()}, output);
}

// Folders are tried in order, so a copy on PATH wins over the two fixed folders, which also serve
// when PATH is unset. With PATH "bin::/opt/bin", just "/opt/bin" is taken from it.
Json detect_ghostscript() {
  std::vector<fs::path> folders;
  if (const char* path = std::getenv("PATH")) {
    std::istringstream entries(path);
    // Empty and relative entries would name the current folder: not a place to take a program from.
    for (std::string entry; std::getline(entries, entry, ':');) {
      if (!entry.empty() && entry.front() == '/') folders.emplace_back(entry);
    }
  }
  folders.emplace_back("/usr/local/bin");
  folders.emplace_back("/usr/bin");
  for (const auto& folder : folders) {
    if (is_program(folder / "gs")) return (folder / "gs").string();
  }
  return nullptr;
}

// The closures hold copies of the arguments, so they don't depend on the call still existing when
// the work runs. The app is captured by reference and must outlive the job.
void register_compression_commands(CommandTable& table) {
  table.job("gs_compress", [](const CommandCall& call) -> JobWork {
    auto job_id = call.arg<std::string>("jobId");
    auto gs_path = call.path("gsPath");
    auto input_path = call.input_path("inputPath");
    auto output_path = call.path("outputPath");
    auto preset = call.arg<std::string>("preset");
    return [&app = call.app(), job_id, gs_path, input_path, output_path, preset] {
      return to_reply(gs_compress(app, job_id, gs_path, input_path, output_path, preset));
    };
  });
  table.job("pdfcpu_optimize", [](const CommandCall& call) -> JobWork {
    auto job_id = call.arg<std::string>("jobId");
    auto input_path = call.input_path("inputPath");
    auto output_path = call.path("outputPath");
    return [&app = call.app(), job_id, input_path, output_path] {
      return to_reply(pdfcpu_optimize(app, job_id, input_path, output_path));
    };
  });
  table.plain("detect_ghostscript", [](const CommandCall&) { return reply_value(detect_ghostscript()); });
}

}  // namespace korvenast
