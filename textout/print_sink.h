// Where a print statement goes: the console, or a file channel. Printing
// asks the target for its column and width, for the fit rule, and hands it
// the bytes of each item and the new line that ends the statement.
#pragma once

#include <cstddef>
#include <string_view>

namespace korvanex {

class PrintTarget {
 public:
  // The printable bytes (32 and above) written since the last new line.
  virtual int outputColumn() = 0;
  // The column limit of the fit rule; a file channel has none.
  virtual int width() = 0;
  // How many columns the bytes take there, for the fit rule: one each,
  // unless the target spells some of them in more.
  virtual size_t shownLength(std::string_view bytes) { return bytes.size(); }
  virtual void putBytes(std::string_view bytes) = 0;
  // CR LF in a file and on a redirected standard output; on the screen,
  // the next line of the print window.
  virtual void newLine() = 0;

 protected:
  ~PrintTarget() = default;
};

}  // namespace korvanex
