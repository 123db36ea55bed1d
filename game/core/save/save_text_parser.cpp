/*
 * Turns the text form of a save into writes on a GameState. Scanner cuts the bytes into tokens,
 * Parser follows blocks and entries, and a table of rules tells it for a block and keyword which
 * field to fill and in what syntax. Party, Member, SEVC and Actor blocks fill array elements in
 * order of appearance, so the parser keeps running counts that the rules read through Target.
 * Values go straight into the record, and the first failure unwinds through false returns with one
 * reason kept. The public functions wrap one Parser run and hand that reason on.
 */
#include "game/core/save/save_text_parser.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/core/data/data_tables.h"

namespace {

SaveLogHook logHook = nullptr;

// ---- Fields -------------------------------------------------------------------------------

// `count` elements of `size` bytes each; a value is stored as its low bytes.
struct FieldRef {
  void* data;
  int size;
  int count;
};

template <typename T>
FieldRef Ref(T& value) {
  return {&value, static_cast<int>(sizeof(T)), 1};
}

// Chosen over the single-value overload when the field is an array. N becomes the bound that
// ParseList checks, so a list limit follows the field's declaration by itself. One row of a
// two-dimensional array works the same way.
template <typename T, std::size_t N>
FieldRef Ref(T (&values)[N]) {
  return {values, static_cast<int>(sizeof(T)), static_cast<int>(N)};
}

// Copies bytes, so one function serves signed and unsigned fields: -1 arrives as 0xFFFFFFFF and
// leaves 0xFFFF in a 2-byte field. The index is not checked here; callers compare it with count
// first.
void Store(const FieldRef& field, int index, std::uint32_t value) {
  auto* at = static_cast<std::uint8_t*>(field.data) + index * field.size;
  switch (field.size) {
    case 1: {
      const auto low = static_cast<std::uint8_t>(value);
      std::memcpy(at, &low, 1);
      break;
    }
    case 2: {
      const auto low = static_cast<std::uint16_t>(value);
      std::memcpy(at, &low, 2);
      break;
    }
    // Any size but 1 and 2 gets four bytes, so a field stored through here must have one of the
    // widths 1, 2 or 4.
    default:
      std::memcpy(at, &value, 4);
      break;
  }
}

// ---- Entries ------------------------------------------------------------------------------

enum class Block : std::uint8_t { kGlobal, kParty, kMember, kSevc, kActor, kMenu, kThread, kNone };
// The number of kinds that own a row in the rule table. kNone is not among them, so it has to stay
// last in Block and must not be used to look up a rule.
constexpr int kBlockKinds = 7;

// The syntax of an entry and the way its value is stored; ParseEntry picks the reading function by
// it.
enum class Form : std::uint8_t {
  kScalar,
  kFlag,          // stored as 1 when not 0
  kString,        // MapName
  kList,          // numbers from element 0
  kThread,        // a thread block
  kScriptThread,  // the next of the actor's four Script threads
  kHiddenRow,     // the next of the actor's four HiddenWork rows
  kStack,         // ScriptStack pairs
  kItems,         // ItemList pairs
  kCommand,       // the Command byte of the slot's character
};

// What the entries of the open block store into.
struct Target {
  GameState& state;
  int party = 0;
  int member = 0;
  int sevc = 0;
  int actor = 0;
  int scripts = 0;     // Script threads of the open Actor block
  int hiddenRows = 0;  // HiddenWork rows of the open Actor block
  // Null until ParseThread sets it. The accessors of the thread rules dereference it, so they may
  // run only inside a thread block.
  ScriptThread* thread = nullptr;

  CharacterStatus& Status() { return state.Party.CharacterStatus[party]; }
  ::Actor& CurrentActor() { return state.Actor[actor]; }
};

using Accessor = FieldRef (*)(Target&);

// One entry that a block accepts. The accessor is evaluated when the entry is read, with the
// indexes Target holds at that moment. It is null for kStack, kItems and kCommand, whose branches
// in ParseEntry do not call it.
struct Rule {
  Block block;
  std::string_view keyword;
  Form form;
  Accessor field;
};

// The keyword is the field's own name turned into text, so renaming a GameState field also changes
// the word that save texts must use. The lambdas capture nothing, which lets them convert to the
// plain function pointer in Rule.
#define QRV_GLOBAL(name, form)                                                     \
  {                                                                                \
    Block::kGlobal, #name, Form::form, [](Target& t) { return Ref(t.state.name); } \
  }
#define QRV_PARTY(name, form)                                                        \
  {                                                                                  \
    Block::kParty, #name, Form::form, [](Target& t) { return Ref(t.Status().name); } \
  }
#define QRV_SEVC(name)                                                                           \
  {                                                                                              \
    Block::kSevc, #name, Form::kScalar, [](Target& t) { return Ref(t.state.SEVC[t.sevc].name); } \
  }
#define QRV_ACTOR(name, form)                                                              \
  {                                                                                        \
    Block::kActor, #name, Form::form, [](Target& t) { return Ref(t.CurrentActor().name); } \
  }
// Menu fields are direct members of GameState, like the Global ones; only the block that accepts
// them differs.
#define QRV_MENU(name, form)                                                     \
  {                                                                              \
    Block::kMenu, #name, Form::form, [](Target& t) { return Ref(t.state.name); } \
  }
#define QRV_THREAD(name)                                                                \
  {                                                                                     \
    Block::kThread, #name, Form::kScalar, [](Target& t) { return Ref(t.thread->name); } \
  }

// The order of the rules is free, since Keywords indexes them by block and keyword. A word may
// serve several blocks, as Level does in Party and Member, but within one block a second rule for
// it would replace the first. LooseBGMNo is a second spelling that fills the same field as
// LoseBGMNo.
const Rule kRules[] = {
    QRV_GLOBAL(GlobalFlag, kList),
    QRV_GLOBAL(LocalFlag, kList),
    QRV_GLOBAL(Work, kList),
    QRV_GLOBAL(HiddenWork, kList),
    QRV_GLOBAL(EventWork, kList),
    QRV_GLOBAL(SE, kList),
    QRV_GLOBAL(SEVolume, kList),
    QRV_GLOBAL(EventChr, kList),
    QRV_GLOBAL(EventPtn, kList),
    QRV_GLOBAL(EventScript, kThread),
    {Block::kGlobal, "ScriptStack", Form::kStack, nullptr},
    {Block::kGlobal, "ItemList", Form::kItems, nullptr},
    QRV_GLOBAL(SystemFlag, kScalar),
    QRV_GLOBAL(MenuSelect, kScalar),
    QRV_GLOBAL(WorldMapX, kScalar),
    QRV_GLOBAL(WorldMapY, kScalar),
    QRV_GLOBAL(CursorDispLevel, kScalar),
    QRV_GLOBAL(ScenarioFileNo, kScalar),
    QRV_GLOBAL(EntryNo, kScalar),
    QRV_GLOBAL(BGMNo, kScalar),
    QRV_GLOBAL(BattleBGMNo, kScalar),
    QRV_GLOBAL(WinBGMNo, kScalar),
    QRV_GLOBAL(LoseBGMNo, kScalar),
    {Block::kGlobal, "LooseBGMNo", Form::kScalar, [](Target& t) { return Ref(t.state.LoseBGMNo); }},
    QRV_GLOBAL(TownNo, kScalar),
    QRV_GLOBAL(PartNo, kScalar),
    QRV_GLOBAL(FreeStack, kScalar),
    QRV_GLOBAL(ScrollTarget, kScalar),
    QRV_GLOBAL(Time, kScalar),
    QRV_GLOBAL(Dalm, kScalar),
    QRV_GLOBAL(Turel, kScalar),
    QRV_GLOBAL(GetGold, kScalar),
    QRV_GLOBAL(AbortScript, kScalar),
    QRV_GLOBAL(MapName, kString),

    QRV_PARTY(Level, kScalar),
    QRV_PARTY(MaxHP, kScalar),
    QRV_PARTY(MaxMP, kScalar),
    QRV_PARTY(HP, kScalar),
    QRV_PARTY(MP, kScalar),
    QRV_PARTY(EXP, kScalar),
    QRV_PARTY(EquipType, kList),
    QRV_PARTY(Equipment, kList),
    QRV_PARTY(Special, kScalar),
    QRV_PARTY(MagicUseFlag, kScalar),
    QRV_PARTY(PartyFlag, kScalar),

    {Block::kMember, "Who", Form::kScalar,
     [](Target& t) { return Ref(t.state.Party.Who[t.member]); }},
    {Block::kMember, "Position", Form::kScalar,
     [](Target& t) { return Ref(t.state.Party.Position[t.member]); }},
    {Block::kMember, "Command", Form::kCommand, nullptr},
    {Block::kMember, "Level", Form::kScalar,
     [](Target& t) { return Ref(t.state.Party.MemberLevel[t.member]); }},
    {Block::kMember, "Equipment", Form::kList,
     [](Target& t) { return Ref(t.state.Party.MemberEquipment[t.member]); }},

    QRV_SEVC(Channel),
    QRV_SEVC(X0),
    QRV_SEVC(Y0),
    QRV_SEVC(X1),
    QRV_SEVC(Y1),
    QRV_SEVC(KeepRange),
    QRV_SEVC(ZeroRange),
    QRV_SEVC(MaxVolume),

    QRV_ACTOR(X, kScalar),
    QRV_ACTOR(Y, kScalar),
    QRV_ACTOR(Z, kScalar),
    QRV_ACTOR(Ground, kScalar),
    QRV_ACTOR(Status, kScalar),
    QRV_ACTOR(ShadowBaseX, kScalar),
    QRV_ACTOR(ShadowBaseY, kScalar),
    QRV_ACTOR(ShadowBaseZ, kScalar),
    QRV_ACTOR(ShadowZ, kList),
    QRV_ACTOR(OldX, kScalar),
    QRV_ACTOR(OldY, kScalar),
    QRV_ACTOR(OldZ, kScalar),
    QRV_ACTOR(OldGround, kScalar),
    QRV_ACTOR(DispPosX, kScalar),
    QRV_ACTOR(DispPosY, kScalar),
    QRV_ACTOR(DispPosZ, kScalar),
    QRV_ACTOR(Matrix, kList),
    QRV_ACTOR(Origin, kList),
    QRV_ACTOR(Vector, kList),
    QRV_ACTOR(Rotate, kScalar),
    QRV_ACTOR(SearchX, kScalar),
    QRV_ACTOR(SearchY, kScalar),
    QRV_ACTOR(SearchZ, kScalar),
    QRV_ACTOR(Vec, kScalar),
    QRV_ACTOR(VecZ, kScalar),
    QRV_ACTOR(PtnNo, kScalar),
    QRV_ACTOR(DispPtnNo, kScalar),
    QRV_ACTOR(ChipLine, kScalar),
    QRV_ACTOR(AutoMoveFlag, kScalar),
    QRV_ACTOR(Blend, kScalar),
    QRV_ACTOR(Color, kScalar),
    QRV_ACTOR(ShadowPtn, kScalar),
    QRV_ACTOR(TexturePtnNo, kScalar),
    QRV_ACTOR(TextureChipLine, kScalar),
    QRV_ACTOR(TextureBlend, kScalar),
    QRV_ACTOR(Priority, kScalar),
    QRV_ACTOR(SortKey, kScalar),
    QRV_ACTOR(BaseTime, kScalar),
    QRV_ACTOR(Interval, kScalar),
    QRV_ACTOR(AnimWait, kScalar),
    QRV_ACTOR(Emotion, kScalar),
    QRV_ACTOR(EmotionBlend, kScalar),
    QRV_ACTOR(EmotionX, kScalar),
    QRV_ACTOR(EmotionY, kScalar),
    QRV_ACTOR(SyncActor, kScalar),
    QRV_ACTOR(SpotRadius, kScalar),
    QRV_ACTOR(SpotIntensity, kScalar),
    QRV_ACTOR(Work, kList),
    {Block::kActor, "HiddenWork", Form::kHiddenRow,
     [](Target& t) { return Ref(t.CurrentActor().HiddenWork[t.hiddenRows]); }},
    {Block::kActor, "Script", Form::kScriptThread,
     [](Target& t) { return Ref(t.CurrentActor().Script[t.scripts]); }},
    QRV_ACTOR(MoveScript, kThread),
    QRV_ACTOR(EventScript, kThread),

    QRV_MENU(RootSelect, kScalar),
    QRV_MENU(MagicMember, kScalar),
    QRV_MENU(ItemTop, kScalar),
    QRV_MENU(ItemFocus, kScalar),
    QRV_MENU(EquipMember, kScalar),
    QRV_MENU(EquipPart, kScalar),
    QRV_MENU(BattleSelect, kScalar),
    QRV_MENU(BattleMember, kScalar),
    QRV_MENU(MagicPage, kList),
    QRV_MENU(MagicTop, kList),
    QRV_MENU(MagicFocus, kList),
    QRV_MENU(EquipTop, kList),
    QRV_MENU(EquipFocus, kList),
    QRV_MENU(BattleTop, kList),
    QRV_MENU(CollapseDrug, kFlag),
    QRV_MENU(CollapseBook, kFlag),
    QRV_MENU(CollapseItem, kFlag),
    QRV_MENU(CollapseWeapon, kFlag),
    QRV_MENU(CollapseProtector, kFlag),
    QRV_MENU(CollapseAccessory, kFlag),

    QRV_THREAD(Status),
    QRV_THREAD(Base),
    QRV_THREAD(Offset),
    QRV_THREAD(StackPointer),
    QRV_THREAD(Actor),
};

#undef QRV_GLOBAL
#undef QRV_PARTY
#undef QRV_SEVC
#undef QRV_ACTOR
#undef QRV_MENU
#undef QRV_THREAD

struct BlockName {
  std::string_view keyword;
  Block block;
};

// The words allowed at the top level of a text. kThread is absent because a thread block opens
// only as an entry of a Global or Actor block.
constexpr BlockName kBlockNames[] = {{"Global", Block::kGlobal}, {"Party", Block::kParty},
                                     {"Member", Block::kMember}, {"SEVC", Block::kSevc},
                                     {"Actor", Block::kActor},   {"Menu", Block::kMenu}};

// Every keyword in byte order; a keyword is its index here. Built once.
class Keywords {
 public:
  // The names must be sorted and free of duplicates before Find is used, because it searches by
  // halves and its result is the index into both tables. The views point at string literals, so
  // they stay valid for the whole run.
  Keywords() {
    for (const Rule& rule : kRules) names_.push_back(rule.keyword);
    for (const BlockName& name : kBlockNames) names_.push_back(name.keyword);
    std::sort(names_.begin(), names_.end());
    // Words such as Level, Work and Actor come in more than once; each must end up with a single
    // index.
    names_.erase(std::unique(names_.begin(), names_.end()), names_.end());
    // One row per block kind, one column per keyword. A null cell means that the block does not
    // accept the word.
    rules_.assign(kBlockKinds * names_.size(), nullptr);
    blocks_.assign(names_.size(), Block::kNone);
    for (const Rule& rule : kRules) {
      rules_[static_cast<int>(rule.block) * names_.size() + Find(rule.keyword)] = &rule;
    }
    for (const BlockName& name : kBlockNames) blocks_[Find(name.keyword)] = name.block;
  }

  static const Keywords& Get() {
    static const Keywords keywords;
    return keywords;
  }

  // The keyword spelt `text`, -1 when there is none.
  int Find(std::string_view text) const {
    const auto it = std::lower_bound(names_.begin(), names_.end(), text);
    return it != names_.end() && *it == text ? static_cast<int>(it - names_.begin()) : -1;
  }

  // A prefix sorts directly before the words that extend it, so looking at the first name not
  // below `text` is enough: "Emo" lands on Emotion.
  bool StartsKeyword(std::string_view text) const {
    const auto it = std::lower_bound(names_.begin(), names_.end(), text);
    return it != names_.end() && it->starts_with(text);
  }

  // Needs a block other than kNone and an index that Find really found; -1 would address a cell of
  // another row or lie before the table.
  const Rule* RuleFor(Block block, int keyword) const {
    return rules_[static_cast<int>(block) * names_.size() + keyword];
  }

  // kNone for a word that opens no block, such as Level.
  Block BlockOf(int keyword) const { return blocks_[keyword]; }
  std::string_view Name(int keyword) const { return names_[keyword]; }

 private:
  std::vector<std::string_view> names_;
  std::vector<const Rule*> rules_;
  std::vector<Block> blocks_;
};

// ---- Scanner ------------------------------------------------------------------------------

enum class Kind : std::uint8_t {
  kEnd,
  kError,
  kNumber,
  kString,
  kKeyword,
  kEquals,
  kSemicolon,
  kComma,
  kOpen,
  kClose
};

// `number` counts only for kNumber and `keyword` only for kKeyword. The characters of a string
// stay in the scanner, to be fetched with Text.
struct Token {
  Kind kind = Kind::kEnd;
  std::uint32_t number = 0;
  int keyword = -1;
};

constexpr std::size_t kMaxString = 255;
// ParseMapName adds a zero byte, so the field needs room for one byte more than this.
constexpr std::size_t kMaxMapName = 15;
// Member slots whose Who is at least this value have no character to take a Command; ParseCommand
// reads the value and drops it.
constexpr std::uint32_t kNoCommand = 0x80;

bool IsLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// Returns -1 for everything else, the end of the input included, which is what ends the digit loop
// in Hex.
int HexValue(int c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Splits the input into tokens with a few characters of pushback. It keeps a reference to the
// source, which must outlive it.
class Scanner {
 public:
  explicit Scanner(ByteSource& in) : in_(in), keywords_(Keywords::Get()) {}

  Token Next() {
    int c = Get();
    while (c == ' ' || c == '\t' || c == '\r' || c == '\n') c = Get();
    switch (c) {
      case -1:
        return {Kind::kEnd};
      case '=':
        return {Kind::kEquals};
      case ';':
        return {Kind::kSemicolon};
      case ',':
        return {Kind::kComma};
      case '{':
        return {Kind::kOpen};
      case '}':
        return {Kind::kClose};
      case '"':
        return String();
      default:
        break;
    }
    // Only a lower-case x makes a hexadecimal number. Otherwise the second character goes back and
    // the zero is an ordinary leading digit: 07 is 7, not octal.
    if (c == '0') {
      const int x = Get();
      if (x == 'x') return Hex();
      Unget(x);
    }
    // A sign leads to decimal digits only: -0x10 gives the number 0, and the x left over then
    // fails as a word.
    if (IsDigit(c) || c == '+' || c == '-') return Decimal(c);
    if (IsLetter(c)) return Keyword(c);
    char what[48];
    std::snprintf(what, sizeof what, "a byte 0x%02X that starts no token", c);
    return Error(what);
  }

  // Valid until the next string token, which reuses the buffer.
  const std::string& Text() const { return text_; }
  // Why the last error token was one.
  const std::string& Problem() const { return problem_; }
  // The line of the text reached so far, from 1.
  int Line() const { return line_; }

 private:
  int Get() {
    if (pushed_ > 0) return pushback_[--pushed_];
    const int c = in_.Get();
    if (c == '\n') ++line_;
    return c;
  }
  Token Error(std::string what) {
    problem_ = std::move(what);
    return {Kind::kError};
  }
  // Last in, first out: several characters must be put back from the last to the first. The end of
  // input is not stored, so the next Get asks the source again and relies on it to report the end
  // once more.
  void Unget(int c) {
    if (c >= 0) pushback_[pushed_++] = c;
  }

  Token Hex() {
    std::uint64_t value = 0;
    int digits = 0;
    int c;
    for (c = Get(); HexValue(c) >= 0; c = Get()) {
      // Capping at every step keeps the 64-bit value from overflowing however many digits follow.
      // 0x123456789 passes the cap at its ninth digit, stays at 0x100000000 and is returned as
      // 0xFFFFFFFF.
      value = std::min<std::uint64_t>(value * 16 + HexValue(c), 0x100000000u);
      ++digits;
    }
    Unget(c);
    if (digits == 0) return Error("0x without digits");
    return {Kind::kNumber, static_cast<std::uint32_t>(std::min<std::uint64_t>(value, 0xFFFFFFFFu))};
  }

  // Takes the first character, a digit or a sign, already read. A sign must touch its digits, so
  // "- 5" is an error.
  Token Decimal(int c) {
    const bool negative = c == '-';
    if (c == '+' || c == '-') c = Get();
    if (!IsDigit(c)) {
      Unget(c);
      return Error("a sign without digits");
    }
    // Kept just past the i32 range, so that it saturates either way.
    constexpr std::int64_t kLimit = std::int64_t{1} << 32;
    std::int64_t magnitude = 0;
    for (; IsDigit(c); c = Get()) magnitude = std::min(magnitude * 10 + (c - '0'), kLimit);
    Unget(c);
    // The result travels as the bits of an i32: -5 becomes 0xFFFFFFFB. Large unsigned values need
    // the hexadecimal form, since 4294967295 is cut to 2147483647 here while 0xFFFFFFFF keeps all
    // its bits.
    const std::int64_t value = std::clamp<std::int64_t>(negative ? -magnitude : magnitude,
                                                        std::numeric_limits<std::int32_t>::min(),
                                                        std::numeric_limits<std::int32_t>::max());
    return {Kind::kNumber, static_cast<std::uint32_t>(static_cast<std::int32_t>(value))};
  }

  // Takes every byte up to the next quote as it is: a backslash escapes nothing, and a line break
  // may be part of the string.
  Token String() {
    text_.clear();
    for (int c = Get(); c != '"'; c = Get()) {
      if (c < 0) return Error("a string without its closing quote");
      // Tested before the byte is added, so exactly 255 bytes pass and the 256th fails. The
      // message spells the limit out and has to change with kMaxString.
      if (text_.size() == kMaxString) return Error("a string longer than 255 bytes");
      text_.push_back(static_cast<char>(c));
    }
    return {Kind::kString};
  }

  // The longest keyword that the input starts with; a keyword followed by more letters is the
  // keyword and a stray character.
  Token Keyword(int c) {
    char spelling[kMaxKeywordRead];
    std::size_t length = 0;
    spelling[length++] = static_cast<char>(c);
    for (;;) {
      const int next = Get();
      // At the end of the input `next` is -1, which Unget ignores; with a full buffer it is a real
      // character that must not be lost.
      if (next < 0 || length == sizeof spelling) {
        Unget(next);
        break;
      }
      spelling[length] = static_cast<char>(next);
      if (!keywords_.StartsKeyword(std::string_view(spelling, length + 1))) {
        Unget(next);
        break;
      }
      ++length;
    }
    for (std::size_t k = length; k > 0; --k) {
      const int keyword = keywords_.Find(std::string_view(spelling, k));
      if (keyword < 0) continue;
      // Goes backwards so that the letters come out again in their original order, ahead of the
      // character that stopped the read. The cast keeps the value non-negative, since Unget drops
      // negative ones.
      for (std::size_t i = length; i > k; --i) Unget(static_cast<std::uint8_t>(spelling[i - 1]));
      return {Kind::kKeyword, 0, keyword};
    }
    return Error("a word that is no keyword");
  }

  // Longer than every keyword, so the read stops at a character no keyword continues with.
  static constexpr std::size_t kMaxKeywordRead = 24;

  ByteSource& in_;
  const Keywords& keywords_;
  // The most one read returns is the character after the spelling plus the letters behind the
  // keyword found, which this size covers.
  std::array<int, kMaxKeywordRead + 2> pushback_{};
  int pushed_ = 0;
  std::string text_;
  std::string problem_;
  int line_ = 1;
};

// ---- Parser -------------------------------------------------------------------------------

// Recursive descent over file -> block -> entry -> list -> pair: the depth is fixed, so no
// text can exhaust a stack.
class Parser {
 public:
  Parser(ByteSource& in, GameState& state)
      : scanner_(in), keywords_(Keywords::Get()), target_{state} {}

  // Reads blocks until the text ends; an empty text is a success and changes nothing. Failure does
  // not undo earlier writes.
  bool Run() {
    for (;;) {
      const Token token = scanner_.Next();
      if (token.kind == Kind::kEnd) return true;
      if (token.kind != Kind::kKeyword) return Unexpected(token, "a block name");
      const Block block = keywords_.BlockOf(token.keyword);
      if (block == Block::kNone) return Unexpected(token, "a block name");
      if (!ParseBlock(block)) return false;
    }
  }

  // Meaningful only after Run has returned false. The line is where the scanner stands, which can
  // be past the token at fault.
  SaveTextError Error() const { return {scanner_.Line(), what_}; }

 private:
  // Keeps the first reason: the innermost step that failed says best what was wrong.
  bool Fail(std::string what) {
    if (what_.empty()) what_ = std::move(what);
    return false;
  }

  std::string Describe(const Token& token) const {
    switch (token.kind) {
      case Kind::kEnd:
        return "the end of the text";
      case Kind::kError:
        return "?";  // Unexpected says what the scanner found
      case Kind::kNumber:
        return "a number";
      case Kind::kString:
        return "a string";
      case Kind::kKeyword:
        return std::string(keywords_.Name(token.keyword));
      case Kind::kEquals:
        return "'='";
      case Kind::kSemicolon:
        return "';'";
      case Kind::kComma:
        return "','";
      case Kind::kOpen:
        return "'{'";
      case Kind::kClose:
        return "'}'";
    }
    return "?";
  }

  // For an error token the scanner's own reason is used, as it is more exact than what the parser
  // expected. The result is false like that of Fail, so callers can return it directly.
  bool Unexpected(const Token& token, std::string_view expected) {
    if (token.kind == Kind::kError) return Fail(scanner_.Problem());
    return Fail("expected " + std::string(expected) + ", found " + Describe(token));
  }

  bool Expect(Kind kind) {
    const Token token = scanner_.Next();
    // Describe is given a token with nothing but its kind, so `kind` must not be kKeyword: its
    // index would be -1 and name no word.
    return token.kind == kind || Unexpected(token, Describe(Token{kind}));
  }

  bool Number(std::uint32_t& value) {
    const Token token = scanner_.Next();
    value = token.number;
    return token.kind == Kind::kNumber || Unexpected(token, "a number");
  }

  static std::string_view NameOf(Block block) {
    for (const BlockName& name : kBlockNames) {
      if (name.block == block) return name.keyword;
    }
    return block == Block::kThread ? "thread" : "?";
  }

  bool TooMany(Block block, int limit) {
    return Fail("more than " + std::to_string(limit) + " " + std::string(NameOf(block)) +
                " blocks");
  }

  // Chooses the element that the block's entries will fill and refuses the block when the array is
  // full. This must come before any entry is read, because the accessors index the arrays without
  // a check.
  bool OpenBlock(Block block) {
    GameState& state = target_.state;
    switch (block) {
      case Block::kParty:
        // Counts the blocks closed so far, so the third Party block finds 2 here and fills element
        // 2. At the limit the index is already out of range, but the failure stops the parse
        // before an accessor can use it.
        target_.party = parties_;
        return parties_ < kCharacterCount || TooMany(block, kCharacterCount);
      case Block::kMember:
        target_.member = members_;
        return members_ < Party::kSlots || TooMany(block, Party::kSlots);
      case Block::kSevc: {
        target_.sevc = sources_;
        const int limit = static_cast<int>(std::size(state.SEVC));
        return sources_ < limit || TooMany(block, limit);
      }
      case Block::kActor:
        if (actors_ >= kMaxActors) return TooMany(block, kMaxActors);
        target_.actor = actors_;
        // Unlike the SEVC count, this one rises at the start of the block, so an actor whose block
        // breaks off halfway is included in ActorCount.
        state.ActorCount = ++actors_;
        // Script threads and HiddenWork rows are numbered within one actor; without the reset the
        // next actor would go on where the last one stopped.
        target_.scripts = 0;
        target_.hiddenRows = 0;
        return true;
      // Global and Menu have no element to choose. They may appear repeatedly, and a later value
      // overwrites an earlier one.
      default:
        return true;
    }
  }

  // Moves on to the next element once the closing brace is read. Actor is missing because
  // OpenBlock has already counted it.
  void CloseBlock(Block block) {
    switch (block) {
      case Block::kParty:
        ++parties_;
        break;
      case Block::kMember:
        ++members_;
        break;
      case Block::kSevc:
        target_.state.SEVCCount = ++sources_;
        break;
      default:
        break;
    }
  }

  bool ParseBlock(Block block) {
    if (!OpenBlock(block) || !Expect(Kind::kOpen)) return false;
    for (;;) {
      const Token token = scanner_.Next();
      // Must come before the rule lookup, which would report the brace as unexpected. An empty
      // block is valid and still uses up its element.
      if (token.kind == Kind::kClose) break;
      const Rule* rule = EntryRule(block, token);
      if (rule == nullptr || !ParseEntry(*rule)) return false;
    }
    CloseBlock(block);
    return true;
  }

  // The rule of an entry of `block` that `token` starts, null (with the reason) when it is none.
  const Rule* EntryRule(Block block, const Token& token) {
    // The block decides what a word means: Level fills the character's status in a Party block and
    // MemberLevel in a Member block.
    const Rule* rule =
        token.kind == Kind::kKeyword ? keywords_.RuleFor(block, token.keyword) : nullptr;
    if (rule == nullptr) {
      Unexpected(token, "an entry of the " + std::string(NameOf(block)) + " block or '}'");
    }
    return rule;
  }

  bool ParseEntry(const Rule& rule) {
    switch (rule.form) {
      case Form::kScalar:
        return ParseScalar(rule.field(target_), false);
      case Form::kFlag:
        return ParseScalar(rule.field(target_), true);
      case Form::kString:
        return ParseMapName();
      case Form::kList:
        return ParseList(rule.field(target_));
      case Form::kHiddenRow: {
        // The accessor indexes HiddenWork with this count, so the limit is tested before the call
        // and the count raised only after it. Script threads below follow the same order.
        if (target_.hiddenRows >= 4) return Fail("a fifth HiddenWork row");
        const FieldRef row = rule.field(target_);
        ++target_.hiddenRows;
        return ParseList(row);
      }
      case Form::kThread:
        // The void pointer hides the type, so a rule of form kThread or kScriptThread must name a
        // ScriptThread field.
        return ParseThread(*static_cast<ScriptThread*>(rule.field(target_).data));
      case Form::kScriptThread: {
        if (target_.scripts >= 4) return Fail("a fifth Script thread");
        auto* thread = static_cast<ScriptThread*>(rule.field(target_).data);
        ++target_.scripts;
        return ParseThread(*thread);
      }
      case Form::kStack:
        return ParsePairs([this](int index, std::uint32_t next, std::uint32_t value) {
          // The array has no FieldRef to carry its bound, so the index is checked here, before the
          // pair is written.
          if (index >= kScriptStackNodes) {
            return Fail("more than " + std::to_string(kScriptStackNodes) + " ScriptStack pairs");
          }
          target_.state.ScriptStack[index].next = static_cast<std::int32_t>(next);
          target_.state.ScriptStack[index].value = static_cast<std::int32_t>(value);
          return true;
        });
      case Form::kItems:
        return ParsePairs([this](int, std::uint32_t key, std::uint32_t count) {
          return AddItem(static_cast<std::int32_t>(key), static_cast<std::int32_t>(count));
        });
      case Form::kCommand:
        return ParseCommand();
    }
    return false;
  }

  bool ParseScalar(const FieldRef& field, bool flag) {
    std::uint32_t value;
    if (!Expect(Kind::kEquals) || !Number(value) || !Expect(Kind::kSemicolon)) return false;
    // Reached only after the semicolon, so a broken entry leaves the field as it was. A flag is
    // tested at full width: 0x100 is stored as 1, whereas cutting it to a byte first would give 0.
    Store(field, 0, flag ? value != 0 : value);
    return true;
  }

  bool ParseMapName() {
    if (!Expect(Kind::kEquals) || !Expect(Kind::kString)) return false;
    // Refers to the scanner's buffer, so the name has to be copied before the next token is read.
    // As a result the name is already stored when a missing semicolon makes the entry fail.
    const std::string& name = scanner_.Text();
    if (name.size() > kMaxMapName) return Fail("a map name longer than 15 bytes");
    char* const field = target_.state.MapName;
    std::memcpy(field, name.data(), name.size());
    field[name.size()] = '\0';
    return Expect(Kind::kSemicolon);
  }

  // "= { element, element, ... };", a comma after the last element allowed; `element` reads
  // one element from its first token and its index.
  template <typename Element>
  bool ParseElements(Element element) {
    if (!Expect(Kind::kEquals) || !Expect(Kind::kOpen)) return false;
    int index = 0;
    Token token = scanner_.Next();
    // After a comma the next token is read at once, so in "{ 1, 2, }" the brace behind the last
    // comma ends the loop. "{ }" is an empty list, while "{ , }" fails because the comma is handed
    // to `element`.
    while (token.kind != Kind::kClose) {
      if (!element(token, index++)) return false;
      token = scanner_.Next();
      if (token.kind == Kind::kComma) {
        token = scanner_.Next();
      } else if (token.kind != Kind::kClose) {
        return Unexpected(token, "',' or '}'");
      }
    }
    return Expect(Kind::kSemicolon);
  }

  // Stores each number as soon as it is read, so an error later in the list keeps the earlier
  // ones. A list shorter than the field leaves the remaining elements untouched.
  bool ParseList(const FieldRef& field) {
    return ParseElements([&](const Token& token, int index) {
      if (token.kind != Kind::kNumber) return Unexpected(token, "a number or '}'");
      if (index >= field.count) {
        return Fail("more than " + std::to_string(field.count) + " elements in a list");
      }
      Store(field, index, token.number);
      return true;
    });
  }

  // Elements "{ first, second }", a comma before the closing brace allowed.
  template <typename Action>
  bool ParsePairs(Action action) {
    return ParseElements([&](const Token& token, int index) {
      std::uint32_t first;
      std::uint32_t second;
      if (token.kind != Kind::kOpen) return Unexpected(token, "'{' or '}'");
      if (!Number(first) || !Expect(Kind::kComma) || !Number(second)) return false;
      Token next = scanner_.Next();
      if (next.kind == Kind::kComma) next = scanner_.Next();
      if (next.kind != Kind::kClose) return Unexpected(next, "'}'");
      // Runs once the pair is complete; a false from the action ends the whole parse.
      return action(index, first, second);
    });
  }

  // A thread has neither '=' nor a final semicolon: MoveScript { Status = 1; }. Entries it does
  // not mention keep their values.
  bool ParseThread(ScriptThread& thread) {
    if (!Expect(Kind::kOpen)) return false;
    // Must be set before the first entry, since the accessors of the thread rules write through
    // it.
    target_.thread = &thread;
    for (;;) {
      const Token token = scanner_.Next();
      if (token.kind == Kind::kClose) return true;
      const Rule* rule = EntryRule(Block::kThread, token);
      // Goes straight to ParseScalar because all thread rules are scalars; a rule of another form
      // would need ParseEntry.
      if (rule == nullptr || !ParseScalar(rule->field(target_), false)) return false;
    }
  }

  // A load restores what the game held, so the 64-kind limit is not applied; a pair that adds
  // up past 10 of one item is dropped. A key the item table lacks or a count outside 1..10 is
  // no state the game can reach.
  bool AddItem(std::int32_t key, std::int32_t count) {
    // Looks the key up in the current data tables, so they must be in place before a text with an
    // ItemList is read.
    if (DataTables::Current()->FindItemIndex(key) < 0) {
      return Fail("item key " + std::to_string(key) + " is not in the item table");
    }
    if (count < 1 || count > Inventory::kMaxCount) {
      // The range is spelled out in the message and has to change with kMaxCount.
      return Fail("an item count of " + std::to_string(count) + " outside 1..10");
    }
    target_.state.Inventory.Add(key, count, false);
    return true;
  }

  // Commands are kept per character, not per slot: with Who = 3, Command = 5 is stored in element
  // 3.
  bool ParseCommand() {
    std::uint32_t value;
    if (!Expect(Kind::kEquals) || !Number(value) || !Expect(Kind::kSemicolon)) return false;
    Party& party = target_.state.Party;
    // Uses the Who the record holds at this moment, so the block's Who entry must come before its
    // Command; otherwise the value already in the slot decides.
    const int who = party.Who[target_.member];
    if (who < kCharacterCount) {
      party.Command[who] = static_cast<std::uint8_t>(value);
      return true;
    }
    // From 0x80 up the slot has no character, and the value is accepted without being stored.
    // Anything between the last character and 0x80 is an error.
    return who >= static_cast<int>(kNoCommand) ||
           Fail("a Command under a Who of " + std::to_string(who));
  }

  Scanner scanner_;
  const Keywords& keywords_;
  Target target_;
  // These count the blocks seen of each kind and so give the index of the next free element. Only
  // the Actor and SEVC counts are also written to the record.
  int parties_ = 0;
  int members_ = 0;
  int sources_ = 0;
  int actors_ = 0;
  std::string what_;
};

}  // namespace

std::optional<SaveTextError> ReadSaveText(ByteSource& text, GameState& state) {
  // A new Parser starts all counts at zero, so a second text read into the same record fills it
  // again from the first elements.
  Parser parser(text, state);
  if (parser.Run()) return std::nullopt;
  return parser.Error();
}

std::string DescribeSaveTextError(const SaveTextError& error) {
  return "parse error at line " + std::to_string(error.line) + " of the save text: " + error.what;
}

bool ParseSaveText(ByteSource& text, GameState& state) {
  const std::optional<SaveTextError> error = ReadSaveText(text, state);
  // The text lives only until this call returns, so a hook that wants to keep the line must copy
  // it.
  if (error) LogSaveProblem(DescribeSaveTextError(*error).c_str());
  return !error;
}

// Handing back the old hook lets a caller install its own for a while and then restore the
// previous one.
SaveLogHook SetSaveLogHook(SaveLogHook hook) { return std::exchange(logHook, hook); }

// A hook receives the bare line; the line break is added only on the way to stderr.
void LogSaveProblem(const char* line) {
  if (logHook != nullptr) {
    logHook(line);
  } else {
    std::fprintf(stderr, "%s\n", line);
  }
}
