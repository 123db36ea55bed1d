/*
 * Converts between Netpbm file bytes and a picture held as 8-bit samples. ParseNetpbm pulls the
 * header apart through one HeaderReader whose position only moves forward, so its calls must
 * follow the order of the header, and the place where it stops is where the samples begin.
 * ReadNetpbmFile loads a file for it and puts the path in front of parse errors. BuildPam goes the
 * other way and writes the P7 form.
 */
#include "tools/resource_writers/netpbm.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>

namespace qrvtools {

namespace {

// Walks a Netpbm header: whitespace-separated tokens and '#' comments to the end of the line.
class HeaderReader {
 public:
  // Keeps a reference only, so the bytes must outlive the reader.
  explicit HeaderReader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

  std::string Token() {
    SkipSpace();
    std::string token;
    // Stops at the whitespace without consuming it, which is what lets SkipOneSpace and SkipLine
    // look at the byte that ended the last token. A '#' in the middle of a token is kept as part
    // of it; comments count only where SkipSpace runs.
    while (pos_ < bytes_.size() && !std::isspace(bytes_[pos_])) {
      token.push_back(static_cast<char>(bytes_[pos_++]));
    }
    if (token.empty()) throw std::runtime_error("the header ends early");
    return token;
  }

  std::int32_t Number(const char* what) {
    const std::string token = Token();
    std::size_t used = 0;
    long value = -1;
    try {
      value = std::stol(token, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    // The whole token has to be used up: "12x" gives used = 2 against a size of 3 and fails. A
    // failed stol sets used to 0, which never equals the size because Token returns no empty
    // string. The upper limit also keeps the cast to 32 bits exact.
    if (used != token.size() || value < 0 || value > 1'000'000) {
      throw std::runtime_error(std::string("bad ") + what + " '" + token + "'");
    }
    return static_cast<std::int32_t>(value);
  }

  // P5 and P6: exactly one whitespace byte separates the header from the samples.
  void SkipOneSpace() {
    // Takes one byte and no more, since the first sample may itself have the value of a whitespace
    // character, such as 10 or 32.
    if (pos_ >= bytes_.size() || !std::isspace(bytes_[pos_])) {
      throw std::runtime_error("no whitespace after the header");
    }
    ++pos_;
  }

  // PAM: the rest of the ENDHDR line.
  void SkipLine() {
    while (pos_ < bytes_.size() && bytes_[pos_] != '\n') ++pos_;
    // Without a newline the position stays at the end of the bytes.
    if (pos_ < bytes_.size()) ++pos_;
  }

  std::size_t Position() const { return pos_; }

 private:
  void SkipSpace() {
    while (pos_ < bytes_.size()) {
      // A comment is skipped up to its newline, which the next round takes as whitespace, so
      // comments and blanks can alternate.
      if (bytes_[pos_] == '#') {
        while (pos_ < bytes_.size() && bytes_[pos_] != '\n') ++pos_;
      } else if (std::isspace(bytes_[pos_])) {
        ++pos_;
      } else {
        break;
      }
    }
  }

  const std::vector<std::uint8_t>& bytes_;
  std::size_t pos_ = 0;
};

// A header without TUPLTYPE arrives here as an empty string and is refused like an unknown type.
int DepthOfTupleType(const std::string& type) {
  if (type == "GRAYSCALE") return 1;
  if (type == "GRAYSCALE_ALPHA") return 2;
  if (type == "RGB") return 3;
  if (type == "RGB_ALPHA") return 4;
  throw std::runtime_error("unsupported TUPLTYPE " + type);
}

}  // namespace

NetpbmImage ParseNetpbm(const std::vector<std::uint8_t>& bytes) {
  HeaderReader header(bytes);
  const std::string magic = header.Token();
  NetpbmImage image;
  std::int32_t maxval = 0;
  if (magic == "P5" || magic == "P6") {
    image.depth = magic == "P5" ? 1 : 3;
    image.width = header.Number("width");
    image.height = header.Number("height");
    maxval = header.Number("maxval");
    header.SkipOneSpace();
  } else if (magic == "P7") {
    int depth = 0;
    std::string tupleType;
    // The fields may come in any order, and a repeated one replaces the earlier value; missing
    // ones keep their zero or empty start and fail in the checks below.
    for (;;) {
      const std::string key = header.Token();
      if (key == "ENDHDR") break;
      if (key == "WIDTH") {
        image.width = header.Number("WIDTH");
      } else if (key == "HEIGHT") {
        image.height = header.Number("HEIGHT");
      } else if (key == "DEPTH") {
        depth = header.Number("DEPTH");
      } else if (key == "MAXVAL") {
        maxval = header.Number("MAXVAL");
      } else if (key == "TUPLTYPE") {
        tupleType = header.Token();
      } else {
        throw std::runtime_error("unknown PAM header field " + key);
      }
    }
    header.SkipLine();
    image.depth = DepthOfTupleType(tupleType);
    if (depth != image.depth) throw std::runtime_error("DEPTH does not match TUPLTYPE");
  } else {
    throw std::runtime_error("not a binary PAM, PPM or PGM file");
  }
  if (maxval != 255) throw std::runtime_error("only MAXVAL 255 is supported");
  if (image.width <= 0 || image.height <= 0) throw std::runtime_error("empty picture");
  // The cast makes the whole product a size_t rather than a 32-bit int. A 2 x 3 RGB picture needs
  // 18 bytes.
  const std::size_t count = static_cast<std::size_t>(image.width) * image.height * image.depth;
  // The position never passes the end, so the subtraction cannot wrap. Bytes after the last sample
  // are ignored.
  if (bytes.size() - header.Position() < count) throw std::runtime_error("the samples end early");
  image.samples.assign(bytes.begin() + static_cast<std::ptrdiff_t>(header.Position()),
                       bytes.begin() + static_cast<std::ptrdiff_t>(header.Position() + count));
  return image;
}

NetpbmImage ReadNetpbmFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  // The stream-buffer iterators take the bytes unformatted, so whitespace values survive. The
  // extra parentheses stop the line from being read as a function declaration.
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  try {
    return ParseNetpbm(bytes);
  } catch (const std::runtime_error& error) {
    throw std::runtime_error(path + ": " + error.what());
  }
}

const char* PamTupleType(int depth) {
  switch (depth) {
    case 1:
      return "GRAYSCALE";
    case 2:
      return "GRAYSCALE_ALPHA";
    case 3:
      return "RGB";
    case 4:
      return "RGB_ALPHA";
    default:
      throw std::invalid_argument("a PAM depth is 1 to 4");
  }
}

// PamTupleType throws for a depth outside 1 to 4 before any bytes are made. The samples are copied
// as they stand, so the caller keeps their number equal to width x height x depth.
std::vector<std::uint8_t> BuildPam(const NetpbmImage& image) {
  const std::string header = "P7\nWIDTH " + std::to_string(image.width) + "\nHEIGHT " +
                             std::to_string(image.height) + "\nDEPTH " +
                             std::to_string(image.depth) + "\nMAXVAL 255\nTUPLTYPE " +
                             PamTupleType(image.depth) + "\nENDHDR\n";
  std::vector<std::uint8_t> bytes(header.begin(), header.end());
  bytes.insert(bytes.end(), image.samples.begin(), image.samples.end());
  return bytes;
}

}  // namespace qrvtools
