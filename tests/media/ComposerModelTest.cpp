// The composer's model without widgets: the text it writes, the tokens it reads back, the
// header, the limits, and the tables the staff places and draws notes by. Messages go through
// the scripted headless dialogs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/services/LogoDialogs.h"
#include "core/services/Service.h"
#include "media/ComposerModel.h"

namespace {

// Messages and questions go to the headless dialogs; beeps are counted.
class tCountingHost : public tComposerHost {
 public:
  // The count only grows, and one host can serve several models in a test, so a test that checks
  // it resets it first.
  int beeps = 0;
  void Beep() override { ++beeps; }
};

class ComposerModelTest : public ::testing::Test {
 protected:
  // The body runs once all the members exist, so the address of host is good here even though host
  // is declared after model.
  ComposerModelTest() { model.SetHost(&host); }
  tComposerModel model{4, 120, 0};
  tCountingHost host;
  tHeadlessDialogs dialogs;
  // Declared after dialogs, so it is destroyed first and the dialogs outlive their installation as
  // the service.
  tScopedService<tDialogServices> installed{gDialogServices, dialogs};

  // The last message shown, empty when none.
  std::string LastMessage() const {
    // Calling back() on an empty vector is undefined, hence the test for empty.
    return dialogs.messages.empty() ? std::string() : dialogs.messages.back().message;
  }
};

// Semitones run from 1 for C to 12 for B, and 0 is a rest. Spelling 1 names a black key as a sharp
// and 0 as a flat, so Note(4, 3) is D# of octave 3 and the same with spelling 0 is Eb.
tComposerNote Note(int32_t semitone, int32_t octave, int32_t length = 4, bool dotted = false,
                   uint8_t spelling = 1) {
  tComposerNote n;
  n.semitone = semitone;
  n.octave = int16_t(octave);
  n.length = int16_t(length);
  n.dotted = dotted;
  n.spelling = spelling;
  return n;
}

// The octave tokens are not items: seven tokens go in and five items come out. Letters are written
// in upper case, so the flat of 2Bb. comes back as 2BB.
TEST_F(ComposerModelTest, TheTextIsTheHeaderThenOneTokenPerItem) {
  EXPECT_EQ(model.Text(), "S0 I0 T120 L4");
  ASSERT_TRUE(model.LoadMelodyText("O3 C D 8E. P O2 2Bb.", false));
  EXPECT_EQ(model.Text(), "S0 I0 T120 L4 O3 C D 8E. P O2 2BB.");
  ASSERT_EQ(model.Count(), 5);
  // The 8E. token: E is semitone 5, the octave still comes from the O3 before it, 8 is the length
  // and the point sets dotted.
  EXPECT_EQ(model.Items()[2], Note(5, 3, 8, true, 1));
  EXPECT_TRUE(model.Items()[3].IsRest());
  // A change in the middle rewrites everything the same way.
  ASSERT_TRUE(model.RebuildText());
  EXPECT_EQ(model.Text(), "S0 I0 T120 L4 O3 C D 8E. P O2 2BB.");
  EXPECT_TRUE(dialogs.messages.empty());
}

// An octave token is written only where a note's octave differs from that of the note before it.
// The rest does not disturb this, so D after P needs no second O3, while E and F each need a
// token.
TEST_F(ComposerModelTest, ARestWritesNoOctaveAndOneOctaveTokenServesTheNotesAfterIt) {
  ASSERT_TRUE(model.LoadMelodyText("C P D O4 E O3 F", false));
  EXPECT_EQ(model.Text(), "S0 I0 T120 L4 O3 C P D O4 E O3 F");
}

TEST_F(ComposerModelTest, EverySemitoneIsSpelledBothWays) {
  ASSERT_TRUE(model.LoadMelodyText("C C# D D# E F F# G G# A A# B", false));
  EXPECT_EQ(model.Text(), "S0 I0 T120 L4 O3 C C# D D# E F F# G G# A A# B");
  model.EraseAll();
  // H is another name for B, so h reads as semitone 12 and hb as 11, and both are written back
  // with the letter B. No octave token is given, and the notes land in octave 3 again after
  // EraseAll.
  ASSERT_TRUE(model.LoadMelodyText("c db d eb e f gb g ab a bb h hb", false));
  EXPECT_EQ(model.Text(), "S0 I0 T120 L4 O3 C DB D EB E F GB G AB A BB B BB");
  ASSERT_EQ(model.Count(), 13);
  // Stops at 12 because the thirteenth item, hb, repeats semitone 11 and would break the rising
  // sequence.
  for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(model.Items()[size_t(i)].semitone, i + 1) << i;
  EXPECT_EQ(model.Items()[1].spelling, 0);
}

// A token of the body has one of three results: an item fills the note, noItem changes only the
// running octave or default length, and invalid is refused. T, S, I, V and W tokens are all
// refused here.
TEST_F(ComposerModelTest, TokensOfTheBody) {
  struct tCase {
    const char* token;
    tComposerModel::tParse parse;
    int32_t semitone, length, octave;
  };
  using P = tComposerModel::tParse;
  // O# and Ob step the octave from 3 to 4 or 2, and a length of 0 means the default one.
  // 4294967300 is 2^32 + 4: cut to 32 bits it would turn into the valid length 4, so the row
  // proves that the number is not wrapped. For invalid rows the last three columns are fillers.
  const tCase cases[] = {
      {"C", P::item, 1, 4, 3},     {"c", P::item, 1, 4, 3},      {"H", P::item, 12, 4, 3},
      {"Hb", P::item, 11, 4, 3},   {"A#", P::item, 11, 4, 3},    {"64C", P::item, 1, 64, 3},
      {"0C", P::item, 1, 4, 3},    {"C.", P::item, 1, 4, 3},     {"8P.", P::item, 0, 8, 3},
      {"R", P::noItem, 0, 4, 3},   {"O#", P::noItem, 0, 4, 4},   {"Ob", P::noItem, 0, 4, 2},
      {"L8", P::noItem, 0, 8, 3},  {"P", P::item, 0, 4, 3},      {"V", P::invalid, 0, 0, 0},
      {"W3", P::invalid, 0, 0, 0}, {"T5", P::invalid, 0, 0, 0},  {"S1", P::invalid, 0, 0, 0},
      {"I2", P::invalid, 0, 0, 0}, {"E#", P::invalid, 0, 0, 0},  {"Cb", P::invalid, 0, 0, 0},
      {"3C", P::invalid, 0, 0, 0}, {"128C", P::invalid, 0, 0, 0}, {"O0", P::invalid, 0, 0, 0},
      {"O5", P::invalid, 0, 0, 0}, {"O", P::invalid, 0, 0, 0},   {"C.x", P::invalid, 0, 0, 0},
      {"L3", P::invalid, 0, 0, 0}, {"4294967300C", P::invalid, 0, 0, 0},
      {"P#", P::invalid, 0, 0, 0}, {"8R", P::invalid, 0, 0, 0},
  };
  for (const tCase& c : cases) {
    // A new state for each token, so that an L8 or O# does not leak into the next row. The rows
    // count on it starting with length 4 and octave 3.
    tComposerModel::tParseState state;
    tComposerNote note;
    // No real note has -1, so finding it again after a noItem token shows that the parser left the
    // note alone.
    note.semitone = -1;
    const P parsed = model.ParseComposerToken(c.token, state, note);
    EXPECT_EQ(int(parsed), int(c.parse)) << c.token;
    if (parsed == P::item) {
      EXPECT_EQ(note.semitone, c.semitone) << c.token;
      EXPECT_EQ(note.length, c.length) << c.token;
      EXPECT_EQ(note.octave, c.octave) << c.token;
    } else if (parsed == P::noItem) {
      EXPECT_EQ(state.defaultLength, c.length) << c.token;
      EXPECT_EQ(state.octave, c.octave) << c.token;
      EXPECT_EQ(note.semitone, -1) << c.token;
    }
  }
}

// Loading is all or nothing: E and F are valid and come before the bad token, yet neither may stay
// in the melody.
TEST_F(ComposerModelTest, AnInvalidTokenLeavesTheMelodyAsItWas) {
  ASSERT_TRUE(model.LoadMelodyText("C D", false));
  const std::string before = model.Text();
  for (const char* bad : {"V", "W3", "T5", "S1", "I2", "E#", "Cb", "3C", "128C", "O0", "O5", "O",
                          "C.x", "L3", "4294967300C"}) {
    // Cleared for each token, so that the count of one below belongs to this load alone.
    dialogs.messages.clear();
    EXPECT_FALSE(model.LoadMelodyText(std::string("E F ") + bad + " G", false)) << bad;
    EXPECT_EQ(model.Count(), 2) << bad;
    EXPECT_EQ(model.Text(), before) << bad;
    ASSERT_EQ(dialogs.messages.size(), 1u) << bad;
    // The space after the token makes sure the message names it whole, so that O is not found in a
    // longer token such as O5.
    EXPECT_NE(LastMessage().find(std::string(bad) + " "), std::string::npos) << LastMessage();
  }
}

// Some values are adjusted and others refused: T0 becomes T1 and I128 becomes I1, while I129, S15
// and T70000 fail the whole load. The header tokens may come in any order, but the text writes
// them as S, I, T, L.
TEST_F(ComposerModelTest, HeaderTokens) {
  struct tCase {
    const char* text;
    bool loads;
    const char* result;   // the text afterwards
    const char* message;  // part of the message shown, nullptr for none
  };
  const tCase cases[] = {
      {"I5 T90 S2 C", true, "S2 I5 T90 L4 O3 C", nullptr},
      {"T0", true, "S0 I0 T1 L4", nullptr},
      {"I128", true, "S0 I1 T120 L4", nullptr},
      {"I129 C", false, "S0 I0 T120 L4", "I129"},
      {"I99999999999 C", false, "S0 I0 T120 L4", "I99999999999"},
      {"S15 C", false, "S0 I0 T120 L4", "S15"},
      {"T70000 C", false, "S0 I0 T120 L4", "T70000"},
      {"T12X C", false, "S0 I0 T120 L4", "not hold a melody"},
  };
  for (const tCase& c : cases) {
    // A new model for each row, because a header that loads changes the settings and later rows
    // expect the starting ones.
    tComposerModel fresh(4, 120, 0);
    fresh.SetHost(&host);
    dialogs.messages.clear();
    EXPECT_EQ(fresh.LoadMelodyText(c.text, false), c.loads) << c.text;
    EXPECT_EQ(fresh.Text(), c.result) << c.text;
    if (c.message) {
      ASSERT_EQ(dialogs.messages.size(), 1u) << c.text;
      EXPECT_NE(LastMessage().find(c.message), std::string::npos) << LastMessage();
    } else {
      EXPECT_TRUE(dialogs.messages.empty()) << c.text;
    }
  }
}

TEST_F(ComposerModelTest, AScaleIsTakenOnlyWhileThereAreNoNotes) {
  ASSERT_TRUE(model.LoadMelodyText("S3 C", false));
  EXPECT_EQ(model.Scale(), 3);
  // The load succeeds and appends D; only the S5 is passed over, since the melody already holds a
  // C.
  ASSERT_TRUE(model.LoadMelodyText("S5 D", false));
  EXPECT_EQ(model.Scale(), 3);
  EXPECT_EQ(model.Text(), "S3 I0 T120 L4 O3 C D");
}

TEST_F(ComposerModelTest, PastingAnotherTempoAsksAndCancelKeepsEverything) {
  int32_t hostTempo = 120;
  // Mirrors what the model reports, so the test can tell a tempo that was really taken from one
  // that was only asked about.
  model.OnTempo = [&](int32_t t) { hostTempo = t; };
  ASSERT_TRUE(model.LoadMelodyText("C D", false));
  const std::string before = model.Text();
  // Cancel must stop the paste before anything is applied: neither the notes nor the tempo change,
  // and the callback reports no new tempo.
  dialogs.scriptedResults = {mrCancel};
  EXPECT_FALSE(model.Paste(true, "[T200 C D E]"));
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_NE(LastMessage().find("tempo"), std::string::npos);
  EXPECT_EQ(dialogs.messages[0].buttons, Btn(mbYes) | Btn(mbNo) | Btn(mbCancel));
  EXPECT_EQ(model.Text(), before);
  EXPECT_EQ(model.Tempo(), 120);
  EXPECT_EQ(hostTempo, 120);

  // No keeps the tempo and appends; Yes takes it.
  dialogs.scriptedResults = {mrNo};
  EXPECT_TRUE(model.Paste(true, "[T200 E]"));
  EXPECT_EQ(model.Text(), "S0 I0 T120 L4 O3 C D E");
  dialogs.scriptedResults = {mrYes};
  // The brackets are optional when pasting, but CopyText adds them.
  EXPECT_TRUE(model.Paste(true, "T200 F"));
  EXPECT_EQ(model.Text(), "S0 I0 T200 L4 O3 C D E F");
  EXPECT_EQ(hostTempo, 200);
  EXPECT_EQ(model.CopyText(), "[S0 I0 T200 L4 O3 C D E F]");
}

// Refusals come at different stages: no text, a bracket left open, more than 2048 characters
// between the brackets, then a token that does not parse. Each shows one message and leaves the
// melody empty.
TEST_F(ComposerModelTest, PasteRefusesWhatIsNoMelody) {
  const struct {
    bool present;
    std::string text;
    const char* message;
  } cases[] = {
      {false, "", "holds no text"},
      {true, "", "holds no text"},
      {true, "[C D", "not hold a melody"},
      {true, "[" + std::string(2049, 'C') + "]", "not hold a melody"},
      {true, "[C V]", "V is not"},
  };
  for (const auto& c : cases) {
    dialogs.messages.clear();
    EXPECT_FALSE(model.Paste(c.present, c.text)) << c.text.substr(0, 10);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(LastMessage().find(c.message), std::string::npos) << LastMessage();
    EXPECT_EQ(dialogs.messages[0].caption, "Paste");
    EXPECT_EQ(model.Text(), "S0 I0 T120 L4");
  }
  // 2050 characters with brackets are still a melody of 2048 and too many notes.
  dialogs.messages.clear();
  std::string melody;
  // Each round adds two characters, so 1024 rounds give exactly 2048. The length check passes, and
  // the 1024 notes then fail at the cap of 128.
  for (int i = 0; i < 1024; ++i) melody += "C ";
  EXPECT_FALSE(model.Paste(true, "[" + melody.substr(0, 2048) + "]"));
  EXPECT_NE(LastMessage().find("too many notes"), std::string::npos) << LastMessage();
}

TEST_F(ComposerModelTest, TheItemCapAndTheTextLimit) {
  // The index equals the current count, so each call appends, up to the cap of 128 items.
  for (int32_t i = 0; i < 128; ++i) ASSERT_TRUE(model.InsertNote(Note(1, 3), true, i));
  EXPECT_FALSE(model.InsertNote(Note(3, 3), true, 128));
  // The cap holds for an insertion in the middle as well as for an append.
  EXPECT_FALSE(model.InsertNote(Note(3, 3), false, 5));
  EXPECT_EQ(model.Count(), 128);

  tComposerModel other(4, 120, 0);
  other.SetHost(&host);
  ASSERT_TRUE(other.LoadMelodyText("C D", false));
  std::string notes;
  for (int i = 0; i < 129; ++i) notes += "E ";
  EXPECT_FALSE(other.LoadMelodyText(notes, false));
  EXPECT_NE(LastMessage().find("too many notes"), std::string::npos);
  EXPECT_EQ(other.Text(), "S0 I0 T120 L4 O3 C D");
  EXPECT_EQ(other.Count(), 2);

  // With the limit lowered to 40, an insertion in the middle that passes it beeps.
  tComposerModel small(4, 120, 0, 4, 40);
  small.SetHost(&host);
  ASSERT_TRUE(small.LoadMelodyText("C D E F G A B O4 C D", false));
  const std::string before = small.Text();  // "S0 I0 T120 L4 O3 C D E F G A B O4 C D": 37
  ASSERT_EQ(before.size(), 37u);
  const std::vector<tComposerNote> items = small.Items();
  // Set to zero so that only the refused insertion is counted.
  host.beeps = 0;
  // A C of octave 1 before F needs O1 ahead of it and O3 again after it. That adds the 8
  // characters of " O1 C O3" and makes 45, over the limit of 40. The C of octave 3 below adds only
  // 2 and makes 39.
  EXPECT_FALSE(small.InsertNote(Note(1, 1), false, 3));
  EXPECT_EQ(host.beeps, 1);
  EXPECT_EQ(small.Text(), before);
  EXPECT_EQ(small.Items(), items);
  // A change that fits is taken.
  EXPECT_TRUE(small.InsertNote(Note(1, 3), false, 0));
  EXPECT_EQ(small.Text(), "S0 I0 T120 L4 O3 C C D E F G A B O4 C D");
}

// The callback gets the old and the new instrument. Choosing the current one succeeds without a
// call, and 128 is turned into 1 before it is reported.
TEST_F(ComposerModelTest, SelectInstrumentMovesTheButtons) {
  std::vector<std::pair<int32_t, int32_t>> changes;
  model.OnInstrument = [&](int32_t old, int32_t now) { changes.push_back({old, now}); };
  EXPECT_TRUE(model.SelectInstrument(0));
  EXPECT_TRUE(changes.empty());
  EXPECT_TRUE(model.SelectInstrument(128));
  EXPECT_EQ(model.Instrument(), 1);
  EXPECT_TRUE(model.SelectInstrument(19));
  EXPECT_EQ(model.Text(), "S0 I19 T120 L4");
  const std::vector<std::pair<int32_t, int32_t>> expected = {{0, 1}, {1, 19}};
  EXPECT_EQ(changes, expected);
  // Refused by the limit: nothing moves.
  tComposerModel small(4, 120, 0, 4, 13);
  // The starting text already fills the limit of 13 characters, and I100 would make it 15.
  EXPECT_FALSE(small.SelectInstrument(100));
  EXPECT_EQ(small.Instrument(), 0);
  EXPECT_EQ(small.Text(), "S0 I0 T120 L4");
}

TEST_F(ComposerModelTest, ChangesRemovalsAndMoves) {
  ASSERT_TRUE(model.LoadMelodyText("C D E", false));
  ASSERT_TRUE(model.ReplaceNote(1, Note(4, 3, 4, false, 1)));
  EXPECT_EQ(model.Text(), "S0 I0 T120 L4 O3 C D# E");
  // The target index counts positions before the note is taken out: in C D# E, 3 is the place
  // after E. The note given replaces the moved one, so the C arrives in octave 4.
  ASSERT_TRUE(model.MoveNote(0, 3, Note(1, 4)));
  EXPECT_EQ(model.Text(), "S0 I0 T120 L4 O3 D# E O4 C");
  ASSERT_TRUE(model.RemoveNote(1));
  EXPECT_EQ(model.Text(), "S0 I0 T120 L4 O3 D# O4 C");
  ASSERT_TRUE(model.SetTempo(0));
  EXPECT_EQ(model.Text(), "S0 I0 T1 L4 O3 D# O4 C");
  // Unlike an S token in loaded text, SetScale works while there are notes. They keep their pitch
  // and spelling, and only the header changes.
  ASSERT_TRUE(model.SetScale(9));
  EXPECT_EQ(model.Text(), "S9 I0 T1 L4 O3 D# O4 C");
}

// --- tables ---

TEST(ComposerTables, ScalesAlterTheirNotes) {
  // Steps C D E F G A B as a string of +, - and blank per scale.
  const char* const expected[15] = {
      "       ", "   +   ", "+  +   ", "+  ++  ", "++ ++  ", "++ +++ ", "++++++ ", "+++++++",
      "      -", "  -   -", "  -  --", " --  --", " -- ---", "--- ---", "-------"};
  // Scales 1 to 7 have that many sharps, and 8 to 14 have one to seven flats. Scale 9 has two, on
  // E and B.
  for (int32_t scale = 0; scale < 15; ++scale) {
    std::string got;
    for (int32_t step = 0; step < 7; ++step) {
      // Only the sign of the alteration is compared, not its size.
      const int32_t a = ScaleAlteration(scale, step);
      got += a > 0 ? '+' : a < 0 ? '-' : ' ';
    }
    EXPECT_EQ(got, expected[scale]) << scale;
  }
}

TEST(ComposerTables, StaffLayoutsAndHeads) {
  const tStaffLayout four = StaffLayoutFor(4), one = StaffLayoutFor(1);
  EXPECT_EQ(four.lowestOctave, 1);
  EXPECT_EQ(four.SystemHeight(), 136);
  EXPECT_EQ(one.lowestOctave, 2);
  EXPECT_EQ(one.SystemHeight(), 64);
  EXPECT_EQ(StaffLayoutFor(3).below, 6);
  EXPECT_EQ(StaffLayoutFor(2).above, 3);
  for (int32_t octaves = 1; octaves <= 4; ++octaves) {
    const tStaffLayout layout = StaffLayoutFor(octaves);
    const int32_t bottom = 200;
    // E of octave 2 sits on the bottom line.
    EXPECT_EQ(NoteHeadY(layout, bottom, 2, 2), bottom - 8 * layout.below);
    // A step is 4 pixels high, and the rows from one above the head's y to two below it belong to
    // that step. With four octaves, d = 15 is octave 1 + 15 / 7 = 3 and step 15 % 7 = 1, the D of
    // octave 3.
    for (int32_t d = 0; d < 7 * octaves; ++d) {
      const int32_t y = NoteHeadY(layout, bottom, layout.lowestOctave + d / 7, d % 7);
      EXPECT_EQ(DiatonicAt(layout, bottom, y), d);
      EXPECT_EQ(DiatonicAt(layout, bottom, y - 1), d);
      EXPECT_EQ(DiatonicAt(layout, bottom, y + 2), d);
    }
    // One row below the band of the lowest C, and then the band of the C above the top octave:
    // both lie outside the range and give -1.
    EXPECT_EQ(DiatonicAt(layout, bottom, NoteHeadY(layout, bottom, layout.lowestOctave, 0) + 3),
              -1);
    EXPECT_EQ(DiatonicAt(layout, bottom,
                         NoteHeadY(layout, bottom, layout.lowestOctave + octaves, 0) + 1),
              -1);
  }
}

// The diatonic number counts white keys from the lowest C of the layout. With four octaves that is
// C of octave 1, so 14 is C3 and 20 is B3. An alteration may cross into the next octave, as B#3
// becomes C4, but is refused when it would leave octaves 1 to 4.
TEST(ComposerTables, PlacementFollowsTheScaleAndTheModifiers) {
  const tStaffLayout layout = StaffLayoutFor(4);
  struct tCase {
    int32_t scale, diatonic;
    tNoteModifier modifier;
    bool placed;
    int32_t semitone, octave;
    uint8_t spelling;
  };
  const tCase cases[] = {
      {0, 14, tNoteModifier::none, true, 1, 3, 0},    // C3
      {0, 14, tNoteModifier::sharp, true, 2, 3, 1},   // C#3
      {0, 15, tNoteModifier::flat, true, 2, 3, 0},    // Db3
      {1, 17, tNoteModifier::none, true, 7, 3, 1},    // F# in G major
      {8, 20, tNoteModifier::none, true, 11, 3, 0},   // Bb in F major
      {0, 20, tNoteModifier::sharp, true, 1, 4, 1},   // B#3 is C4
      {0, 0, tNoteModifier::flat, false, 0, 0, 0},    // Cb1 leaves the octaves
      {0, 27, tNoteModifier::sharp, false, 0, 0, 0},  // B#4 too
      {14, 7, tNoteModifier::none, true, 12, 1, 0},   // Cb2 is B1
  };
  for (const tCase& c : cases) {
    tComposerNote note;
    EXPECT_EQ(PlaceNote(layout, c.scale, c.diatonic, c.modifier, false, note), c.placed)
        << c.scale << " " << c.diatonic;
    // When placing fails, only the returned false is checked, not the note.
    if (!c.placed) continue;
    EXPECT_EQ(note.semitone, c.semitone) << c.scale << " " << c.diatonic;
    EXPECT_EQ(note.octave, c.octave) << c.scale << " " << c.diatonic;
    EXPECT_EQ(note.spelling, c.spelling) << c.scale << " " << c.diatonic;
  }
  tComposerNote rest;
  // For a rest the sharp has no effect: the result is still a rest.
  ASSERT_TRUE(PlaceNote(layout, 0, 16, tNoteModifier::sharp, true, rest));
  EXPECT_TRUE(rest.IsRest());
}

// A note is drawn on the line that the scale already alters to its pitch, so it needs no sign. In
// scale 7, C3 becomes B# of octave 2. C1 would need octave 0, so it stays on its own step with a
// natural.
TEST(ComposerTables, TheDisplayRule) {
  using S = tNoteSign;
  struct tCase {
    int32_t scale;
    tComposerNote note;
    tNoteDisplay shown;
  };
  const tCase cases[] = {
      {7, Note(1, 3), {6, 2, S::none}},           // C drawn as B#
      {7, Note(1, 1), {0, 1, S::natural}},        // not below octave 1
      {6, Note(6, 3), {2, 3, S::none}},           // F drawn as E#
      {13, Note(12, 2), {0, 3, S::none}},         // B drawn as Cb
      {14, Note(5, 3), {3, 3, S::none}},          // E drawn as Fb
      {1, Note(7, 3, 4, false, 1), {3, 3, S::none}},     // F# in G major: no sign
      {1, Note(6, 3), {3, 3, S::natural}},               // F natural
      {0, Note(4, 3, 4, false, 1), {1, 3, S::sharp}},    // D#
      {0, Note(4, 3, 4, false, 0), {2, 3, S::flat}},     // Eb
      {8, Note(11, 3, 4, false, 1), {6, 3, S::none}},    // A# in F major is its Bb
      {0, Note(5, 2), {2, 2, S::none}},
  };
  for (const tCase& c : cases) {
    EXPECT_EQ(DisplayNote(c.scale, c.note), c.shown)
        << c.scale << " " << c.note.semitone << " " << c.note.octave;
  }
  // Semitone 2 sits on step 1 as Db and on step 0 as C#: the spelling alone decides the line.
  EXPECT_EQ(StaffStep(2, 0), 1);
  EXPECT_EQ(StaffStep(2, 1), 0);
}

}  // namespace
