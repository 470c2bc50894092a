// An item of the archive tree or of the packing list: a file or a folder with a name, a path and a kind.
// For archive items the path is the entry's path inside the archive, which the engine uses to extract it.
// The path is given as a value: an archive item may keep none of its own and make it from its folders.
#pragma once

#include <string>

#include "workflow/models/StorageType.h"

namespace tarvolin::workflow {

class IFile {
 public:
  virtual ~IFile() = default;
  virtual const std::string& Name() const = 0;
  virtual void SetName(std::string name) = 0;
  virtual std::string Path() const = 0;
  virtual void SetPath(std::string path) = 0;
  virtual StorageType Type() const = 0;
  virtual void SetType(StorageType type) = 0;
};

}  // namespace tarvolin::workflow
