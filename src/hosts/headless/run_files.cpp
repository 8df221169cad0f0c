// The pre-run checks of a headless run's files.
#include "hosts/headless/run_files.hpp"

#include <vector>

#include "hosts/common/file_clash.hpp"
#include "hosts/common/message_text.hpp"

namespace hosts::headless {

// Refuses a run whose files would clash or could not be replaced, answering with the first problem
// found. The files named by options are identified and compared with one another, then each one to
// be written is checked. Only after that are the script's commands walked in order, each shot or
// dump tested against the output folder first and the option files second.
std::string check_run_files(const HeadlessOptions& options, const common::Script& script,
                            const common::OutputFolder& outputs) {
  const std::string prefix = std::string(app::kProgramName) + ": ";
  std::vector<common::NamedFile> named;
  // A script given as "-" names no file, so it takes no part in the clash check.
  if (options.headless_script && *options.headless_script != "-") {
    named.push_back({"--headless", *options.headless_script});
  }
  if (options.trace_file) named.push_back({"--trace", *options.trace_file});
  if (options.final_dump_file) named.push_back({"--final-dump", *options.final_dump_file});
  if (options.record_file) named.push_back({"--record", *options.record_file});
  const std::vector<common::IdentifiedFile> files = common::identify_all(named);
  if (const std::string clash = common::first_clash(files); !clash.empty()) return prefix + clash;
  for (const common::IdentifiedFile& file : files) {
    // The script is only read, so it need not be replaceable; it stays in the list so that no
    // output may land on it.
    if (file.option == "--headless") continue;
    const std::string problem = common::replace_problem(file.path);
    if (!problem.empty()) return prefix + file.option + ": " + problem;
  }

  for (const common::ScriptCommand& command : script.commands) {
    if (!command.writes_file()) continue;
    const std::string& file = script.file_of(command);
    const std::string where = prefix + script.name + ":" + std::to_string(command.line) + ": ";
    if (const std::string problem = outputs.problem_with(file); !problem.empty()) {
      return where + problem;
    }
    if (const auto* other = common::clash_with(files, outputs.identify(file))) {
      const char* const word = command.kind == common::ScriptCommand::Kind::Shot ? "shot" : "dump";
      return where + word + " " + common::shown_text(file, file.size()) + " would write over the " +
             other->option + " file " + common::shown_text(other->path, other->path.size());
    }
  }
  return {};
}

}  // namespace hosts::headless
