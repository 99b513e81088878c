/*
 * Decrypts, encrypts and tests PDF files by running qpdf as a registered, cancellable job. The two
 * writing commands share one path: the paths are added to a JSON job description, qpdf writes to a
 * staged file, and that file replaces the target only after qpdf succeeds. The encryption test
 * writes nothing and takes its answer from the exit status. At the end the three functions are
 * bound to command names.
 */
#include "commands/protection.hpp"

#include "commands/sidecar/staged_output.hpp"
#include "commands/sidecar/tool_runner.hpp"

namespace korvenast {
namespace {

// qpdf reads a job description from standard input: the passwords travel as JSON strings, so no password can be
// taken for an option, an argument file or the end of a line.
Result<void> run_qpdf_job(App& app, const std::string& job_id, const Json& description) {
  // Held until the function returns, so a cancel by id can find the job during the whole run. An
  // invalid id fails here, before the tool is looked up.
  auto job = RegisteredJob::start(app, job_id);
  if (!job) return std::move(job).take_error();
  auto qpdf = resolve_tool(app, "qpdf");
  if (!qpdf) return std::move(qpdf).take_error();
  // The replace handler turns bytes that are not UTF-8 into U+FFFD; the default handler would
  // throw from dump.
  auto run = run_tool(
      *job,
      ToolRun{
          *qpdf, {"--job-json-file=/dev/stdin"}, {}, description.dump(-1, ' ', false, Json::error_handler_t::replace)});
  if (!run) return std::move(run).take_error();
  return {};
}

Result<void> write_with_qpdf(App& app, const std::string& job_id, const std::string& input_path,
                             const std::string& output_path, Json description) {
  // Since qpdf writes to the staged name, input and output may be the same file: it is read in
  // full before the rename replaces it.
  StagedOutput output(output_path);
  description["inputFile"] = path_argument(input_path);
  description["outputFile"] = output.path().string();
  // Leaving here skips the commit, and the destructor of output then removes whatever qpdf had
  // written.
  if (auto run = run_qpdf_job(app, job_id, description); !run) return run;
  return output.commit();
}

}  // namespace

Result<void> pdf_decrypt(App& app, const std::string& job_id, const std::string& input_path,
                         const std::string& output_path, const std::string& password) {
  auto written = write_with_qpdf(app, job_id, input_path, output_path, {{"password", password}, {"decrypt", ""}});
  // run_tool puts the start of qpdf's error output into its error text, so a wrong password is
  // recognised by qpdf's wording. Other errors pass through unchanged.
  if (!written && written.error().find("invalid password") != std::string::npos) return fail("Wrong password");
  return written;
}

Result<void> pdf_encrypt(App& app, const std::string& job_id, const std::string& input_path,
                         const std::string& output_path, const std::string& password) {
  // Refused before a job is registered or a staged name chosen.
  if (password.empty()) return fail("password must not be empty");
  const Json encrypt = {{"userPassword", password}, {"ownerPassword", password}, {"256bit", Json::object()}};
  return write_with_qpdf(app, job_id, input_path, output_path, {{"encrypt", encrypt}});
}

Result<bool> pdf_is_encrypted(App& app, const std::string& job_id, const std::string& path) {
  auto job = RegisteredJob::start(app, job_id);
  if (!job) return std::move(job).take_error();
  auto qpdf = resolve_tool(app, "qpdf");
  if (!qpdf) return std::move(qpdf).take_error();
  // The absolute path starts with a slash, so a file named "-x.pdf" is not taken for an option.
  auto run = run_tool(*job, ToolRun{*qpdf, {"--is-encrypted", path_argument(path)}, {}, {}});
  // Status 0 is qpdf's yes. The no below is matched against the exact text run_tool builds from
  // the tool's label, status and detail, so a change to that wording must be made here too.
  if (run) return true;
  // Status 2 means "not encrypted" only when qpdf said nothing: a missing or damaged file also ends with 2, and
  // with a message.
  if (run.error() == "qpdf exited with 2: ") return false;
  return std::move(run).take_error();
}

void register_protection_commands(CommandTable& table) {
  // Wraps a function taking job id, input, output and password as a command handler, so both
  // password commands read their arguments alike.
  const auto password_job = [](auto body) {
    return [body](const CommandCall& call) -> JobWork {
      auto job_id = call.arg<std::string>("jobId");
      auto input_path = call.input_path("inputPath");
      auto output_path = call.path("outputPath");
      auto password = call.arg<std::string>("password");
      // The arguments are captured by value, so the work does not need the call any more; app is
      // held by reference and must outlive it.
      return [&app = call.app(), body, job_id, input_path, output_path, password] {
        return to_reply(body(app, job_id, input_path, output_path, password));
      };
    };
  };
  table.job("pdf_decrypt", password_job(pdf_decrypt));
  table.job("pdf_encrypt", password_job(pdf_encrypt));
  table.job("pdf_is_encrypted", [](const CommandCall& call) -> JobWork {
    auto job_id = call.arg<std::string>("jobId");
    auto path = call.input_path("path");
    return [&app = call.app(), job_id, path] { return to_reply(pdf_is_encrypted(app, job_id, path)); };
  });
}

}  // namespace korvenast
