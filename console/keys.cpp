#include "console/keys.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "console/cp437.h"

namespace tal {
namespace {

constexpr char kEsc = '\x1b';
// A sequence longer than this is not a key: it is dropped rather than held.
constexpr std::size_t kMaxSequence = 64;
constexpr std::string_view kPasteEnd = "\x1b[201~";

// Modifier bits of the xterm parameter (value - 1).
constexpr int kModShift = 1, kModAlt = 2, kModCtrl = 4;

// The keys that have an extended code, with their codes plain, with Ctrl and
// with Alt (PC enhanced keyboard). Shift gives the plain code with Shift held,
// except for the function keys, which have codes of their own.
enum class Named {
  kUp, kDown, kLeft, kRight, kHome, kEnd, kPgUp, kPgDn, kIns, kDel,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
};

struct NamedCodes {
  int plain, shift, ctrl, alt;
};

constexpr int kSame = 0;  // shift: the plain code with Shift held

constexpr std::array<NamedCodes, 22> kNamedCodes = {{
    {-72, kSame, -141, -152},   // Up
    {-80, kSame, -145, -160},   // Down
    {-75, kSame, -115, -155},   // Left
    {-77, kSame, -116, -157},   // Right
    {-71, kSame, -119, -151},   // Home
    {-79, kSame, -117, -159},   // End
    {-73, kSame, -132, -153},   // PgUp
    {-81, kSame, -118, -161},   // PgDn
    {-82, kSame, -146, -162},   // Ins
    {-83, kSame, -147, -163},   // Del (Shift-Del: see NamedKey)
    {-59, -84, -94, -104},      // F1
    {-60, -85, -95, -105},
    {-61, -86, -96, -106},
    {-62, -87, -97, -107},
    {-63, -88, -98, -108},      // F5
    {-64, -89, -99, -109},
    {-65, -90, -100, -110},
    {-66, -91, -101, -111},
    {-67, -92, -102, -112},
    {-68, -93, -103, -113},     // F10
    {-133, -135, -137, -139},   // F11
    {-134, -136, -138, -140},   // F12
}};

// PC scan codes of the letters, for Alt-letter (Alt-C = 46, Alt-R = 19).
constexpr std::array<int, 26> kLetterScan = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // a-m
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // n-z
};

// Result of mapping a key with modifiers; nullopt = no such key (swallowed).
std::optional<KeyEvent> NamedKey(Named k, int mods) {
  const NamedCodes& c = kNamedCodes[static_cast<int>(k)];
  const bool shift = mods & kModShift;
  const bool ctrl = mods & kModCtrl;
  const bool alt = mods & kModAlt;
  if (ctrl && alt) return std::nullopt;
  if (alt) return KeyEvent{c.alt, shift};
  if (ctrl) return KeyEvent{c.ctrl, shift};
  if (shift) {
    // Shift with the keypad Del reached DOS programs as the character "."
    // with Shift held; the editor cuts a block on exactly that.
    if (k == Named::kDel) return KeyEvent{'.', true};
    return KeyEvent{c.shift == kSame ? c.plain : c.shift, true};
  }
  return KeyEvent{c.plain, false};
}

// A character key reported with modifiers (Alt as ESC + key, CSI u,
// modifyOtherKeys). cp is the Unicode value of the unshifted or shifted key.
std::optional<KeyEvent> CharKey(char32_t cp, int mods) {
  const bool shift = mods & kModShift;
  const bool ctrl = mods & kModCtrl;
  const bool alt = mods & kModAlt;
  if (ctrl && alt) return std::nullopt;
  switch (cp) {
    case 0:
      return std::nullopt;  // no key has code 0 (a malformed report)
    case 9:
      if (alt) return std::nullopt;
      if (ctrl) return KeyEvent{-148, shift};
      return KeyEvent{shift ? key::kShiftTab : 9, shift};
    case 13:
      return KeyEvent{alt ? -28 : 13, shift};
    case 27:
      return KeyEvent{alt ? -1 : 27, shift};
    case 8:
    case 127:
      if (alt) return KeyEvent{-14, shift};
      return KeyEvent{ctrl ? 127 : 8, shift};
    default:
      break;
  }
  if (cp >= 'A' && cp <= 'Z') cp += 32, mods |= kModShift;
  const bool shifted = mods & kModShift;
  if (cp >= 'a' && cp <= 'z') {
    if (alt) return KeyEvent{-kLetterScan[cp - 'a'], shifted};
    if (ctrl) return KeyEvent{static_cast<int>(cp - 'a' + 1), shifted};
    return KeyEvent{static_cast<int>(shifted ? cp - 32 : cp), shifted};
  }
  if (alt) {
    if (cp >= '1' && cp <= '9') return KeyEvent{-(120 + static_cast<int>(cp - '1')), shift};
    if (cp == '0') return KeyEvent{-129, shift};
    if (cp == '-') return KeyEvent{-130, shift};
    if (cp == '=') return KeyEvent{-131, shift};
    return std::nullopt;
  }
  if (ctrl) {
    // Ctrl with a character that has a control code of its own.
    if (cp == '@' || cp == ' ' || cp == '2') return KeyEvent{-3, shift};
    if (cp >= '[' && cp <= '_') return KeyEvent{static_cast<int>(cp - '@'), shift};
    return std::nullopt;
  }
  if (cp < 32) return KeyEvent{static_cast<int>(cp), shift};
  const int code = UnicodeToCp437(cp);
  if (code < 32) return std::nullopt;
  return KeyEvent{code, shift};
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

struct Csi {
  char prefix = 0;          // '<', '=', '>', '?' or 0
  std::array<int, 4> p{};   // parameters (missing = 0)
  int count = 0;            // parameters present
  char final = 0;
};

// Parses ESC [ ... at the start of s. Returns the length of the whole
// sequence, 0 when s holds only its start, or -1 when a byte that cannot
// belong to a control sequence cuts it off (the caller drops up to there:
// *stop).
int ParseCsi(std::string_view s, Csi& csi, std::size_t* stop) {
  std::size_t i = 2;
  if (i < s.size() && (s[i] == '<' || s[i] == '=' || s[i] == '>' || s[i] == '?')) {
    csi.prefix = s[i++];
  }
  int value = 0;
  bool any = false;
  bool sub = false;  // after ':' inside a parameter: ignored
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (IsDigit(c)) {
      if (!sub && value < 100000) value = value * 10 + (c - '0');
      any = true;
    } else if (c == ';') {
      if (csi.count < static_cast<int>(csi.p.size())) csi.p[csi.count] = value;
      ++csi.count;
      value = 0, any = false, sub = false;
    } else if (c == ':') {
      sub = true;
    } else if (c >= 0x3C && c <= 0x3F) {
      // private parameter bytes in the middle: kept as part of the sequence
    } else if (c == '$' && csi.prefix == 0) {
      // rxvt ends Shift-modified editing keys with '$'.
      csi.final = c;
      break;
    } else if (c >= 0x20 && c <= 0x2F) {
      // intermediate bytes
    } else if (c >= 0x40 && c <= 0x7E) {
      csi.final = c;
      break;
    } else {
      *stop = i;
      return -1;
    }
  }
  if (i >= s.size()) return 0;
  if (any || csi.count > 0) {
    if (csi.count < static_cast<int>(csi.p.size())) csi.p[csi.count] = value;
    ++csi.count;
  }
  return static_cast<int>(i + 1);
}

std::optional<Named> TildeKey(int n) {
  switch (n) {
    case 1: case 7: return Named::kHome;
    case 2: return Named::kIns;
    case 3: return Named::kDel;
    case 4: case 8: return Named::kEnd;
    case 5: return Named::kPgUp;
    case 6: return Named::kPgDn;
    case 11: return Named::kF1;
    case 12: return Named::kF2;
    case 13: return Named::kF3;
    case 14: return Named::kF4;
    case 15: return Named::kF5;
    case 17: return Named::kF6;
    case 18: return Named::kF7;
    case 19: return Named::kF8;
    case 20: return Named::kF9;
    case 21: return Named::kF10;
    case 23: return Named::kF11;
    case 24: return Named::kF12;
    default: return std::nullopt;
  }
}

// Cursor keys and F1-F4 by their final letter (CSI and SS3 alike).
std::optional<Named> LetterKey(char c) {
  switch (c) {
    case 'A': return Named::kUp;
    case 'B': return Named::kDown;
    case 'C': return Named::kRight;
    case 'D': return Named::kLeft;
    case 'H': return Named::kHome;
    case 'F': return Named::kEnd;
    case 'P': return Named::kF1;
    case 'Q': return Named::kF2;
    case 'R': return Named::kF3;
    case 'S': return Named::kF4;
    default: return std::nullopt;
  }
}

int ModsOf(int param) { return param >= 2 ? (param - 1) & 0x0F : 0; }

bool ToEvent(std::optional<KeyEvent> k, InputEvent& event) {
  if (!k) return false;
  event = InputEvent{};
  event.key = *k;
  return true;
}

// Maps a complete CSI sequence. Returns false when it is no key.
bool CsiEvent(const Csi& csi, InputEvent& event) {
  const int p0 = csi.count > 0 ? csi.p[0] : 0;
  const int p1 = csi.count > 1 ? csi.p[1] : 0;
  if (csi.prefix == '<' && (csi.final == 'M' || csi.final == 'm')) {
    // SGR mouse: button code ; column ; row, M press / m release.
    const int b = p0;
    if (b & 64) return false;  // wheel
    event = InputEvent{};
    event.isMouse = true;
    event.mouse.col = csi.p[1];
    event.mouse.row = csi.p[2];
    static constexpr int kButtonBit[4] = {1, 4, 2, 0};
    const int button = kButtonBit[b & 3];
    if (b & 32) {
      event.mouse.action = MouseReport::Action::kMove;
      event.mouse.button = 0;
    } else {
      event.mouse.action = csi.final == 'M' ? MouseReport::Action::kPress
                                            : MouseReport::Action::kRelease;
      event.mouse.button = button;
      if (button == 0) return false;
    }
    return csi.count >= 3 && event.mouse.col > 0 && event.mouse.row > 0;
  }
  if (csi.prefix != 0) return false;
  switch (csi.final) {
    case '~':
      if (p0 == 27 && csi.count >= 3) {
        return ToEvent(CharKey(static_cast<char32_t>(csi.p[2]), ModsOf(p1)), event);
      }
      if (auto k = TildeKey(p0)) return ToEvent(NamedKey(*k, ModsOf(p1)), event);
      return false;
    case '$':
    case '^':
    case '@': {
      // rxvt: Shift ($), Ctrl (^), Ctrl-Shift (@) with the ~ numbers.
      const int mods = csi.final == '$' ? kModShift
                       : csi.final == '^' ? kModCtrl : kModCtrl | kModShift;
      if (auto k = TildeKey(p0)) return ToEvent(NamedKey(*k, mods), event);
      return false;
    }
    case 'a': case 'b': case 'c': case 'd': {
      // rxvt: Shift with the arrows.
      const char upper = static_cast<char>(csi.final - 32);
      return ToEvent(NamedKey(*LetterKey(upper), kModShift), event);
    }
    case 'Z':
      return ToEvent(KeyEvent{key::kShiftTab, true}, event);
    case 'u':
      if (csi.count < 1) return false;
      return ToEvent(CharKey(static_cast<char32_t>(p0), ModsOf(p1)), event);
    default:
      break;
  }
  if (auto k = LetterKey(csi.final)) {
    // ESC [ A, ESC [ 1 ; 5 A; older terminals send a lone modifier (ESC [ 5 A).
    const int mods = csi.count >= 2 ? ModsOf(p1) : ModsOf(p0);
    return ToEvent(NamedKey(*k, mods), event);
  }
  return false;
}

// SS3 final: cursor keys, F1-F4, rxvt's Ctrl-arrows and the keypad in
// application mode.
std::optional<KeyEvent> Ss3Key(char c, int mods) {
  if (auto k = LetterKey(c)) return NamedKey(*k, mods);
  if (c >= 'a' && c <= 'd') return NamedKey(*LetterKey(static_cast<char>(c - 32)), kModCtrl);
  if (c >= 'p' && c <= 'y') return KeyEvent{'0' + (c - 'p'), false};
  switch (c) {
    case 'n': return KeyEvent{'.', false};
    case 'M': return KeyEvent{13, false};
    case 'j': return KeyEvent{'*', false};
    case 'k': return KeyEvent{'+', false};
    case 'm': return KeyEvent{'-', false};
    case 'o': return KeyEvent{'/', false};
    case 'X': return KeyEvent{'=', false};
    default: return std::nullopt;
  }
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes) { buf_.append(bytes); }

bool KeyDecoder::DiscardLongSequence() {
  std::size_t i = 0;
  for (; i < buf_.size(); ++i) {
    const char c = buf_[i];
    const bool final = (c >= 0x40 && c <= 0x7E) || (c == '$' && discardPrefix_ == 0);
    if (final) {
      ++i;
      discarding_ = false;
      break;
    }
    if (c < 0x20 || c > 0x3F) {  // cuts the sequence off; decoded normally
      discarding_ = false;
      break;
    }
  }
  buf_.erase(0, i);
  return discarding_;
}

bool KeyDecoder::Next(InputEvent& event, bool flush) {
  while (!buf_.empty()) {
    if (discarding_) {
      if (DiscardLongSequence()) return false;
      continue;
    }
    std::size_t used = 0;
    const Step step = inPaste_ ? DecodePaste(used, event) : Decode(used, event, flush);
    if (step == Step::kIncomplete) return false;
    buf_.erase(0, used);
    if (step == Step::kEvent) return true;
  }
  return false;
}

KeyDecoder::Step KeyDecoder::DecodePaste(std::size_t& used, InputEvent& event) {
  const std::string_view s = buf_;
  const auto c = static_cast<std::uint8_t>(s[0]);
  const bool afterCr = pasteAfterCr_;
  pasteAfterCr_ = false;
  event = InputEvent{};
  if (c == 0x1B) {
    const std::size_t n = std::min(s.size(), kPasteEnd.size());
    if (s.substr(0, n) != kPasteEnd.substr(0, n)) {
      used = 1;  // a control byte inside pasted text: dropped
      return Step::kSkip;
    }
    if (n < kPasteEnd.size()) {
      pasteAfterCr_ = afterCr;
      return Step::kIncomplete;
    }
    used = kPasteEnd.size();
    inPaste_ = false;
    return Step::kSkip;
  }
  if (c == '\r' || c == '\n') {
    used = 1;
    if (c == '\n' && afterCr) return Step::kSkip;  // CR LF is one line end
    pasteAfterCr_ = c == '\r';
    event.key = {13, false, true};
    return Step::kEvent;
  }
  if (c == '\t') {
    used = 1;
    event.key = {9, false, true};
    return Step::kEvent;
  }
  // Other control bytes of pasted text would act as commands: dropped.
  if (c < 0x20 || c == 0x7F) {
    used = 1;
    return Step::kSkip;
  }
  char32_t cp = 0;
  const int n = DecodeUtf8(s, cp);
  if (n == 0) return Step::kIncomplete;
  used = n < 0 ? 1 : static_cast<std::size_t>(n);
  if (n < 0) return Step::kSkip;
  const int code = UnicodeToCp437(cp);
  if (code < 32) return Step::kSkip;
  event.key = {code, false, true};
  return Step::kEvent;
}

KeyDecoder::Step KeyDecoder::Decode(std::size_t& used, InputEvent& event, bool flush) {
  const std::string_view s = buf_;
  const auto c = static_cast<std::uint8_t>(s[0]);
  event = InputEvent{};
  if (c != 0x1B) {
    used = 1;
    if (c == 0x7F || c == 0x08) {
      event.key = {key::kBackspace, false};
      return Step::kEvent;
    }
    if (c == 0) {  // Ctrl-@ / Ctrl-Space: the PC's extended 3
      event.key = {-3, false};
      return Step::kEvent;
    }
    if (c < 0x80) {
      event.key = {c, false};
      return Step::kEvent;
    }
    char32_t cp = 0;
    const int n = DecodeUtf8(s, cp);
    if (n == 0) {
      if (!flush) return Step::kIncomplete;
      used = s.size();
      return Step::kSkip;
    }
    if (n < 0) return Step::kSkip;
    used = static_cast<std::size_t>(n);
    const int code = UnicodeToCp437(cp);
    if (code < 32) return Step::kSkip;  // no code page 437 character
    event.key = {code, false};
    return Step::kEvent;
  }

  // ESC ...
  if (s.size() == 1) {
    if (!flush) return Step::kIncomplete;
    used = 1;
    event.key = {key::kEscape, false};
    return Step::kEvent;
  }
  const char c1 = s[1];
  if (c1 == '[') {
    if (s.size() >= 3 && s[2] == '[') {
      // Linux console: ESC [ [ A ... E are F1 ... F5.
      if (s.size() < 4) {
        if (!flush) return Step::kIncomplete;
        used = s.size();
        return Step::kSkip;
      }
      used = 4;
      const char f = s[3];
      if (f >= 'A' && f <= 'E') {
        return ToEvent(NamedKey(static_cast<Named>(static_cast<int>(Named::kF1) + (f - 'A')), 0),
                       event) ? Step::kEvent : Step::kSkip;
      }
      return Step::kSkip;
    }
    if (s.size() >= 3 && s[2] == 'M') {
      // X10 mouse report: ESC [ M, then button, column and row bytes + 32.
      if (s.size() < 6) {
        if (!flush) return Step::kIncomplete;
        used = s.size();
        return Step::kSkip;
      }
      used = 6;
      const int b = static_cast<std::uint8_t>(s[3]) - 32;
      event.isMouse = true;
      event.mouse.col = static_cast<std::uint8_t>(s[4]) - 32;
      event.mouse.row = static_cast<std::uint8_t>(s[5]) - 32;
      if (b & 64 || event.mouse.col < 1 || event.mouse.row < 1) return Step::kSkip;
      static constexpr int kButtonBit[4] = {1, 4, 2, 0};
      if (b & 32) {
        event.mouse.action = MouseReport::Action::kMove;
      } else if ((b & 3) == 3) {
        event.mouse.action = MouseReport::Action::kRelease;  // X10 does not say which
        event.mouse.button = 7;
      } else {
        event.mouse.action = MouseReport::Action::kPress;
        event.mouse.button = kButtonBit[b & 3];
      }
      return Step::kEvent;
    }
    Csi csi;
    std::size_t stop = 0;
    const int n = ParseCsi(s, csi, &stop);
    if (n < 0) {
      used = stop;  // the cut-off part is dropped; decoding goes on at stop
      return Step::kSkip;
    }
    if (n == 0) {
      if (flush) {
        used = s.size();
        return Step::kSkip;
      }
      if (s.size() < kMaxSequence) return Step::kIncomplete;
      // No key is this long: drop what is here and the rest as it comes.
      discarding_ = true;
      discardPrefix_ = csi.prefix;
      used = s.size();
      return Step::kSkip;
    }
    used = static_cast<std::size_t>(n);
    if (used > kMaxSequence) return Step::kSkip;  // no key is this long
    if (csi.prefix == 0 && csi.final == '~' && csi.count >= 1) {
      if (csi.p[0] == 200) {
        inPaste_ = true;
        pasteAfterCr_ = false;
        return Step::kSkip;
      }
      if (csi.p[0] == 201) return Step::kSkip;  // a stray paste end
    }
    return CsiEvent(csi, event) ? Step::kEvent : Step::kSkip;
  }
  if (c1 == 'O') {
    // SS3, possibly with a modifier digit (ESC O 2 P in older xterms).
    std::size_t i = 2;
    int mod = 0;
    while (i < s.size() && IsDigit(s[i]) && i < 4) mod = mod * 10 + (s[i++] - '0');
    if (i >= s.size()) {
      if (!flush) return Step::kIncomplete;
      // ESC O alone: Alt-O.
      if (s.size() == 2) {
        used = 2;
        return ToEvent(CharKey('O', kModAlt), event) ? Step::kEvent : Step::kSkip;
      }
      used = s.size();
      return Step::kSkip;
    }
    used = i + 1;
    return ToEvent(Ss3Key(s[i], ModsOf(mod)), event) ? Step::kEvent : Step::kSkip;
  }
  if (c1 == kEsc) {
    // ESC ESC [ ... / ESC ESC O ...: Alt with a cursor or function key, as
    // some terminals send it. Otherwise the first ESC is an Escape key.
    if (s.size() == 2) {
      if (!flush) return Step::kIncomplete;
      used = 1;
      event.key = {key::kEscape, false};
      return Step::kEvent;
    }
    if (s[2] == '[' || s[2] == 'O') {
      KeyDecoder inner;
      inner.Feed(s.substr(1));
      InputEvent ev;
      std::size_t innerUsed = 0;
      const Step step = inner.Decode(innerUsed, ev, flush);
      if (step == Step::kIncomplete) return Step::kIncomplete;
      used = 1 + innerUsed;
      if (inner.inPaste_ || inner.discarding_) {
        inPaste_ = inner.inPaste_;
        discarding_ = inner.discarding_;
        discardPrefix_ = inner.discardPrefix_;
        return Step::kSkip;
      }
      if (step != Step::kEvent || ev.isMouse) return Step::kSkip;
      for (int k = 0; k < static_cast<int>(kNamedCodes.size()); ++k) {
        const NamedCodes& nc = kNamedCodes[k];
        if (ev.key.code == nc.plain || ev.key.code == nc.shift) {
          return ToEvent(NamedKey(static_cast<Named>(k), kModAlt | (ev.key.shift ? kModShift : 0)),
                         event) ? Step::kEvent : Step::kSkip;
        }
      }
      return Step::kSkip;
    }
    used = 1;
    event.key = {key::kEscape, false};
    return Step::kEvent;
  }
  // ESC followed at once by a key: Alt with that key.
  const auto b1 = static_cast<std::uint8_t>(c1);
  if (b1 >= 0x80) {
    char32_t cp = 0;
    const int n = DecodeUtf8(s.substr(1), cp);
    if (n == 0 && !flush) return Step::kIncomplete;
    used = n > 0 ? 1 + static_cast<std::size_t>(n) : s.size();
    if (n < 0) used = 2;
    return Step::kSkip;  // Alt with a non-ASCII character has no code
  }
  used = 2;
  if (b1 == 0x7F || b1 == 0x08) return ToEvent(CharKey(8, kModAlt), event) ? Step::kEvent : Step::kSkip;
  if (b1 == '\r') return ToEvent(CharKey(13, kModAlt), event) ? Step::kEvent : Step::kSkip;
  if (b1 < 0x20) return Step::kSkip;
  return ToEvent(CharKey(b1, kModAlt), event) ? Step::kEvent : Step::kSkip;
}

std::vector<InputEvent> DecodeBytes(std::string_view bytes) {
  KeyDecoder d;
  d.Feed(bytes);
  std::vector<InputEvent> out;
  InputEvent ev;
  while (d.Next(ev, true)) out.push_back(ev);
  return out;
}

int EscapeDelayMs() {
  const char* v = std::getenv("ESCDELAY");
  if (v == nullptr || *v == '\0') return 25;
  char* end = nullptr;
  const long ms = std::strtol(v, &end, 10);
  if (*end != '\0' || ms < 0 || ms > 10000) return 25;
  return static_cast<int>(ms);
}

}  // namespace tal
