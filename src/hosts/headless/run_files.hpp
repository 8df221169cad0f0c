// The files of a headless run, checked before the game starts: a script's
// shots and dumps must stay inside the output folder (relative paths, no
// "..", no symbolic link on the way, only regular files replaced), and no
// two of the run's files may be one file (the script, its trace, the final
// dump, the recording, a shot or dump).
#pragma once

#include <string>

#include "hosts/common/output_file.hpp"
#include "hosts/common/script.hpp"
#include "hosts/headless/headless_options.hpp"
#include "program_identity.hpp"

namespace hosts::headless {

// The message that refuses the run ("zepra: run.txt:3: ..."), or "".
std::string check_run_files(const HeadlessOptions& options, const common::Script& script,
                            const common::OutputFolder& outputs);

}  // namespace hosts::headless
