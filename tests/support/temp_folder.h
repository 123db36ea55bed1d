#pragma once

#include <string>

namespace qrvtest {

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// The folder temporary files go to: $TMPDIR when set, else /tmp.
std::string TempRoot();

}  // namespace qrvtest
