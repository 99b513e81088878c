#include "commands/ai/stream_lines.hpp"

#include "lib/text.hpp"

namespace korvenast {
namespace {

// Bytes at the end that begin a well-formed character but stop before its end (0 to 3).
std::size_t incomplete_tail(std::string_view bytes) {
  const std::size_t look = std::min<std::size_t>(3, bytes.size());
  for (std::size_t back = 1; back <= look; ++back) {
    const auto lead = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if ((lead & 0xC0) == 0x80) continue;  // a continuation byte: the lead is further back
    const std::size_t length = lead >= 0xF0 && lead <= 0xF4  ? 4
                               : lead >= 0xE0                ? 3
                               : lead >= 0xC2 && lead < 0xE0 ? 2
                                                             : 1;
    if (length <= back) return 0;
    // Only a prefix that could still become a valid character waits; anything else is decoded (as U+FFFD) now.
    const std::string_view tail = bytes.substr(bytes.size() - back);
    std::string completed(tail);
    completed.append(length - back, '\x80');
    if (lead == 0xE0 && back == 1) completed[1] = '\xA0';
    if (lead == 0xF0 && back == 1) completed[1] = '\x90';
    return is_valid_utf8(completed) ? back : 0;
  }
  return 0;
}

}  // namespace

std::vector<std::string> StreamLines::feed(std::string_view chunk) {
  undecoded_.append(chunk);
  const std::size_t wait = incomplete_tail(undecoded_);
  buffer_ += utf8_lossy(std::string_view(undecoded_).substr(0, undecoded_.size() - wait));
  undecoded_.erase(0, undecoded_.size() - wait);

  std::vector<std::string> data;
  std::size_t start = 0;
  for (std::size_t lf; (lf = buffer_.find('\n', start)) != std::string::npos; start = lf + 1) {
    std::string_view line(buffer_.data() + start, lf - start);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.substr(0, 6) == "data: ") data.emplace_back(line.substr(6));
  }
  buffer_.erase(0, start);
  return data;
}

}  // namespace korvenast
