// How a fault ends the run. Every fault of the program is fatal and has a
// number; the code that finds it, down to the Wide arithmetic, calls
// failRun, which never returns. What ending the run means (the message
// line, closing the files, the exit status) is run control's: it installs
// the handler at the start of the run, so that nothing here depends on it.
#pragma once

#include <cstdint>

namespace korvanex {

// Called with the error (1..255, or a message id) and the place of the
// call in the source. It must not return.
using FaultHandler = void (*)(uint16_t error, const char* file, unsigned line);

// Makes handler the end of every fault from now on.
void setFaultHandler(FaultHandler handler);

// Ends the run with error through the installed handler. The file and line
// default to the place of the call. Without a handler the process aborts.
[[noreturn]] void failRun(uint16_t error, const char* file = __builtin_FILE(),
                          unsigned line = __builtin_LINE());

}  // namespace korvanex
