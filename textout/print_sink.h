// A file channel as the destination of one print statement: printing asks
// it for its column and width (for the fit rule) and hands it the bytes.
#pragma once

#include <cstdint>

namespace korvanex {

class PrintSink {
 public:
  virtual ~PrintSink() = default;
  virtual int outputColumn() = 0;
  virtual int width() = 0;  // 255: unlimited
  virtual void putByte(uint8_t byte) = 0;
};

// The sink receives the current print statement until its new line;
// nullptr: the screen.
void setPrintSink(PrintSink* sink);

}  // namespace korvanex
