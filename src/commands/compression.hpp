#pragma once
#include <cstdint>
#include <string>

#include "lib/app.hpp"
#include "lib/command_request.hpp"
#include "lib/result.hpp"
#include "lib/router.hpp"

namespace korvenast {

// Rewrites a PDF through Ghostscript's PDF writer at a preset ("standard", "email", "print"); the output's size.
Result<std::uint64_t> gs_compress(App& app, const std::string& job_id, const std::string& gs_path,
                                  const std::string& input_path, const std::string& output_path,
                                  const std::string& preset);
// Runs pdfcpu's optimisation; the output's size.
Result<std::uint64_t> pdfcpu_optimize(App& app, const std::string& job_id, const std::string& input_path,
                                      const std::string& output_path);
// The first Ghostscript program "gs" on PATH, else in /usr/local/bin or /usr/bin; null when there is none.
Json detect_ghostscript();

// gs_compress, pdfcpu_optimize and detect_ghostscript.
void register_compression_commands(CommandTable& table);

}  // namespace korvenast
