// The input decoder against the byte forms terminals send.
#include "console/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tal::DecodeBytes;
using tal::InputEvent;
using tal::KeyDecoder;
using tal::KeyEvent;
using tal::MouseReport;

std::string Show(const std::string& bytes) {
  std::string s;
  for (unsigned char c : bytes) {
    if (c == 0x1b) {
      s += "ESC";
    } else if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "<%02x>", c);
      s += buf;
    } else {
      s += static_cast<char>(c);
    }
  }
  return s;
}

std::vector<KeyEvent> Keys(const std::string& bytes) {
  std::vector<KeyEvent> out;
  for (const InputEvent& e : DecodeBytes(bytes)) {
    EXPECT_FALSE(e.isMouse) << Show(bytes);
    out.push_back(e.key);
  }
  return out;
}

struct Case {
  std::string bytes;
  int code;
  bool shift;
};

// One key per byte string: every key the programs test, in the forms common
// terminals send.
TEST(KeyDecoder, EveryKeyInItsCommonForms) {
  const Case cases[] = {
      // cursor keys: CSI, SS3 (application mode)
      {"\x1b[A", -72, false}, {"\x1b[B", -80, false}, {"\x1b[C", -77, false},
      {"\x1b[D", -75, false}, {"\x1bOA", -72, false}, {"\x1bOB", -80, false},
      {"\x1bOC", -77, false}, {"\x1bOD", -75, false},
      // Home / End in all their forms
      {"\x1b[1~", -71, false}, {"\x1b[7~", -71, false}, {"\x1b[H", -71, false},
      {"\x1bOH", -71, false}, {"\x1b[4~", -79, false}, {"\x1b[8~", -79, false},
      {"\x1b[F", -79, false}, {"\x1bOF", -79, false},
      // editing block
      {"\x1b[5~", -73, false}, {"\x1b[6~", -81, false}, {"\x1b[2~", -82, false},
      {"\x1b[3~", -83, false},
      // F1-F5: SS3, CSI ~, and the Linux console
      {"\x1bOP", -59, false}, {"\x1bOQ", -60, false}, {"\x1bOR", -61, false},
      {"\x1bOS", -62, false}, {"\x1b[11~", -59, false}, {"\x1b[12~", -60, false},
      {"\x1b[13~", -61, false}, {"\x1b[14~", -62, false}, {"\x1b[15~", -63, false},
      {"\x1b[[A", -59, false}, {"\x1b[[B", -60, false}, {"\x1b[[C", -61, false},
      {"\x1b[[D", -62, false}, {"\x1b[[E", -63, false},
      // Shift with each of them: same code, Shift held
      {"\x1b[1;2A", -72, true}, {"\x1b[1;2B", -80, true}, {"\x1b[1;2C", -77, true},
      {"\x1b[1;2D", -75, true}, {"\x1b[1;2H", -71, true}, {"\x1b[1;2F", -79, true},
      {"\x1b[5;2~", -73, true}, {"\x1b[6;2~", -81, true}, {"\x1b[1;2~", -71, true},
      {"\x1b[4;2~", -79, true},
      // Shift with F1-F5 has codes of its own
      {"\x1b[1;2P", -84, true}, {"\x1bO2P", -84, true}, {"\x1b[15;2~", -88, true},
      // rxvt's Shift forms
      {"\x1b[a", -72, true}, {"\x1b[d", -75, true}, {"\x1b[7$", -71, true},
      {"\x1b[8$", -79, true}, {"\x1b[2$", -82, true},
      // Shift-Ins pastes (Ins with Shift); Shift-Del cuts ("." with Shift)
      {"\x1b[2;2~", -82, true}, {"\x1b[3;2~", '.', true}, {"\x1b[3$", '.', true},
      // Ctrl forms
      {"\x1b[1;5D", -115, false}, {"\x1b[1;5C", -116, false}, {"\x1b[1;5H", -119, false},
      {"\x1b[1;5F", -117, false}, {"\x1b[5;5~", -132, false}, {"\x1b[6;5~", -118, false},
      {"\x1b[2;5~", -146, false}, {"\x1b[3;5~", -147, false}, {"\x1bOd", -115, false},
      {"\x1bOc", -116, false}, {"\x1b[7^", -119, false}, {"\x1b[2^", -146, false},
      {"\x1b[5D", -115, false},
      // Ctrl-Shift: the Ctrl code with Shift held (block marking by words)
      {"\x1b[1;6D", -115, true}, {"\x1b[1;6C", -116, true}, {"\x1b[7@", -119, true},
      // Alt forms of the cursor keys
      {"\x1b[1;3A", -152, false}, {"\x1b\x1b[A", -152, false},
      // Tab, Shift-Tab (classic and extended-keys forms)
      {"\t", 9, false}, {"\x1b[Z", -15, true}, {"\x1b[9;2u", -15, true},
      {"\x1b[27;2;9~", -15, true},
      // Alt as ESC + key; the field editor's Alt-C and Alt-R
      {"\x1b" "c", -46, false}, {"\x1b" "C", -46, true}, {"\x1b" "r", -19, false},
      {"\x1b" "R", -19, true}, {"\x1b" "a", -30, false}, {"\x1b" "1", -120, false},
      {"\x1b" "0", -129, false}, {"\x1b[99;3u", -46, false},
      // Enter, Backspace (both bytes), Escape, Ctrl-letters
      {"\r", 13, false}, {"\x7f", 8, false}, {"\x08", 8, false}, {"\x1b", 27, false},
      {"\x01", 1, false}, {"\x19", 25, false}, {"\x1a", 26, false}, {"\x10", 16, false},
      {"\x1b[97;5u", 1, false}, {"\x1b[27;5;121~", 25, false},
      // characters: ASCII, UTF-8 mapped to code page 437
      {"a", 'a', false}, {"~", '~', false}, {"\xc3\xa9", 130, false},
      {"\xe2\x96\x91", 176, false}, {"\xc2\xa0", 255, false}, {"\xe2\x8c\x82", 127, false},
      {"\xce\xb1", 224, false},
      // keypad in application mode
      {"\x1bOp", '0', false}, {"\x1bOy", '9', false}, {"\x1bOn", '.', false},
      {"\x1bOM", 13, false},
  };
  for (const Case& c : cases) {
    const auto keys = Keys(c.bytes);
    ASSERT_EQ(keys.size(), 1u) << Show(c.bytes);
    EXPECT_EQ(keys[0], (KeyEvent{c.code, c.shift})) << Show(c.bytes);
  }
}

// Sequences that are no key the programs know are swallowed whole: nothing
// of them is typed into a field.
TEST(KeyDecoder, UnknownSequencesAreSwallowedWhole) {
  const std::string cases[] = {
      "\x1b[I",                    // focus in
      "\x1b[O",                    // focus out
      "\x1b[?1;2c",                // device attributes answer
      "\x1b[12;40R",               // cursor position report
      "\x1b[99~",                  // unknown number
      "\x1b[1;7A",                 // Ctrl-Alt-Up: no PC code
      "\x1b[200~\x1b[201~",        // empty paste
      "\x1b[<64;10;5M",            // wheel, mouse inactive or not
      "\x1b[>0;276;0c",            // secondary attributes
      "\x1bOz",                    // unknown SS3
      "\x1b\xc3\xa9",              // Alt-e acute: no code
      "\x1b\x05",                  // Alt-Ctrl-E
      "\xe2\x98\xba",              // the smiley glyph would be Ctrl-A: dropped
      "\xe4\xb8\xad",              // no code page 437 character
      "\xff",                      // not UTF-8
      "\xc3",                      // cut-off UTF-8 at the end of input
      "\x1b[1;5",                  // cut off at the end of input
      "\x1b[;u",                   // a character report without a character
  };
  for (const std::string& bytes : cases) {
    EXPECT_TRUE(Keys(bytes).empty()) << Show(bytes);
  }
}

// Keys in one read follow each other in order; a swallowed sequence does not
// eat the key after it.
TEST(KeyDecoder, KeysInOneReadKeepTheirOrder) {
  EXPECT_EQ(Keys("\x1b[1;2C\x1b[1;2C\x1b[1;2B\x1b[2;5~"),
            (std::vector<KeyEvent>{{-77, true}, {-77, true}, {-80, true}, {-146, false}}));
  EXPECT_EQ(Keys("\x1b[A\x1b[A"), (std::vector<KeyEvent>{{-72, false}, {-72, false}}));
  EXPECT_EQ(Keys("\x1b[Ix\x1b[99~y"), (std::vector<KeyEvent>{{'x', false}, {'y', false}}));
  // A control sequence cut off by a byte that cannot belong to it.
  EXPECT_EQ(Keys("\x1b[1;\rz"), (std::vector<KeyEvent>{{13, false}, {'z', false}}));
  EXPECT_EQ(Keys("\x1b\x1b"), (std::vector<KeyEvent>{{27, false}, {27, false}}));
  EXPECT_EQ(Keys("\x1b\x1bx"), (std::vector<KeyEvent>{{27, false}, {-45, false}}));
}

// Where the terminal's reads are cut does not change the keys: every string
// decodes the same whole and in pieces of any size. Over-long sequences are
// dropped whole in either case.
TEST(KeyDecoder, ReadBoundariesDoNotMatter) {
  const std::string longSeq = "\x1b[" + std::string(100, '1') + ";2~";
  const std::string inputs[] = {
      "\x1b[1;2Ax\x1bOP\x1b[[E\xc3\xa9\x1b" "c\r",
      longSeq + "x",
      "\x1b\x1b[" + std::string(80, ';') + "Az",
      "\x1b[200~a\r\nb\x1b[201~\x1b[3;2~",
      "\x1b[<0;3;4M\x1b[<0;3;4mq",
      "\x1b[" + std::string(70, '2') + "$k",
  };
  for (const std::string& bytes : inputs) {
    const auto whole = DecodeBytes(bytes);
    for (std::size_t step = 1; step <= 7; ++step) {
      KeyDecoder d;
      std::vector<InputEvent> cut;
      InputEvent e;
      for (std::size_t pos = 0; pos < bytes.size(); pos += step) {
        d.Feed(std::string_view(bytes).substr(pos, step));
        while (d.Next(e, false)) cut.push_back(e);
      }
      while (d.Next(e, true)) cut.push_back(e);
      EXPECT_EQ(cut, whole) << Show(bytes) << " in pieces of " << step;
    }
  }
  EXPECT_EQ(Keys(longSeq + "x"), (std::vector<KeyEvent>{{'x', false}}));
}

// Escape, Alt and split reads: a lone ESC is held until the caller says the
// Escape delay has passed; ESC and a key in one read are Alt-key; a sequence
// split across reads is put together.
TEST(KeyDecoder, EscapeWaitsForTheDelayAndSplitReadsJoin) {
  KeyDecoder d;
  InputEvent e;
  d.Feed("\x1b");
  EXPECT_FALSE(d.Next(e, false));
  EXPECT_TRUE(d.HasPending());
  EXPECT_TRUE(d.Next(e, true));
  EXPECT_EQ(e.key, (KeyEvent{27, false}));
  EXPECT_FALSE(d.HasPending());

  // ESC, then 'c' before the delay ran out: Alt-C.
  d.Feed("\x1b");
  EXPECT_FALSE(d.Next(e, false));
  d.Feed("c");
  EXPECT_TRUE(d.Next(e, false));
  EXPECT_EQ(e.key, (KeyEvent{-46, false}));

  // A sequence split byte by byte.
  const std::string seq = "\x1b[1;5D";
  for (char c : seq) {
    EXPECT_FALSE(d.Next(e, false));
    d.Feed(std::string(1, c));
  }
  EXPECT_TRUE(d.Next(e, false));
  EXPECT_EQ(e.key, (KeyEvent{-115, false}));

  // UTF-8 split across reads.
  d.Feed("\xc3");
  EXPECT_FALSE(d.Next(e, false));
  d.Feed("\xa9");
  EXPECT_TRUE(d.Next(e, false));
  EXPECT_EQ(e.key, (KeyEvent{130, false}));

  // An incomplete sequence resolved by the delay is dropped, and what comes
  // after decodes normally.
  d.Feed("\x1b[2");
  EXPECT_FALSE(d.Next(e, false));
  EXPECT_FALSE(d.Next(e, true));
  EXPECT_FALSE(d.HasPending());
  d.Feed("q");
  EXPECT_TRUE(d.Next(e, false));
  EXPECT_EQ(e.key, (KeyEvent{'q', false}));
}

// Pasted text arrives as typed characters marked pasted: line ends as Enter
// (CR LF as one), tabs kept, other control bytes and escape sequences inside
// dropped, UTF-8 mapped; the end marker may arrive in pieces. Keys after the
// paste are typed keys again.
TEST(KeyDecoder, BracketedPasteIsTypedText) {
  const auto pasted = [](int code) { return KeyEvent{code, false, true}; };
  EXPECT_EQ(Keys("\x1b[200~ab\r\ncd\ne\tf\x03\x1b[Ag\xc3\xa9\x1b[201~z"),
            (std::vector<KeyEvent>{pasted('a'), pasted('b'), pasted(13), pasted('c'),
                                   pasted('d'), pasted(13), pasted('e'), pasted(9),
                                   pasted('f'), pasted('['), pasted('A'), pasted('g'),
                                   pasted(130), {'z', false}}));

  KeyDecoder d;
  InputEvent e;
  d.Feed("\x1b[200~x\x1b[20");
  EXPECT_TRUE(d.Next(e, false));
  EXPECT_EQ(e.key.code, 'x');
  EXPECT_FALSE(d.Next(e, false));
  EXPECT_TRUE(d.InPaste());
  d.Feed("1~\x1b");
  EXPECT_FALSE(d.Next(e, false));
  EXPECT_FALSE(d.InPaste());
  EXPECT_TRUE(d.Next(e, true));
  EXPECT_EQ(e.key.code, 27);
}

TEST(KeyDecoder, MouseReports) {
  struct MouseCase {
    std::string bytes;
    MouseReport report;
  };
  using A = MouseReport::Action;
  const MouseCase cases[] = {
      {"\x1b[<0;10;5M", {5, 10, 1, A::kPress}},
      {"\x1b[<0;10;5m", {5, 10, 1, A::kRelease}},
      {"\x1b[<2;80;25M", {25, 80, 2, A::kPress}},
      {"\x1b[<1;1;1M", {1, 1, 4, A::kPress}},
      {"\x1b[<32;12;7M", {7, 12, 0, A::kMove}},
      {"\x1b[M !!", {1, 1, 1, A::kPress}},
  };
  for (const MouseCase& c : cases) {
    const auto events = DecodeBytes(c.bytes);
    ASSERT_EQ(events.size(), 1u) << Show(c.bytes);
    EXPECT_TRUE(events[0].isMouse) << Show(c.bytes);
    EXPECT_EQ(events[0].mouse, c.report) << Show(c.bytes);
  }
}

TEST(KeyDecoder, EscapeDelayComesFromTheEnvironment) {
  struct EnvCase {
    const char* value;
    int ms;
  };
  const EnvCase cases[] = {{nullptr, 25}, {"", 25}, {"100", 100}, {"0", 0},
                           {"abc", 25}, {"-5", 25}, {"99999", 25}};
  for (const EnvCase& c : cases) {
    if (c.value == nullptr) {
      unsetenv("ESCDELAY");
    } else {
      setenv("ESCDELAY", c.value, 1);
    }
    EXPECT_EQ(tal::EscapeDelayMs(), c.ms) << (c.value ? c.value : "(unset)");
  }
  unsetenv("ESCDELAY");
}

}  // namespace
