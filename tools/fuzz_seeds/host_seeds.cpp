// Seeds of the host fuzz targets.
#include <string>
#include <string_view>

#include "host/text.h"
#include "tools/fuzz_seeds/seed_writers.h"

namespace {

using host::TextEncoding;

// The first byte of a host_text input chooses the encoding (see fuzz/host_text_fuzz.cpp).
std::string TextInput(TextEncoding encoding, std::string_view bytes) {
  // GBK gives 0 and Shift-JIS gives 1, while kUtf8 falls through to 2, as would an encoding added
  // later without a branch of its own.
  const char selector = encoding == TextEncoding::kGbk        ? '\0'
                        : encoding == TextEncoding::kShiftJis ? '\1'
                                                              : '\2';
  // The selector joins as a single char, so the GBK selector '\0' stays as a real first byte: the
  // text "A" becomes the two bytes 00 41.
  return selector + std::string(bytes);
}

void WriteHostTextSeeds(const std::filesystem::path& folder) {
  // Message texts as the game stores them, in GBK.
  const std::string_view messages[] = {
      "MMX无法使用。",
      "不能从CD-ROM直接运行。\n必须要安装到硬盘上。",
      "硬件加速无效。",
      "注册表读取失败。",
      "窗口模式只能在１６位色模式下运行。\n以全屏幕模式启动吗？",
      "TessarineIV for Windows",
  };
  int index = 0;
  for (const std::string_view text : messages) {
    qrvtools::WriteSeed(folder, "gbk-message-" + std::to_string(index++),
                        TextInput(TextEncoding::kGbk, host::FromUtf8(text, TextEncoding::kGbk)));
  }
  qrvtools::WriteSeed(folder, "shift-jis-text",
                      TextInput(TextEncoding::kShiftJis,
                                host::FromUtf8("ｳｨﾝﾄﾞｳ～\\日本語", TextEncoding::kShiftJis)));

  struct Broken {
    const char* name;
    TextEncoding encoding;
    std::string_view bytes;
  };
  // These bytes skip FromUtf8, since no valid text would convert to them. Each view is built from
  // a plain literal and so ends at the first NUL, which means an entry with a zero byte would need
  // an explicit length. In the UTF-8 entry the '|' characters end the hex escapes and keep the
  // broken runs apart.
  const Broken broken[] = {
      {"gbk-truncated", TextEncoding::kGbk, "\x41\xCE"},
      {"gbk-invalid-lead", TextEncoding::kGbk, "\x41\xFF\x42"},
      {"gbk-unmapped-pair", TextEncoding::kGbk, "\xA1\x40\xA2\xA0"},
      {"shift-jis-truncated", TextEncoding::kShiftJis, "\x41\x81"},
      {"shift-jis-invalid", TextEncoding::kShiftJis, "\x80\x81\x20\xFD"},
      {"utf8-invalid", TextEncoding::kUtf8, "\x80|\xE6\x97|\xED\xA0\x80|\xC0\xAF|\xF4\x90\x80\x80"},
  };
  for (const Broken& b : broken) {
    qrvtools::WriteSeed(folder, b.name, TextInput(b.encoding, b.bytes));
  }
}

void WriteHostPathSeeds(const std::filesystem::path& folder) {
  const std::string_view paths[] = {
      "Lib\\COMMON.dat", "..\\x", "a\\.\\b", "\\\\server\\x", "Wave\\QRS01.WAV",
  };
  int index = 0;
  // The number in a name is the position in the list, so "..\\x" becomes path-1, and an entry
  // inserted before it would rename the later seeds.
  for (const std::string_view path : paths) {
    qrvtools::WriteSeed(folder, "path-" + std::to_string(index++), path);
  }
}

}  // namespace

QRV_SEED_WRITER("host_text", WriteHostTextSeeds);
QRV_SEED_WRITER("host_path", WriteHostPathSeeds);

namespace {

// Recorded-input files: every kind of line, a comment, and broken ones.
void WriteHostReplaySeeds(const std::filesystem::path& folder) {
  qrvtools::WriteSeed(folder, "events",
                      "# title\n60 key 0xD0 down\n62 key 0xD0 up\n70 pointer 300 290\n"
                      "71 button 0 down\n72 button 0 up\n300 close\n");
  // The leading number falls from 10 to 5 between the two lines, while each line is well formed by
  // itself.
  qrvtools::WriteSeed(folder, "out-of-order", "10 key 28 down\n5 key 28 up\n");
  // 0x100 is one more than a byte can hold.
  qrvtools::WriteSeed(folder, "bad-code", "1 key 0x100 down\n");
  qrvtools::WriteSeed(folder, "empty", "");
}

}  // namespace

QRV_SEED_WRITER("host_replay", WriteHostReplaySeeds);
