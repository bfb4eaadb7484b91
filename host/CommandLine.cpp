/*
 * Turns the arguments into a CommandLine, or into an exit code once help, the version or an error
 * has been printed. CLI11 writes most values straight into the result through references, while
 * the format, ranges and parameters are first collected as text and converted after parsing. The
 * Check functions run on single values during the parse, and CheckAnalyze then looks at the
 * options together. Its complaint is thrown as a CLI11 error, so all wrong options are reported by
 * one handler.
 */
#include "host/CommandLine.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <ostream>

#include "host/ParamOption.h"
#include "tarnwick/PixelFormat.h"

#ifndef TARNWICK_VERSION
#error "the build defines TARNWICK_VERSION"
#endif

namespace {

constexpr const char* kRangeHelp =
    "Analyse START-END only (seconds or HH:MM:SS.mmm), one segment per range; repeatable";

constexpr const char* kVerboseHelp = "Show FFmpeg's own messages about the input";

// CLI11 takes an empty string from a validator as acceptance and any other text as the error
// message; the other two validators follow the same rule.
std::string CheckRange(const std::string& text) {
  return ParseTimeRange(text) ? std::string() : "expected START-END with START before END";
}

// Tries the setting on a throwaway AnalysisParams, so a rejected value leaves the real parameters
// alone. ParseCommandLine applies the accepted text again.
std::string CheckParam(const std::string& text) {
  AnalysisParams scratch;
  return ApplyParam(scratch, text);
}

std::string CheckJobs(const std::string& text) {
  int jobs = 0;
  // The cast refuses text that is no int, and the comparison refuses 0 and negative numbers.
  return CLI::detail::lexical_cast(text, jobs) && jobs >= 1 ? std::string()
                                                             : "needs a whole number of 1 or more";
}

// Combinations that no single option can check. Two outputs that name one file are found
// when the outputs are opened, where links and other spellings of a name show.
std::string CheckAnalyze(const AnalyzeOptions& o) {
  // The batch log is not counted by AnyOutputFile, so --jsonl can be combined with --out-dir.
  if (!o.outDir.empty() && o.AnyOutputFile()) {
    return "--out-dir names every output itself; drop --json, --shots-csv, --series-csv, "
           "--report, --edl, --otio and --images";
  }
  if (o.inputs.size() > 1 && o.outDir.empty()) return "several inputs need --out-dir DIR";
  if (std::count(o.inputs.begin(), o.inputs.end(), "-") > 1) {
    return "standard input (-) can be read only once";
  }
  return "";
}

// The command whose help the user should read: the subcommand they chose, if any.
std::string HelpCommand(const CLI::App& app) {
  // Returns on the first turn with the subcommand that was parsed; the general help is named only
  // when there was none.
  for (const CLI::App* sub : app.get_subcommands()) return "lumetra " + sub->get_name() + " --help";
  return "lumetra --help";
}

}  // namespace

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv, std::ostream& out,
                                   std::ostream& err) {
  // The options below keep references to these locals, so they are declared before the app and
  // must outlive the parse.
  CommandLine line;
  AnalyzeOptions& a = line.analyze;
  std::string format = "yuy2";
  std::vector<std::string> ranges;
  std::vector<std::string> params;

  CLI::App app("Analyses video files through the Quillmark Lumetra Filter.", "lumetra");
  app.set_version_flag("--version", std::string("lumetra ") + TARNWICK_VERSION);
  // Exactly one subcommand has to be given. The choice of command at the end relies on this, as
  // does sharing one module field between register and unregister.
  app.require_subcommand(1);

  CLI::App* analyze = app.add_subcommand(
      "analyze", "Find the shots, transitions, flashes and highlights of video files");
  analyze->add_option("input", a.inputs, "Video files")->required();
  analyze->add_option("--json", a.json, "Write the results as JSON ('-' for standard output)")
      ->type_name("FILE");
  analyze->add_option("--shots-csv", a.shotsCsv, "Write one row per shot as a scene-list CSV")
      ->type_name("FILE");
  analyze->add_option("--series-csv", a.seriesCsv, "Write the per-frame series and shot marks")
      ->type_name("FILE");
  analyze->add_option("--report", a.report, "Write a self-contained HTML report")
      ->type_name("FILE.html");
  analyze->add_option("--edl", a.edl, "Write the shots as a CMX 3600 edit decision list")
      ->type_name("FILE.edl");
  analyze->add_option("--otio", a.otio, "Write the shots as an OpenTimelineIO timeline")
      ->type_name("FILE.otio");
  analyze->add_option("--images", a.images,
                      "Write each shot's first, best and last frame as JPEG into this folder")
      ->type_name("DIR");
  analyze->add_option("--jsonl", a.jsonl,
                      "Add one JSON line per finished input to this file ('-' for standard output)")
      ->type_name("FILE");
  analyze->add_option("--range", ranges, kRangeHelp)
      ->type_name("START-END")
      ->check(CLI::Validator(CheckRange, "", "range"));
  // Matching ignores case, and capture_default_str shows the value format holds at this point, so
  // its default must be set before the option is added.
  analyze->add_option("--format", format,
                      "Pixel format handed to the filter; rgb32-bottom-up: RGB32 with the last row "
                      "first, as the platform's decoders deliver it")
      ->check(CLI::IsMember({"yuy2", "rgb32", "rgb32-bottom-up"}, CLI::ignore_case))
      ->capture_default_str();
  analyze->add_option("--param", params, "Set an analysis parameter, NAME=VALUE; repeatable")
      ->type_name("NAME=VALUE")
      ->check(CLI::Validator(CheckParam, "", "param"));
  analyze->add_flag("--preview", a.preview, "Turn the filter's Preview option on");
  analyze->add_flag("-q,--quiet", a.quiet, "Show no progress");
  analyze->add_flag("-v,--verbose", a.verbose, kVerboseHelp);
  analyze->add_option("--out-dir", a.outDir, "With several inputs: write every output here")
      ->type_name("DIR");
  analyze->add_option("--jobs", a.jobs, "Inputs analysed at once, each in its own process")
      ->check(CLI::Validator(CheckJobs, "", "jobs"))
      ->capture_default_str();
  analyze->footer(ParamHelp());

  CLI::App* info =
      app.add_subcommand("info", "Show the duration, picture size, frame rate and codec");
  info->add_option("input", line.infoInput, "Video file")->required();
  info->add_flag("-v,--verbose", a.verbose, kVerboseHelp);
  CLI::App* reg = app.add_subcommand("register", "Register the filter module");
  reg->add_option("module", line.module, "Module path (default: the one beside lumetra)");
  CLI::App* unreg = app.add_subcommand("unregister", "Remove the filter module's registration");
  unreg->add_option("module", line.module, "Module path (default: the one beside lumetra)");

  try {
    app.parse(argc, argv);
    for (const std::string& p : params) ApplyParam(a.params, p);
    // The dereference relies on CheckRange having accepted the same text during the parse.
    for (const std::string& r : ranges) a.ranges.push_back(*ParseTimeRange(r));
    format = CLI::detail::to_lower(format);
    // pixelFormat has no initial value in AnalyzeOptions, so it is set here whichever subcommand
    // ran. Both RGB32 names give the same code and differ only in bottomUp: "RGB32-Bottom-Up"
    // becomes kFourccRgb32 with bottomUp true.
    a.pixelFormat = format == "yuy2" ? kFourccYuy2 : kFourccRgb32;
    a.bottomUp = format == "rgb32-bottom-up";
    // The other subcommands leave inputs empty and have no combinations to check.
    if (analyze->parsed()) {
      const std::string problem = CheckAnalyze(a);
      if (!problem.empty()) throw CLI::ValidationError(problem);
    }
  } catch (const CLI::CallForHelp& e) {
    // Help and version requests derive from ParseError, so their handlers must stand before the
    // general one, which would print them as errors. For both, exit prints the text to out and
    // returns 0.
    return {std::nullopt, app.exit(e, out, err)};
  } catch (const CLI::CallForVersion& e) {
    return {std::nullopt, app.exit(e, out, err)};
  } catch (const CLI::ParseError& e) {
    err << "lumetra: " << e.what() << "\nsee " << HelpCommand(app) << "\n";
    // A fixed 1 replaces CLI11's own error codes, in line with kExitUsage.
    return {std::nullopt, 1};
  }
  // Unregister needs no test of its own: one subcommand was parsed, and the other three are ruled
  // out by then.
  line.command = analyze->parsed() ? Command::kAnalyze
                 : info->parsed()  ? Command::kInfo
                 : reg->parsed()   ? Command::kRegister
                                   : Command::kUnregister;
  return {std::move(line), 0};
}
