// Same-file checks between the files of one run.
#include "hosts/common/file_clash.hpp"

#include "hosts/common/message_text.hpp"

namespace hosts::common {

// Keeps the order of `files`, which decides the pair first_clash names.
std::vector<IdentifiedFile> identify_all(const std::vector<NamedFile>& files) {
  std::vector<IdentifiedFile> identified;
  for (const NamedFile& file : files) {
    identified.push_back({file.option, file.path, identify_path(file.path)});
  }
  return identified;
}

std::string first_clash(const std::vector<IdentifiedFile>& files) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    for (std::size_t j = i + 1; j < files.size(); ++j) {
      // Two empty optionals compare equal, so without the first test any two files that have no
      // identity would be called the same.
      if (files[i].identity && files[i].identity == files[j].identity) {
        return files[i].option + " " + shown_text(files[i].path, files[i].path.size()) + " and " +
               files[j].option + " " + shown_text(files[j].path, files[j].path.size()) +
               " name the same file";
      }
    }
  }
  return {};
}

// The pointer leads into `files`, so it lasts only while that vector is neither changed nor
// destroyed. An empty identity matches nothing, not even another empty one.
const IdentifiedFile* clash_with(const std::vector<IdentifiedFile>& files,
                                 const std::optional<FileIdentity>& identity) {
  if (!identity) return nullptr;
  for (const IdentifiedFile& file : files) {
    if (file.identity == identity) return &file;
  }
  return nullptr;
}

}  // namespace hosts::common
