#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/export.h"

namespace host {

// The settings store: each registry key is one text file holding its values with their types
// and bytes, shared by the game and the settings tool. A key path drops a leading "SOFTWARE\";
// the components but the last are folders in lower case, the last is the file name plus
// ".reg": "SOFTWARE\VANTOR\QRV_WIN" is vantor/QRV_WIN.reg under the root's folder.

enum class RegistryRoot { kCurrentUser, kLocalMachine };

// Query access never creates anything; full access creates a missing key.
enum class RegistryAccess { kQuery, kFull };

// Registry value types; others are kept as numbers.
inline constexpr std::uint32_t kRegNone = 0;
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;

struct RegistryValue {
  std::string name;
  std::uint32_t type = kRegNone;
  std::vector<std::uint8_t> bytes;

  bool operator==(const RegistryValue&) const = default;
};

// A key file larger than this is refused as unreadable, and left as it is.
inline constexpr std::size_t kMaxRegistryFileBytes = 1 << 20;

// One line of a key file: a value's line, or a line kept as it stands (a comment, a blank line,
// a line that does not parse), without its line feed.
struct RegistryFileLine {
  int value = -1;  // index into the values; -1: `text` is kept
  std::string text;

  bool operator==(const RegistryFileLine&) const = default;
};

// A key file's values in file order and its lines, each value on exactly one line. Lines that do
// not parse are kept and counted; a name that occurs twice keeps its first line and takes the
// last line's value, and its later lines go.
struct RegistryFileContents {
  std::vector<RegistryValue> values;
  std::vector<RegistryFileLine> lines;
  int malformedLines = 0;
};

QRV_HOST_API RegistryFileContents ParseRegistryFile(std::string_view bytes);

// Sets a value: a name already there (compared ASCII-case-insensitively) keeps its line and
// spelling, a new one gets a line at the end.
QRV_HOST_API void SetRegistryFileValue(RegistryFileContents& contents, const RegistryValue& value);

// The file text: a comment line naming the key, then the contents' lines in order, a kept line
// as it stands and a value's line as the value is now. A first line that is already that
// comment is not written twice.
QRV_HOST_API std::string FormatRegistryFile(std::string_view keyName,
                                            const RegistryFileContents& contents);
// The file text of values alone.
QRV_HOST_API std::string FormatRegistryFile(std::string_view keyName,
                                            std::span<const RegistryValue> values);

// The key's file, or nothing when the path is refused or the root has no folder.
QRV_HOST_API std::optional<std::string> RegistryKeyFile(RegistryRoot root, std::string_view path);

// Sets the folder of a root (nothing: the current user's default, none for the local
// machine). The current user's default is $XDG_CONFIG_HOME when it is absolute, else
// $HOME/.config.
QRV_HOST_API void SetRegistryFolder(RegistryRoot root, std::optional<std::string> folder);

// Test hook, called with the temporary file after it was written and before it replaces the
// key file; false makes the commit fail there. Returns the previous hook.
using RegistryCommitHook = bool (*)(const std::string& temporaryFile);
QRV_HOST_API RegistryCommitHook SetRegistryCommitHook(RegistryCommitHook hook);

// One open key. Set changes only this handle; Close commits what was set, merged under a
// file lock with what other programs wrote meanwhile, by one atomic replacement of the file.
class QRV_HOST_API RegistryKey {
 public:
  RegistryKey() = default;
  // Closes an open key; a failed commit is reported on stderr only.
  ~RegistryKey();
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  // Closes any open key first. With query access the key file must exist; with full access
  // missing folders are made and a missing key is written at once, empty. The key file must be
  // a regular file of at most kMaxRegistryFileBytes; it is opened without waiting, so a pipe or
  // device in its place fails the open rather than blocking it. Lines that do not parse are
  // noted on stderr once per file and process.
  bool Open(RegistryRoot root, std::string_view path, RegistryAccess access);
  bool IsOpen() const { return open_; }
  // Why the last Open or Close failed, naming the file or folder; empty after a success.
  const std::string& Error() const { return error_; }

  // Value names compare ASCII-case-insensitively.
  std::optional<RegistryValue> Query(std::string_view name) const;
  // False when the key is not open with full access or the name holds a control byte.
  bool Set(std::string_view name, std::uint32_t type, std::span<const std::uint8_t> bytes);

  // Commits when anything was set. True when nothing needed writing or the commit succeeded;
  // the handle is closed afterwards either way.
  bool Close();

 private:
  bool open_ = false;
  RegistryAccess access_ = RegistryAccess::kQuery;
  std::string file_;
  std::string keyName_;
  std::vector<RegistryValue> values_;   // as read at Open
  std::vector<RegistryValue> changes_;  // set through this handle
  std::string error_;
};

// Removes the key's file (a symbolic link's target, the link stays) under the same folder lock a
// commit takes. True when it is gone afterwards.
QRV_HOST_API bool DeleteKey(RegistryRoot root, std::string_view path);

}  // namespace host
