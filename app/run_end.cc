#include "app/run_end.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "files/channels.h"
#include "platform/platform.h"
#include "textout/printing.h"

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

constexpr char kModuleName[] = "KORVANEX";
constexpr uint16_t kStartupIds = 0x9800;
constexpr uint16_t kLineNumberIds = 0x9400;

uint16_t lastError_ = 0;
int exitStatus_ = -1;  // fixed by the first ending
bool keyboardStarted_ = false;

// Given back when memory runs out, so that the ending has room for its
// message line, the closing of the files and the terminal.
constexpr size_t kMemoryReserve = 64 * 1024;
void* memoryReserve_ = nullptr;
bool memoryExhausted_ = false;
bool runBegun_ = false;

// An allocation failed: before the run has begun (the command line, the
// working directory, the run's state) the program could not start; in the
// run it is error 7 through the normal ending. Should the ending itself run
// out again, the process ends without more output.
void onMemoryExhausted() {
  if (!memoryExhausted_) {
    memoryExhausted_ = true;
    std::free(memoryReserve_);
    memoryReserve_ = nullptr;
    if (!runBegun_) failStartup();
    failRun(7);
  }
  Platform& p = platform();
  p.restoreConsole();
  p.exitProcess(exitStatus_ > 0 ? exitStatus_ : 7);
}

void writeOut(std::string_view bytes) { writeConsoleRaw(bytes); }
void writeLineEnd() { writeOut("\r\n"); }

uint16_t messageIdOf(uint16_t error) { return error < 256 ? 0x1000 + error : error; }

void writeMessageLine(uint16_t error, const char* file, unsigned line) {
  writeLineEnd();
  writeOut(errorText(messageIdOf(error)));
  if (error < kStartupIds) {
    if (error < kLineNumberIds) {
      writeOut(errorText(0x8008));
      writeOut(errorText(0x800A));
      writeOut(errorText(0x9400));
    }
    writeOut(errorText(0x800B));
    writeOut(kModuleName);
    writeOut(errorText(0x800C));
    char location[10];
    formatLocation(file, line, location);
    writeOut(location);
  }
  writeLineEnd();
}

// The status is that of the first ending, except that a normal end which
// meets an error while closing the files is a failed run after all.
void beginEnding(uint16_t reason, int status) {
  lastError_ = reason;
  if (exitStatus_ <= 0) exitStatus_ = status;
}

[[noreturn]] void finishRun() {
  if (lastError_ != 0) {
    abandonChannels();
  } else {
    closeChannels({});
  }
  releaseInputFiles();
  // A report that could not be written is a failed run, unless the run has
  // failed already; a reader that closed the pipe is no failure.
  const FileFault report = stdoutFault();
  if (exitStatus_ == kExitNormal && report != FileFault::kNone &&
      report != FileFault::kClosedByReader) {
    exitStatus_ = transferErrorOf(report);
  }
  Platform& p = platform();
  if (lastError_ != 0 && p.stdinIsConsole() && p.stdoutIsConsole()) {
    writeLineEnd();
    writeOut(errorText(kMessageKeyPrompt));
    p.pauseBriefly();
    p.discardKeys();
    p.waitForKey();
    writeLineEnd();
  }
  p.restoreConsole();
  p.exitProcess(exitStatus_);
  std::abort();  // exitProcess does not return
}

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

void endByFault(uint16_t error, const char* file, unsigned line) {
  beginEnding(error, error >= 1 && error <= 255 ? error : 255);
  writeMessageLine(error, file, line);
  finishRun();
}

void breakRun() {
  platform().discardKeys();
  beginEnding(kMessageBreak, kExitBreak);
  writeOut(errorText(kMessageBreak));
  finishRun();
}

void endRun() {
  beginEnding(0, kExitNormal);
  finishRun();
}

void failStartup() {
  beginEnding(kMessageStartupMemory, kExitStartupFailure);
  writeMessageLine(kMessageStartupMemory, __FILE__, __LINE__);
  platform().exitProcess(exitStatus_);
  std::abort();  // exitProcess does not return
}

void beginRun() { runBegun_ = true; }

void keyboardPoll() {
  Platform& p = platform();
  if (!keyboardStarted_) {
    p.startKeyboard();
    keyboardStarted_ = true;
  }
  KeyRequests r = p.takeKeyRequests();
  if (r.breakRequest) breakRun();
  if (!r.pauseRequest) return;
  for (;;) {
    p.pauseBriefly();
    r = p.takeKeyRequests();
    if (r.breakRequest || r.otherKey) return;
  }
}

void resetRunEnd() {
  lastError_ = 0;
  exitStatus_ = -1;
  keyboardStarted_ = false;
  memoryExhausted_ = false;
  runBegun_ = false;
  setFaultHandler(endByFault);
  setReadPoll(keyboardPoll);
  if (memoryReserve_ == nullptr) memoryReserve_ = std::malloc(kMemoryReserve);
  std::set_new_handler(onMemoryExhausted);
}

}  // namespace korvanex
