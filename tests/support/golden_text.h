#pragma once

#include <filesystem>
#include <string>

// Golden text files: a run's text compared with the file kept under tests/golden/, line by
// line, so that a mismatch names the first line that differs. QRV_UPDATE_GOLDEN=1 writes the
// file instead.
namespace qrvtest {

// Whether the goldens are being rewritten (QRV_UPDATE_GOLDEN=1).
bool UpdatingGoldens();

// Compares `text` (the run `name`) with `golden`, or writes it when updating; a missing file or
// a differing line is a fatal failure of the calling test.
void CheckGoldenText(const std::string& name, const std::string& text,
                     const std::filesystem::path& golden);

}  // namespace qrvtest
