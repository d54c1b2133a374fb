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

// Starts from a fresh CommandLine, so nothing that earlier options chose reaches the caller beside
// the error.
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
    kFieldOption,
    kDelimiterOption,
    kHeaderOption,
    kSkipInvalidOption,
    kLangOption,
    kEncodingOption,
    kKeepScreenOption,
    kClearScreenOption,
    kOutliersOption,
    kCompareOption,
    kConfidenceOption,
    kPooledOption,
    kAccurateOption,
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
      {"field", required_argument, nullptr, kFieldOption},
      {"delimiter", required_argument, nullptr, kDelimiterOption},
      {"header", no_argument, nullptr, kHeaderOption},
      {"skip-invalid", no_argument, nullptr, kSkipInvalidOption},
      {"lang", required_argument, nullptr, kLangOption},
      {"encoding", required_argument, nullptr, kEncodingOption},
      {"keep-screen", no_argument, nullptr, kKeepScreenOption},
      {"clear-screen", no_argument, nullptr, kClearScreenOption},
      {"outliers", no_argument, nullptr, kOutliersOption},
      {"compare", required_argument, nullptr, kCompareOption},
      {"confidence", required_argument, nullptr, kConfidenceOption},
      {"pooled", no_argument, nullptr, kPooledOption},
      {"accurate", no_argument, nullptr, kAccurateOption},
      {nullptr, 0, nullptr, 0},
  };
  // getopt_long reorders its copy of the arguments; the strings stay.
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) args.push_back(const_cast<char*>(argv[i]));
  args.push_back(nullptr);
  CommandLine c;
  ValueSelection& selection = c.run.selection;
  bool delimiterGiven = false;
  // The console's choices follow the language unless given.
  std::optional<Encoding> encoding;
  std::optional<bool> keepScreen;
  bool languageGiven = false;
  bool confidenceGiven = false;
  bool valuesOperand = false;  // the values file named by the operand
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
      case kAccurateOption: c.run.accurate = true; break;
      case kHeaderOption: selection.header = true; break;
      case kSkipInvalidOption: selection.skipInvalid = true; break;
      case kFieldOption: {
        // A number from 1 on counts the fields; anything else names one in
        // the header.
        const std::string_view f = optarg;
        selection.field = 0;
        selection.fieldName.clear();
        if (f.empty()) return usageError("an empty field name for '--field'");
        if (f.find_first_not_of("0123456789") == std::string_view::npos) {
          const size_t digits = f.find_first_not_of('0');
          if (digits == std::string_view::npos || f.size() - digits > 9) {
            return usageError("'--field' counts the fields from 1, not '" + std::string(f) + "'");
          }
          selection.field = std::stoul(std::string(f));
        } else {
          selection.fieldName = f;
        }
        break;
      }
      case kDelimiterOption: {
        const std::string_view d = optarg;
        if (d == "tab") {
          selection.delimiter = '\t';
        } else if (d.size() == 1 && d[0] != '"' && d[0] != '\r' && d[0] != '\n' && d[0] != '\0') {
          selection.delimiter = d[0];
        } else {
          return usageError("'--delimiter' takes one character other than a quote, or tab, not '" +
                            std::string(d) + "'");
        }
        delimiterGiven = true;
        break;
      }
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
      case kLangOption: {
        const std::string_view l = optarg;
        if (l != "de" && l != "en") {
          return usageError("'--lang' takes de or en, not '" + std::string(l) + "'");
        }
        c.language = l;
        languageGiven = true;
        break;
      }
      case kEncodingOption: {
        const std::string_view e = optarg;
        if (e == "utf-8" || e == "UTF-8" || e == "utf8") {
          encoding = Encoding::kUtf8;
        } else if (e == "cp437" || e == "CP437") {
          encoding = Encoding::kCp437;
        } else {
          return usageError("'--encoding' takes utf-8 or cp437, not '" + std::string(e) + "'");
        }
        break;
      }
      case kKeepScreenOption: keepScreen = true; break;
      case kClearScreenOption: keepScreen = false; break;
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
                           : optopt == kFieldOption ? "a field number or name"
                           : optopt == kDelimiterOption ? "a delimiter"
                           : optopt == kLangOption ? "a language"
                           : optopt == kEncodingOption ? "an encoding"
                           : optopt == kCompareOption ? "a file name"
                           : optopt == kConfidenceOption ? "a level in percent"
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
  // One operand names the values file, as --values does.
  if (optind < argc) {
    const std::string operand = args[optind];
    if (optind + 1 < argc) {
      return usageError("unexpected operand '" + std::string(args[optind + 1]) +
                        "': the values come from one file");
    }
    if (!c.run.valuesFile.empty()) {
      return usageError("'--values' and the operand '" + operand +
                        "' both name the values file; give one of them");
    }
    if (operand.empty()) return usageError("an empty file name as the values file");
    c.run.valuesFile = operand;
    c.run.valuesName = operand == "-" ? "standard input" : operand;
    valuesOperand = true;
  }
  if (delimiterGiven && !selection.records()) {
    return usageError("'--delimiter' splits records into fields: give '--field' as well");
  }
  if (!selection.fieldName.empty()) selection.header = true;
  if (selection.skipInvalid && c.run.findings == FindingsMode::kStrict) {
    return usageError("'--strict' ends the run at a line that '--skip-invalid' leaves out; "
                      "leave out one of them");
  }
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
        {languageGiven, "--lang", "the report in a language"},
        {encoding.has_value(), "--encoding", "the report in an encoding"},
        {keepScreen.has_value(), keepScreen.value_or(false) ? "--keep-screen" : "--clear-screen",
         "the report on a terminal"},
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
  if (languageGiven && c.format != "report") {
    return usageError("'--lang' chooses the language of the report, not of --format=" + c.format);
  }
  if (encoding && c.format != "report") {
    return usageError("'--encoding' chooses the encoding of the report; --format=" + c.format +
                      " is always UTF-8");
  }
  const bool english = c.language == "en";
  c.run.console.encoding = encoding.value_or(english ? Encoding::kUtf8 : Encoding::kCp437);
  c.run.console.keepScreen = keepScreen.value_or(english);
  // The comparison's settings without a comparison, and standard input
  // asked to give both sets of values.
  if (c.run.compareFile.empty()) {
    if (c.run.pooled) return usageError("'--pooled' sets the comparison of '--compare=FILE'; give one");
    if (confidenceGiven) {
      return usageError("'--confidence' sets the comparison of '--compare=FILE'; give one");
    }
  }
  if (c.run.compareFile == "-" && c.run.valuesFile == "-") {
    return usageError(std::string(valuesOperand ? "the operand '-'" : "'--values=-'") +
                      " and '--compare=-' cannot both read standard input");
  }
  if (c.run.accurate && (c.run.outliers || !c.run.compareFile.empty())) {
    return usageError(std::string("'") + (c.run.outliers ? "--outliers" : "--compare") +
                      "' takes the single-precision values, not those of '--accurate'");
  }
  if (c.run.plot && c.run.accurate) {
    return usageError("'--plot' draws the values as single-precision numbers, not with '--accurate'");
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
  return "Usage: korvanex [OPTION]... [FILE]\n"
         "Summarises the column of values in KORVANEX.WRT (or FILE) in a German report\n"
         "on standard output (in English with --lang=en) and writes each result into\n"
         "a file of its own.\n"
         "\n"
         "Reads    KORVANEX.DAT (the expected number of values; optional)\n"
         "         KORVANEX.WRT (one value per line)\n" +
         writes +
         " (one line each); creates a missing\n"
         "         input file empty\n"
         "\n"
         "  -C, --directory=DIR  use the files in DIR instead of the current directory\n"
         "      --values=FILE    read the values from FILE instead of KORVANEX.WRT;\n"
         "                       - is standard input (so is FILE - as the operand)\n"
         "      --total=N        expect N values in all instead of KORVANEX.DAT\n"
         "      --no-result-files  write no result file and create no input file\n"
         "  -q, --quiet          print no report on standard output\n"
         "      --check          name every line that is not one plain number\n"
         "      --strict         end the run at the first such line (status 65)\n"
         "      --decimal-comma  read a comma between digits as the decimal point\n"
         "      --field=N|NAME   the values are the N-th field of each record of\n"
         "                       delimited text (CSV), or the field under NAME in\n"
         "                       the header (NAME implies --header)\n"
         "      --delimiter=C    the field delimiter: a character, or tab (default ,)\n"
         "      --header         the first line names the fields and is no value\n"
         "      --skip-invalid   leave out every line that is not one number (empty,\n"
         "                       NA, a word, text behind the number, a record without\n"
         "                       the field) instead of reading it as 0\n"
         "      --format=FORMAT  report (the German report, the default), or json or\n"
         "                       tsv: one document for programs, in UTF-8\n"
         "      --extra          add the statistics other tools show to the report\n"
         "      --percentiles=P,...  add these percentiles (0 to 100) to the report or\n"
         "                       the document\n"
         "      --plot           draw the distribution of the values under the report;\n"
         "                       in the JSON document, its bins\n"
         "      --accurate       read the values as double-precision numbers, as many\n"
         "                       as memory holds, every statistic in double precision\n"
         "      --lang=LANG      de (the German report, the default) or en: the report\n"
         "                       in English, in UTF-8 and with the screen kept\n"
         "      --encoding=ENC   cp437 (the default in German) or utf-8 (with LF line\n"
         "                       ends): the report where it goes to no terminal\n"
         "      --keep-screen    on a terminal, print the report where the cursor stands\n"
         "                       and wait for no key after an error (the default in\n"
         "                       English)\n"
         "      --clear-screen   clear the terminal's screen first, wait for a key after\n"
         "                       an error (the default in German)\n"
         "      --outliers       name the values beyond 1.5 and 3 interquartile ranges\n"
         "                       from the quartiles, with their lines\n"
         "      --compare=FILE   compare the mean of the values with that of FILE (read\n"
         "                       as the values are; - is standard input): Welch's t-test\n"
         "      --confidence=P   the level of the comparison, 80 to 99.9 (default 95)\n"
         "      --pooled         also Student's t-test with the pooled variance\n"
         "  -h, --help           show this help and exit\n"
         "      --version        show the version and exit\n"
         "\n"
         "A CSV file: korvanex --field=co2 --skip-invalid data/co2.csv\n"
         "\n"
         "Exit status: 0 when the run went through, the error number when an error\n"
         "ended it, 130 after Ctrl+C, 2 for a wrong command line.\n"
         "Full documentation: man korvanex\n";
}

}  // namespace korvanex
