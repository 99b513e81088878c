#pragma once
// Splits a streamed answer into its server-sent-event data lines. The chunks are one UTF-8 stream: a character
// split across chunks is joined, an invalid sequence becomes U+FFFD. Lines end at LF; CRs before it are dropped.

#include <string>
#include <string_view>
#include <vector>

namespace korvenast {

class StreamLines {
 public:
  // Takes the next chunk and returns the text after "data: " of every data line it completed, in order.
  std::vector<std::string> feed(std::string_view chunk);

 private:
  std::string undecoded_;  // the start of a character whose remaining bytes have not arrived yet
  std::string buffer_;     // decoded text after the last LF
};

}  // namespace korvenast
