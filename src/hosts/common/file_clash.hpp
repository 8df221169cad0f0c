// Two options that name one file (`--trace X --final-dump X`, a script and
// its own trace) would have one output overwrite the other, or an output
// overwrite the input, and the run would end as if all were well. They are
// found before the run, comparing files by device and inode where they
// exist, so two spellings of one path, or two hard links, are caught too.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "hosts/common/output_file.hpp"

namespace hosts::common {

// A file named on the command line, by the option that names it.
struct NamedFile {
  std::string option;  // "--trace"
  std::string path;
};

// A file a check compares, known by its identity.
struct IdentifiedFile {
  std::string option;
  std::string path;
  std::optional<FileIdentity> identity;
};

std::vector<IdentifiedFile> identify_all(const std::vector<NamedFile>& files);

// The message for the first two of `files` that are one file, e.g.
// "--trace t.jsonl and --final-dump ./t.jsonl name the same file", or "".
std::string first_clash(const std::vector<IdentifiedFile>& files);

// The first of `files` that `identity` also names, or nullptr.
const IdentifiedFile* clash_with(const std::vector<IdentifiedFile>& files,
                                 const std::optional<FileIdentity>& identity);

}  // namespace hosts::common
