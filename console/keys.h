// The input decoder: the bytes a terminal sends for keys, paste and mouse
// reports, turned into the system's key codes. A pure function of the bytes
// (no I/O, no clock): the caller feeds what it read and says when the Escape
// delay has passed without a further byte.
//
// Key codes: 1-255 a character (code page 437; Enter 13, Escape 27,
// Backspace 8, Tab 9, Ctrl-letters 1-26), negative an extended key as minus
// its PC scan code (F1 -59, Up -72, Ctrl-Ins -146, Shift-Tab -15, Alt-C -46,
// ...). Each key carries its own Shift state, because terminals report
// modifiers only inside the key's sequence.
//
// Forms accepted: CSI (ESC [) and SS3 (ESC O) cursor and editing keys with
// xterm modifier parameters (1 + Shift 1, Alt 2, Ctrl 4), F1-F4 as ESC O P-S,
// ESC [ 11-14 ~ and the Linux console's ESC [ [ A-E, Home/End as ESC [ 1/7/H
// and ESC [ 4/8/F, rxvt's $ ^ @ forms, CSI u and ESC [ 27 ; m ; c ~ character
// keys, ESC + key as Alt-key, UTF-8 characters, bracketed paste, SGR and X10
// mouse reports. A sequence it does not know is swallowed whole, never typed.
// Pasted text arrives as its characters, each marked pasted, with its line
// ends as Enter and its tabs as Tab; its other control bytes are dropped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tal {

struct KeyEvent {
  int code = 0;
  bool shift = false;
  bool pasted = false;  // a character of text pasted through the terminal
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// A mouse report in text cells (1-based). button: 1 left, 2 right, 4 middle,
// 0 for a movement without a button change.
struct MouseReport {
  enum class Action { kPress, kRelease, kMove };
  int row = 0;
  int col = 0;
  int button = 0;
  Action action = Action::kMove;
  friend bool operator==(const MouseReport&, const MouseReport&) = default;
};

struct InputEvent {
  bool isMouse = false;
  KeyEvent key;
  MouseReport mouse;
  friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

// Extended key codes the decoder produces (minus the PC scan code).
namespace key {
inline constexpr int kF1 = -59, kF2 = -60, kF3 = -61, kF4 = -62, kF5 = -63;
inline constexpr int kHome = -71, kUp = -72, kPgUp = -73, kLeft = -75,
                     kRight = -77, kEnd = -79, kDown = -80, kPgDn = -81,
                     kIns = -82, kDel = -83;
inline constexpr int kShiftTab = -15;
inline constexpr int kCtrlLeft = -115, kCtrlRight = -116, kCtrlEnd = -117,
                     kCtrlPgDn = -118, kCtrlHome = -119, kCtrlPgUp = -132,
                     kCtrlUp = -141, kCtrlDown = -145, kCtrlIns = -146,
                     kCtrlDel = -147;
inline constexpr int kAltC = -46, kAltR = -19;
inline constexpr int kEnter = 13, kEscape = 27, kBackspace = 8, kTab = 9;
// Not a key: the line hung up or the program was told to end (EndSignal in
// console/input.h). Every key read returns it from then on, so that each
// loop leaves and the program ends through its own way out.
inline constexpr int kHangUp = 2000;
}  // namespace key

class KeyDecoder {
 public:
  // Appends bytes read from the terminal.
  void Feed(std::string_view bytes);

  // Takes the next event. Returns false when no complete event is waiting.
  // flush = true says no byte followed within the Escape delay: a lone ESC is
  // then the Escape key, and any other incomplete sequence is dropped.
  bool Next(InputEvent& event, bool flush);

  // Bytes held back (the start of a sequence, or undecoded input).
  bool HasPending() const { return !buf_.empty(); }
  // Whether a bracketed paste is open.
  bool InPaste() const { return inPaste_; }

 private:
  enum class Step { kEvent, kSkip, kIncomplete };
  Step Decode(std::size_t& used, InputEvent& event, bool flush);
  Step DecodePaste(std::size_t& used, InputEvent& event);
  // Drops the rest of an over-long control sequence; false when it has ended.
  bool DiscardLongSequence();

  std::string buf_;
  // Inside a control sequence too long to be a key: its bytes are dropped as
  // they come, up to its final byte. discardPrefix_ is its private prefix.
  bool discarding_ = false;
  char discardPrefix_ = 0;
  bool inPaste_ = false;
  bool pasteAfterCr_ = false;
};

// Feeds bytes, then takes every event with the Escape delay taken as passed.
std::vector<InputEvent> DecodeBytes(std::string_view bytes);

// The Escape delay in milliseconds: ESCDELAY from the environment when it
// holds a number 0-10000, else 25.
int EscapeDelayMs();

}  // namespace tal
