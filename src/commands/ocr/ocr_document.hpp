#pragma once
#include <string>

#include "lib/app.hpp"
#include "lib/result.hpp"
#include "lib/router.hpp"

namespace korvenast {

// Makes a searchable copy of a PDF, "ocr-output.pdf" in the job's folder: the pages are rendered without their
// markups, Tesseract writes a text-only layer per page, and qpdf lays the layers over the original pages, so the
// copy keeps everything the original had. On failure the job's folder is removed.
Result<std::string> ocr_document(App& app, const std::string& job_id, const std::string& input_path);

// ocr_document.
void register_ocr_commands(CommandTable& table);

}  // namespace korvenast
