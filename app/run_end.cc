#include "app/run_end.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "app/result_files.h"
#include "app/run.h"
#include "files/channels.h"
#include "platform/platform.h"
#include "stats/fault.h"

namespace korvanex {
namespace {

struct Message {
  uint16_t id;
  const char* text;  // code page 437
};

// ä \x84, ö \x94, ü \x81, Ü \x9A, ß \xE1 in code page 437.
constexpr Message messageTable[] = {
    {0x1002, "Fehlerhafte Anweisung"},
    {0x1003, "R\x81" "cksprung ohne Aufruf"},
    {0x1004, "Keine Daten mehr vorhanden"},
    {0x1005, "Unzul\x84ssiger Funktionsaufruf"},
    {0x1006, "\x9A" "berlauf"},
    {0x1007, "Speicherkapazit\x84t reicht nicht aus"},
    {0x1009, "Index au\xE1" "erhalb des Bereichs"},
    {0x100A, "Feld bereits angelegt"},
    {0x100B, "Division durch Null"},
    {0x100D, "Unvertr\x84gliche Datentypen"},
    {0x100E, "Platz f\x81r Zeichenkette nicht ausreichend"},
    {0x1010, "Zeichenkettenformel zu umfangreich"},
    {0x1013, "Fortsetzen nicht m\x94glich"},
    {0x1014, "Fortsetzen ohne Fehler"},
    {0x1018, "Zeit\x81" "berschreitung beim Ger\x84t"},
    {0x1019, "Ger\x84tefehler"},
    {0x101B, "Kein Papier im Drucker"},
    {0x1027, "Kein Fall trifft zu"},
    {0x1028, "Variable erforderlich"},
    {0x1032, "Feld\x81" "berlauf im Satz"},
    {0x1033, "Interner Fehler"},
    {0x1034, "Falscher Dateiname oder Dateinummer"},
    {0x1035, "Datei nicht gefunden"},
    {0x1036, "Falscher Dateimodus"},
    {0x1037, "Datei bereits ge\x94" "ffnet"},
    {0x1038, "Satz nicht vorhanden"},
    {0x1039, "Ger\x84te-E/A-Fehler"},
    {0x103A, "Datei bereits vorhanden"},
    {0x103B, "Falsche Satzl\x84nge"},
    {0x103D, "Diskette/Festplatte voll"},
    {0x103E, "Eingabe nach Dateiende"},
    {0x103F, "Falsche Satznummer"},
    {0x1040, "Unzul\x84ssiger Dateiname"},
    {0x1043, "Zu viele Dateien"},
    {0x1044, "Ger\x84t nicht verf\x81gbar"},
    {0x1045, "Puffer der Schnittstelle \x81" "bergelaufen"},
    {0x1046, "Zugriff nicht gestattet"},
    {0x1047, "Diskette nicht bereit"},
    {0x1048, "Datentr\x84gerfehler"},
    {0x1049, "Funktion nicht verf\x81gbar"},
    {0x104A, "Umbenennen auf anderes Laufwerk"},
    {0x104B, "Pfad-/Datei-Zugriffsfehler"},
    {0x104C, "Pfad nicht gefunden"},
    {0x10FF, "Fehler kann nicht ausgegeben werden"},
    {0x8000, "Fehler"},
    {0x8001, "Warnung"},
    {0x8006, "Programmende"},
    {0x8007, "Beliebige Taste zum Fortsetzen dr\x81" "cken"},
    {0x8008, " in "},
    {0x8009, " bei "},
    {0x800A, "Zeile "},
    {0x800B, "Modul "},
    {0x800C, " an Adresse "},
    {0x800D, "*Unterbrochen*"},
    {0x9000, "Laufzeitfehler"},
    {0x9005, "Fehler beim Beenden"},
    {0x9006, "Fehler beim Start"},
    {0x9007, "Fehler ohne Nummer"},
    {0x9400, "Keine Zeilennummer in "},
    {0x9800, "S00 - Programm besch\x84" "digt"},
    {0x9801, "S01 - Stapel zu klein"},
    {0x9802, "Speicherkapazit\x84t reicht nicht aus"},
    {0x9803, "S03 - Falsche Systemversion"},
    {0x9804, "S04 - Zu wenig Dateien verf\x81gbar"},
    {0x9A00, "K00 - Interner Startfehler"},
    {0x9A02, "K02 - Stapel\x81" "berlauf"},
    {0x9A03, "K03 - Programm abgebrochen"},
    {0x9A08, "K08 - Kein Platz f\x81r Umgebung"},
    {0x9A09, "K09 - Kein Platz f\x81r Argumente"},
    {0x9A0C, "K0C - Zeigerfehler"},
    {0x9A0D, "K0D - Speicher besch\x84" "digt"},
    {0x9A0E, "K0E - Falscher Speicherblock"},
    {0x9A0F, "K0F - Falsche Startdaten"},
    {0x9AFF, "KFF - Unbekannter Startfehler"},
};

}  // namespace

std::string_view errorText(uint16_t id) {
  for (const Message& m : messageTable) {
    if (m.id == id) return m.text;
  }
  return errorText(kMessageNoText);
}

void formatLocation(const char* file, unsigned line, char out[10]) {
  // The segment names the source file (a hash of its name without the
  // directory, so the build directory does not matter), the offset its line.
  std::string_view name = file;
  const size_t slash = name.find_last_of('/');
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  uint32_t hash = 2166136261u;
  for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
  const unsigned segment = (hash ^ (hash >> 16)) & 0xFFFF;
  std::snprintf(out, 10, "%04X:%04X", segment, line & 0xFFFF);
}

void failStartup(Platform& platform) {
  const std::string_view text = errorText(kMessageStartupMemory);
  char line[64];
  const size_t n = std::min(text.size(), sizeof line - 4);
  line[0] = '\r';
  line[1] = '\n';
  std::copy_n(text.data(), n, line + 2);
  line[n + 2] = '\r';
  line[n + 3] = '\n';
  platform.writeStdout(reinterpret_cast<const uint8_t*>(line), n + 4);
  platform.exitProcess(kExitStartupFailure);
  std::abort();  // exitProcess does not return
}

// An allocation failed: error 7 through the normal ending. Should the ending
// itself run out again, the process ends without more output.
void onMemoryExhausted() {
  Run* run = Run::active();
  if (run == nullptr) std::abort();  // the entry point handles the start
  if (!run->memoryExhausted_) {
    run->memoryExhausted_ = true;
    std::free(run->memoryReserve_);
    run->memoryReserve_ = nullptr;
    failRun(7);
  }
  run->platform.restoreConsole();
  run->platform.exitProcess(run->exitStatus_ > 0 ? run->exitStatus_ : 7);
}

namespace {

// The end of every fault: the active run's.
void endActiveRunByFault(uint16_t error, const char* file, unsigned line) {
  Run* run = Run::active();
  if (run == nullptr) std::abort();
  run->fail(error, file, line);
}

constexpr size_t kMemoryReserve = 64 * 1024;

}  // namespace

void installRunEnd(void** memoryReserve) {
  setFaultHandler(endActiveRunByFault);
  if (*memoryReserve == nullptr) *memoryReserve = std::malloc(kMemoryReserve);
  std::set_new_handler(onMemoryExhausted);
}

// The status is that of the first ending, except that a normal end which
// meets an error while closing the files is a failed run after all.
void Run::beginEnding(uint16_t reason, int status) {
  lastError_ = reason;
  if (exitStatus_ <= 0) exitStatus_ = status;
}

void Run::finish(bool awaitsKey) {
  if (lastError_ != 0) {
    channels.abandon();
  } else {
    channels.close({});
  }
  channels.releaseInputFiles();
  // A report that could not be written is a failed run, unless the run has
  // failed already; a reader that closed the pipe is no failure.
  console.flush();
  const FileFault output = report_->outputFault();
  if (exitStatus_ == kExitNormal && output != FileFault::kNone &&
      output != FileFault::kClosedByReader) {
    exitStatus_ = fileErrorOf(FileCall::kTransfer, output);
  }
  if (lastError_ != 0 && awaitsKey && report_->awaitsKey() && platform.stdinIsConsole() &&
      console.drawsScreen()) {
    // What standard error said while the screen was drawn on its terminal
    // is shown on the screen before the wait, not after the key.
    std::string held = platform.takeHeldMessages();
    for (size_t at = 0; (at = held.find('\n', at)) != std::string::npos; at += 2) {
      held.insert(at, "\r");
    }
    console.writeRaw(held);
    report_->keyAwaited();
    platform.pauseBriefly();
    platform.discardKeys();
    platform.waitForKey();
    report_->keyTaken();
  }
  // A report that shows them gets the accurate statistics of a run that
  // ended before they were taken, and the lines of the result files of a
  // run that went through.
  tellAccurateStatistics(false);
  std::vector<std::string> resultTexts;
  if (exitStatus_ == kExitNormal && valuesRead_ && report_->wantsResultTexts()) {
    resultTexts = resultFileTexts(texts, state);
  }
  if (exitStatus_ == kExitNormal && accurate_.valuesRead && report_->wantsResultTexts()) {
    resultTexts = accurateResultTexts(accurate_);
  }
  report_->runEnds({exitStatus_, firstError_, findings, state, resultTexts});
  platform.restoreConsole();
  platform.exitProcess(exitStatus_);
  std::abort();  // exitProcess does not return
}

namespace {

// The number as the line holds it, for a message: the line without the
// blanks around it, cut short when long.
std::string quoted(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return "''";
  text.remove_prefix(first);
  text = text.substr(0, text.find_last_not_of(" \t") + 1);
  std::string q = "'";
  q.append(shownText(text.substr(0, 40)));
  if (text.size() > 40) q += "...";
  return q + "'";
}

// The type mark of the line that does not fit its number: a % or a &
// behind a digit.
char typeMarkOf(std::string_view text) {
  if (text.find('%') != std::string_view::npos) return '%';
  for (size_t i = 1; i < text.size(); ++i) {
    if (text[i] == '&' && std::isxdigit(static_cast<unsigned char>(text[i - 1]))) return '&';
  }
  return '%';
}

}  // namespace

namespace {

// What the error met, in English, or "" when there is nothing to add: a
// file's own fault has said so already.
// accurateHelps: --accurate could read the values of a run that has too
// many (it takes neither --outliers nor --compare).
std::string englishReason(uint16_t error, const Activity& a, bool accurateHelps) {
  std::string where = "korvanex: ";
  if (!a.file.empty()) {
    where += quotedName(a.file);
    if (a.line > 0) where += ":" + std::to_string(a.line);
    where += ": ";
  }
  const bool reading = !a.file.empty();
  const std::string beyond =
      a.binary64 ? " is beyond the range of a double-precision number\n"
                 : " is beyond the range of a single-precision number\n";
  const std::string tooMany = accurateHelps
                                  ? "more than 16,383 values; --accurate reads any number of values\n"
                                  : "more than 16,383 values\n";
  switch (error) {
    case 5:
      if (reading && a.step == nullptr) return where + "line longer than 32,766 bytes\n";
      if (a.step != nullptr) return where + a.step + " takes the square root of a negative number\n";
      return "";
    case 6:
      if (reading && a.counting) return where + tooMany;
      if (reading && (a.step == nullptr || a.step == kStoringValue)) {
        return where + quoted(a.text) + beyond;
      }
      if (a.step != nullptr) return where + a.step + beyond;
      return "";
    case 7:
      // --accurate: how many values memory held.
      if (!a.binary64) return "";
      if (reading) {
        return where + "not enough memory to hold more than " + std::to_string(a.held) +
               " values\n";
      }
      return where + "not enough memory for the statistics of " + std::to_string(a.held) +
             " values\n";
    case 9:
      if (reading && a.step == kStoringInArray) {
        return where + "more lines than were counted before\n";
      }
      if (reading) return where + tooMany;
      return "";
    case 11:
      if (a.step != nullptr) return where + a.step + " divides by zero\n";
      return "";
    case 13:
      if (reading) {
        return where + "type mark " + typeMarkOf(a.text) + " behind a number that does not fit it\n";
      }
      return "";
    case 14:
      if (reading) return where + "line too long for the text storage\n";
      return "";
    default: return "";
  }
}

}  // namespace

void Run::fail(uint16_t error, const char* file, unsigned line) {
  const std::string reason =
      englishReason(error, activity, !options.outliers && options.compareFile.empty());
  RunError met{error, reason.empty() ? "" : reason.substr(0, reason.size() - 1), activity.file,
               activity.line};
  // A file's fault has said its file and the system's words already.
  if (Channels::FileFaultSaid said = channels.takeFileFaultSaid(); !said.name.empty()) {
    met.reason = std::move(said.reason);
    if (met.file != said.name) {
      met.file = std::move(said.name);
      met.line = 0;
    }
  }
  // The words are said once, for the error that ends the run first.
  if (lastError_ == 0 && exitStatus_ < 0) {
    if (!reason.empty()) platform.writeStderr(reason);
    firstError_ = met;
  }
  beginEnding(error, error >= 1 && error <= 255 ? error : 255);
  report_->runFails(met, file, line);
  finish();
}

void Run::breakOff() {
  platform.discardKeys();
  beginEnding(kMessageBreak, kExitBreak);
  report_->runBroken();
  finish();
}

void Run::refuse(int status) {
  beginEnding(kMessageRefused, status);
  finish(false);
}

void Run::end() {
  beginEnding(0, kExitNormal);
  finish();
}

void Run::poll() {
  if (!keyboardStarted_) {
    platform.startKeyboard();
    keyboardStarted_ = true;
  }
  KeyRequests r = platform.takeKeyRequests();
  if (r.breakRequest) breakOff();
  if (!r.pauseRequest) return;
  for (;;) {
    platform.pauseBriefly();
    r = platform.takeKeyRequests();
    if (r.breakRequest || r.otherKey) return;
  }
}

void KeyboardPoll::operator()() { run_.poll(); }
void RunRefusal::operator()(int status) { run_.refuse(status); }

}  // namespace korvanex
