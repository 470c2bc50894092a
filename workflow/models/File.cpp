/*
 * Makes a file's path when asked, stored or folder-based.
 */
#include "workflow/models/File.h"

#include "workflow/models/Directory.h"

namespace tarvolin::workflow {

std::string File::Path() const {
  if (!pathFromFolder_) return path_ ? *path_ : std::string();
  std::string path;
  if (auto folder = folder_.lock()) folder->AppendPathForChildren(path);
  // Under the root, "a.txt" stays "a.txt", not "/a.txt".
  if (!path.empty()) path += '/';
  path += name_;
  return path;
}

}  // namespace tarvolin::workflow
