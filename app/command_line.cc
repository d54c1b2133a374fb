#include "app/command_line.h"

#include <getopt.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "app/result_files.h"

namespace korvanex {
namespace {

CommandLine usageError(std::string error) {
  CommandLine c;
  c.action = CommandLine::Action::kUsageError;
  c.error = std::move(error);
  return c;
}

// A file named by an option as the system spells it, and as messages name
// it ("-": standard input); false for an empty name.
bool takeFileName(const char* arg, std::string& file, std::string& name) {
  if (*arg == '\0') return false;
  file = arg;
  name = file == "-" ? "standard input" : file;
  return true;
}

// Whether p lies from 80 to 99.9, decided on its digits: 99.90 is, 99.901
// is not.
bool isConfidenceLevel(const Percentage& p) {
  const size_t point = p.digits.size() - static_cast<size_t>(p.scale);
  const std::string whole = p.digits.substr(0, point);
  const std::string fraction = p.digits.substr(point);
  const int w = whole.empty() ? 0 : std::stoi(whole);  // at most 100
  if (w < 80 || w > 99) return false;
  const size_t last = fraction.find_last_not_of('0');
  const std::string_view f = last == std::string::npos ? "" : std::string_view(fraction).substr(0, last + 1);
  return w < 99 || f.empty() || f[0] < '9' || f == "9";
}

}  // namespace

CommandLine parseCommandLine(int argc, const char* const* argv) {
  enum : int {
    kVersionOption = 1000,
    kValuesOption,
    kTotalOption,
    kNoResultFilesOption,
    kCheckOption,
    kStrictOption,
    kDecimalCommaOption,
    kFormatOption,
    kExtraOption,
    kPercentilesOption,
    kPlotOption,
    kOutliersOption,
    kCompareOption,
    kConfidenceOption,
    kPooledOption,
  };
  static constexpr option kOptions[] = {
      {"directory", required_argument, nullptr, 'C'},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, kVersionOption},
      {"values", required_argument, nullptr, kValuesOption},
      {"total", required_argument, nullptr, kTotalOption},
      {"no-result-files", no_argument, nullptr, kNoResultFilesOption},
      {"quiet", no_argument, nullptr, 'q'},
      {"check", no_argument, nullptr, kCheckOption},
      {"strict", no_argument, nullptr, kStrictOption},
      {"decimal-comma", no_argument, nullptr, kDecimalCommaOption},
      {"format", required_argument, nullptr, kFormatOption},
      {"extra", no_argument, nullptr, kExtraOption},
      {"percentiles", required_argument, nullptr, kPercentilesOption},
      {"plot", no_argument, nullptr, kPlotOption},
      {"outliers", no_argument, nullptr, kOutliersOption},
      {"compare", required_argument, nullptr, kCompareOption},
      {"confidence", required_argument, nullptr, kConfidenceOption},
      {"pooled", no_argument, nullptr, kPooledOption},
      {nullptr, 0, nullptr, 0},
  };
  // getopt_long reorders its copy of the arguments; the strings stay.
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) args.push_back(const_cast<char*>(argv[i]));
  args.push_back(nullptr);
  CommandLine c;
  bool confidenceGiven = false;
  opterr = 0;  // the messages are the program's own
  optind = 0;  // from the start, also when called again
  // The option just read, as the user wrote it: a long one whole, a short
  // one by its letter.
  const auto optionName = [&args](int letter) {
    const std::string_view arg = args[optind - 1];
    if (arg.starts_with("--")) return std::string(arg.substr(0, arg.find('=')));
    return std::string("-") + static_cast<char>(letter);
  };
  for (;;) {
    const int o = getopt_long(argc, args.data(), ":C:hq", kOptions, nullptr);
    if (o == -1) break;
    switch (o) {
      case 'C': c.directories.emplace_back(optarg); break;
      case 'h': c.action = CommandLine::Action::kHelp; return c;
      case kVersionOption: c.action = CommandLine::Action::kVersion; return c;
      case kValuesOption:
        if (!takeFileName(optarg, c.run.valuesFile, c.run.valuesName)) {
          return usageError("an empty file name for '--values'");
        }
        break;
      case kTotalOption: {
        // A whole number of any length, as long as a Single holds it.
        const std::string_view n = optarg;
        if (n.empty() || n.find_first_not_of("0123456789") != std::string_view::npos) {
          return usageError("'--total' takes a whole number of 0 or more, not '" +
                            std::string(n) + "'");
        }
        if (std::isinf(std::strtof(optarg, nullptr))) {
          return usageError("'--total' " + std::string(n) +
                            " is beyond the range of a single-precision number");
        }
        c.run.total = n;
        break;
      }
      case kNoResultFilesOption: c.run.resultFiles = false; break;
      case 'q': c.quiet = true; break;
      case kCheckOption:
        if (c.run.findings != FindingsMode::kStrict) c.run.findings = FindingsMode::kEvery;
        break;
      case kStrictOption: c.run.findings = FindingsMode::kStrict; break;
      case kDecimalCommaOption: c.run.comma = DecimalComma::kBetweenDigits; break;
      case kExtraOption: c.run.extra = true; break;
      case kPlotOption: c.run.plot = true; break;
      case kOutliersOption: c.run.outliers = true; break;
      case kPooledOption: c.run.pooled = true; break;
      case kCompareOption:
        if (!takeFileName(optarg, c.run.compareFile, c.run.compareName)) {
          return usageError("an empty file name for '--compare'");
        }
        break;
      case kConfidenceOption: {
        // A level in percent from 80 to 99.9, decided on the digits.
        const std::optional<Percentage> p = percentageOf(optarg);
        if (!p || !isConfidenceLevel(*p)) {
          return usageError("'--confidence' takes a level in percent from 80 to 99.9, not '" +
                            std::string(optarg) + "'");
        }
        c.run.confidence = *p;
        confidenceGiven = true;
        break;
      }
      case kPercentilesOption: {
        // Numbers from 0 to 100 in plain decimals, separated by commas.
        std::string_view list = optarg;
        for (;;) {
          const size_t comma = list.find(',');
          const std::optional<Percentage> p = percentageOf(list.substr(0, comma));
          if (!p) {
            return usageError("'--percentiles' takes numbers from 0 to 100 with commas between, not '" +
                              std::string(optarg) + "'");
          }
          c.run.percentiles.push_back(*p);
          if (comma == std::string_view::npos) break;
          list.remove_prefix(comma + 1);
        }
        break;
      }
      case kFormatOption: {
        const std::string_view f = optarg;
        if (f != "report" && f != "json" && f != "tsv") {
          return usageError("'--format' takes report, json or tsv, not '" + std::string(f) + "'");
        }
        c.format = f;
        c.formatGiven = true;
        break;
      }
      case ':':
        return usageError("option '" + optionName(optopt) + "' needs " +
                          (optopt == 'C'              ? "a directory"
                           : optopt == kValuesOption ? "a file name"
                           : optopt == kFormatOption ? "a format"
                           : optopt == kPercentilesOption ? "a list of percentiles"
                           : optopt == kCompareOption     ? "a file name"
                           : optopt == kConfidenceOption  ? "a level in percent"
                                                     : "a number"));
      default: {
        // getopt_long takes any unique abbreviation of a long option; one
        // that begins several is named with them.
        const std::string name = optionName(optopt);
        std::string candidates;
        if (name.starts_with("--") && name.size() > 2) {
          for (const option* l = kOptions; l->name != nullptr; ++l) {
            if (std::string_view(l->name).starts_with(std::string_view(name).substr(2))) {
              candidates += (candidates.empty() ? "" : ", ") + std::string("--") + l->name;
            }
          }
        }
        if (candidates.find(',') != std::string::npos) {
          return usageError("option '" + name + "' is ambiguous: " + candidates);
        }
        return usageError("unknown option '" + name + "'");
      }
    }
  }
  if (optind < argc) return usageError("unexpected operand '" + std::string(args[optind]) + "'");
  for (const std::string& d : c.directories) {
    if (d.empty()) return usageError("an empty directory name");
  }
  // Options that would be dropped without a word: refused.
  if (c.quiet) {
    struct Shown {
      bool given;
      const char* option;
      const char* what;
    };
    const Shown shown[] = {
        {c.formatGiven, "--format", c.format == "report" ? "the report" : "a document"},
        {c.run.extra, "--extra", "more lines of the report"},
        {c.run.plot, "--plot", "a picture"},
        {!c.run.percentiles.empty(), "--percentiles", "percentiles"},
        {c.run.outliers, "--outliers", "the outliers"},
        {!c.run.compareFile.empty(), "--compare", "a comparison"},
    };
    for (const Shown& s : shown) {
      if (s.given) {
        return usageError(std::string("'-q' prints nothing on standard output, where '") +
                          s.option + "' asks for " + s.what + "; leave out one of them");
      }
    }
  }
  // The comparison's settings without a comparison, and standard input
  // asked to give both sets of values.
  if (c.run.compareFile.empty()) {
    if (c.run.pooled) return usageError("'--pooled' sets the comparison of '--compare=FILE'; give one");
    if (confidenceGiven) {
      return usageError("'--confidence' sets the comparison of '--compare=FILE'; give one");
    }
  }
  if (c.run.compareFile == "-" && c.run.valuesFile == "-") {
    return usageError("'--values=-' and '--compare=-' cannot both read standard input");
  }
  if (c.run.plot && c.format == "tsv") {
    return usageError("'--plot' draws in the report or the JSON document, not in --format=tsv");
  }
  return c;
}

std::string usageText() {
  // The result files as the table has them: the first name whole, the
  // others by their extension, in lines of at most 70 columns.
  std::string writes = "Writes   ";
  size_t lineStart = 0;
  for (const ResultFile& file : resultFiles) {
    const std::string_view name = file.name;
    const std::string_view item = &file == &resultFiles.front() ? name : name.substr(name.find('.'));
    if (writes.size() - lineStart + 1 + item.size() > 70) {
      writes += "\n        ";
      lineStart = writes.size() - 8;
    }
    if (&file != &resultFiles.front()) writes += ' ';
    writes += item;
  }
  return "Usage: korvanex [OPTION]...\n"
         "Summarises the column of values in KORVANEX.WRT in a German report on\n"
         "standard output and writes each result into a file of its own.\n"
         "\n"
         "Reads    KORVANEX.DAT (the expected number of values; optional)\n"
         "         KORVANEX.WRT (one value per line)\n" +
         writes +
         " (one line each); creates a missing\n"
         "         input file empty\n"
         "\n"
         "  -C, --directory=DIR  use the files in DIR instead of the current directory\n"
         "      --values=FILE    read the values from FILE instead of KORVANEX.WRT;\n"
         "                       - is standard input\n"
         "      --total=N        expect N values in all instead of KORVANEX.DAT\n"
         "      --no-result-files  write no result file and create no input file\n"
         "  -q, --quiet          print no report on standard output\n"
         "      --check          name every line that is not one plain number\n"
         "      --strict         end the run at the first such line (status 65)\n"
         "      --decimal-comma  read a comma between digits as the decimal point\n"
         "      --format=FORMAT  report (the German report, the default), or json or\n"
         "                       tsv: one document for programs, in UTF-8\n"
         "      --extra          add the statistics other tools show to the report\n"
         "      --percentiles=P,...  add these percentiles (0 to 100) to the report or\n"
         "                       the document\n"
         "      --plot           draw the distribution of the values under the report;\n"
         "                       in the JSON document, its bins\n"
         "      --outliers       name the values beyond 1.5 and 3 interquartile ranges\n"
         "                       from the quartiles, with their lines\n"
         "      --compare=FILE   compare the mean of the values with that of FILE (read\n"
         "                       as the values are; - is standard input): Welch's t-test\n"
         "      --confidence=P   the level of the comparison, 80 to 99.9 (default 95)\n"
         "      --pooled         also Student's t-test with the pooled variance\n"
         "  -h, --help           show this help and exit\n"
         "      --version        show the version and exit\n"
         "\n"
         "Exit status: 0 when the run went through, the error number when an error\n"
         "ended it, 130 after Ctrl+C, 2 for a wrong command line.\n"
         "Full documentation: man korvanex\n";
}

}  // namespace korvanex
