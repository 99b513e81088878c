#pragma once
#include <string>

#include "lib/app.hpp"
#include "lib/result.hpp"
#include "lib/router.hpp"

namespace korvenast {

// Password work through qpdf. Passwords reach qpdf on its standard input, never on its command line.
Result<void> pdf_decrypt(App& app, const std::string& job_id, const std::string& input_path,
                         const std::string& output_path, const std::string& password);
Result<void> pdf_encrypt(App& app, const std::string& job_id, const std::string& input_path,
                         const std::string& output_path, const std::string& password);
Result<bool> pdf_is_encrypted(App& app, const std::string& job_id, const std::string& path);

// pdf_decrypt, pdf_encrypt and pdf_is_encrypted.
void register_protection_commands(CommandTable& table);

}  // namespace korvenast
