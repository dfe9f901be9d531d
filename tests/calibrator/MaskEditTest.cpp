// The masked edit with the old class library's mask syntax, on every mask the programs use.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QTest>
#include <string>

#include "base/Exceptions.h"
#include "widgets/MaskEdit.h"

namespace {

using widgets::FormatMaskText;
using widgets::TEditMask;
using widgets::TMaskEdit;

constexpr const char* kCoord =
    "000\xB0"
    "00.000 >L;0;_";

// ---- What the field shows for a text and what the program reads back -------------------------
struct FormatCase {
    const char* mask;
    const char* text;      // set by the program
    const char* shown;     // the edit text
    const char* readBack;  // Text afterwards
};
class MaskFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(MaskFormat, ShowsAndReadsBack) {
    const FormatCase c = GetParam();
    const TEditMask m(c.mask);
    EXPECT_EQ(m.EditTextOf(c.text), c.shown);
    EXPECT_EQ(m.TextOf(c.shown), c.readBack);
    TMaskEdit e;
    e.SetEditMask(c.mask);
    e.SetText(c.text);
    EXPECT_EQ(e.EditText(), c.shown);
    EXPECT_EQ(e.Text(), c.readBack);
    // At the widget edge the degree sign is U+00B0.
    EXPECT_EQ(e.text(), widgets::ToQt(c.shown));
}

INSTANTIATE_TEST_SUITE_P(
    EveryMask, MaskFormat,
    ::testing::Values(
        FormatCase{kCoord, "05030000N",
                   "050\xB0"
                   "30.000 N",
                   "05030000N"},
        FormatCase{kCoord, "00405250W",
                   "004\xB0"
                   "05.250 W",
                   "00405250W"},
        FormatCase{kCoord, "00000000E",
                   "000\xB0"
                   "00.000 E",
                   "00000000E"},
        // Blanks inside stay blanks in the text; unfilled places at the end are dropped.
        FormatCase{kCoord, "0500 000N",
                   "050\xB0"
                   "0_.000 N",
                   "0500 000N"},
        FormatCase{kCoord, "05000000",
                   "050\xB0"
                   "00.000 _",
                   "05000000"},
        FormatCase{kCoord, "",
                   "___\xB0"
                   "__.___ _",
                   ""},
        FormatCase{"99999999;0;_", "200000", "200000__", "200000"},
        FormatCase{"99999999;0;_", "0", "0_______", "0"},
        FormatCase{"99999999;0;_", "123456789", "12345678", "12345678"},
        FormatCase{"00.0 kt;0;_", "065", "06.5 kt", "065"},
        FormatCase{"00.0kt;0;_", "065", "06.5kt", "065"},
        FormatCase{"0.00 nm;0;_", "100", "1.00 nm", "100"},
        FormatCase{"0.00nm;0;_", "100", "1.00nm", "100"},
        FormatCase{"000.0nm;0;_", "0123", "012.3nm", "0123"},
        FormatCase{"99.9;0;_", "065", "06.5", "065"}, FormatCase{"99.9;0;_", "6", "6_._", "6"},
        FormatCase{"9.99;0;_", "100", "1.00", "100"}, FormatCase{">LL;1;_", "GP", "GP", "GP"},
        FormatCase{">LL;1;_", "G", "G_", "G"},
        // Literals kept (";1"): the text carries them in their places.
        FormatCase{"00:00;1;_", "12:3", "12:3_", "12:3"},
        FormatCase{"00:00;1;_", "12", "12:__", "12"},
        // Other blank characters and an escaped mask character.
        FormatCase{"\\L000;0;*", "42", "L42*", "42"}, FormatCase{"!999;0;_", "7", "__7", "7"}));

TEST(MaskParse, PlacesAndFields) {
    const TEditMask m(kCoord);
    ASSERT_EQ(m.Size(), 12u);
    EXPECT_FALSE(m.SaveLiterals());
    EXPECT_EQ(m.Blank(), '_');
    EXPECT_EQ(m.Place(0).Kind, TEditMask::mkDigit);  // "0" is a required digit
    EXPECT_EQ(m.Place(3).Literal, '\xB0');
    EXPECT_EQ(m.Place(6).Literal, '.');
    EXPECT_EQ(m.Place(10).Literal, ' ');
    EXPECT_EQ(m.Place(11).Kind, TEditMask::mkLetter);
    EXPECT_EQ(m.Place(11).Case, 1);
    EXPECT_EQ(TEditMask("99").Place(0).Kind, TEditMask::mkDigitOpt);  // "9" is optional
    EXPECT_TRUE(TEditMask("99").SaveLiterals());                      // no field: kept
    EXPECT_TRUE(TEditMask("9;1;_").SaveLiterals());
}

// "0" places must be filled for the field to be complete, "9" places need not be.
TEST(MaskParse, RequiredAndOptionalPlaces) {
    const TEditMask coord(kCoord);
    EXPECT_TRUE(
        coord.IsComplete("050\xB0"
                         "30.000 N"));
    EXPECT_FALSE(
        coord.IsComplete("050\xB0"
                         "3_.000 N"));
    EXPECT_FALSE(
        coord.IsComplete("050\xB0"
                         "30.000 _"));
    const TEditMask scale("99999999;0;_");
    EXPECT_TRUE(scale.IsComplete("________"));
    const TEditMask speed("00.0 kt;0;_");
    EXPECT_FALSE(speed.IsComplete("0_.0 kt"));
}

// A text the program reads is complete only when it fills every required place: the blanks that
// Text drops at its end or turns into spaces inside are unfilled places, not missing zeros.
TEST(MaskParse, ATextReadBackIsRefusedWhileAPlaceIsUnfilled) {
    const struct {
        const char* mask;
        const char* text;
        const char* message;  // empty: complete
    } cases[] = {
        {"00.0 kt;0;_", "065", ""},
        {"00.0 kt;0;_", "1", "Speed: '1_._ kt' is not complete."},
        {"00.0 kt;0;_", "1 5", "Speed: '1_.5 kt' is not complete."},
        {"00.0 kt;0;_", "", "Speed: '__._ kt' is not complete."},
        {"0.000 nm;0;_", "2", "Speed: '2.___ nm' is not complete."},
        {kCoord, "05030000N", ""},
        {kCoord, "056",
         "Speed: '056\xB0"
         "__.___ _' is not complete."},
        {kCoord, "05030000",
         "Speed: '050\xB0"
         "30.000 _' is not complete."},
        {">LL;1;_", "GP", ""},
        {">LL;1;_", "X", "Speed: 'X_' is not complete."},
        {"99999999;0;_", "", ""},  // optional places only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " '" + c.text + "'");
        const bool complete = c.message[0] == 0;
        EXPECT_EQ(TEditMask(c.mask).IsCompleteText(c.text), complete);
        std::string message;
        try {
            widgets::RequireComplete(c.mask, c.text, "Speed");
        } catch (const base::EConvertError& e) {
            message = e.what();
        }
        EXPECT_EQ(message, c.message);
    }
}

TEST(MaskFormatText, GridCellsShowLiteralsBetweenTheDigits) {
    EXPECT_EQ(FormatMaskText("00.0kt;0;_", "065"), "06.5kt");
    EXPECT_EQ(FormatMaskText("000.0nm;0;_", "0123"), "012.3nm");
    EXPECT_EQ(FormatMaskText(kCoord, "05030000N"),
              "050\xB0"
              "30.000 N");
    EXPECT_EQ(FormatMaskText("00.0kt;0;_", "06"), "06. kt");
    EXPECT_EQ(FormatMaskText("", "abc"), "abc");
}

// ---- Typing with Qt Test key events
// ---------------------------------------------------------------
struct TypingCase {
    const char* mask;
    const char* initial;
    const char* keys;   // typed after selecting the whole field
    const char* shown;  // edit text afterwards
    const char* text;   // what the program reads
};
class MaskTyping : public ::testing::TestWithParam<TypingCase> {};

TEST_P(MaskTyping, KeysGoThroughTheMask) {
    const TypingCase c = GetParam();
    TMaskEdit e;
    e.SetEditMask(c.mask);
    e.SetText(c.initial);
    e.selectAll();
    QTest::keyClicks(&e, QString::fromLatin1(c.keys));
    EXPECT_EQ(e.EditText(), c.shown);
    EXPECT_EQ(e.Text(), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    EveryMask, MaskTyping,
    ::testing::Values(
        // The cursor steps over the literals; the letter is forced to upper case.
        TypingCase{kCoord, "00000000N", "12345678s",
                   "123\xB0"
                   "45.678 S",
                   "12345678S"},
        // A letter in a digit place is refused; the next digit goes into that place.
        TypingCase{kCoord, "00000000N", "12x45",
                   "124\xB0"
                   "5_.___ _",
                   "1245"},
        // A digit in the letter place is refused.
        TypingCase{kCoord, "00000000N", "123456789",
                   "123\xB0"
                   "45.678 _",
                   "12345678"},
        TypingCase{"99999999;0;_", "200000", "5000", "5000____", "5000"},
        TypingCase{"99999999;0;_", "200000", "12 4", "12_4____", "12 4"},
        TypingCase{"99999999;0;_", "200000", "1e3", "13______", "13"},
        TypingCase{"00.0 kt;0;_", "000", "123", "12.3 kt", "123"},
        TypingCase{"00.0kt;0;_", "000", "065", "06.5kt", "065"},
        TypingCase{"0.00 nm;0;_", "000", "250", "2.50 nm", "250"},
        TypingCase{"0.00nm;0;_", "000", "7", "7.__nm", "7"},
        TypingCase{"000.0nm;0;_", "0000", "0123", "012.3nm", "0123"},
        TypingCase{"99.9;0;_", "000", "6", "6_._", "6"},
        TypingCase{"9.99;0;_", "000", "199", "1.99", "199"},
        TypingCase{">LL;1;_", "GP", "ii", "II", "II"}, TypingCase{">LL;1;_", "GP", "4", "GP", "GP"},
        TypingCase{">LL;1;_", "GP", "a", "A_", "A"}));

TEST(MaskEditKeys, BackspaceAndDeleteBlankPlacesWithoutShifting) {
    TMaskEdit e;
    e.SetEditMask(kCoord);
    e.SetText("05030000N");
    e.setCursorPosition(4);                  // after the degree sign
    QTest::keyClick(&e, Qt::Key_Backspace);  // steps back over the literal
    EXPECT_EQ(e.EditText(),
              "05_\xB0"
              "30.000 N");
    EXPECT_EQ(e.cursorPosition(), 2);
    QTest::keyClick(&e, Qt::Key_Delete);
    EXPECT_EQ(e.EditText(),
              "05_\xB0"
              "30.000 N");   // the place was blank already
    e.setCursorPosition(6);  // on the point: Delete takes the next place
    QTest::keyClick(&e, Qt::Key_Delete);
    EXPECT_EQ(e.EditText(),
              "05_\xB0"
              "30._00 N");
    EXPECT_EQ(e.Text(), "05 30 00N");
    // Typing over a blank place fills it and moves on over the literal.
    e.setCursorPosition(2);
    QTest::keyClick(&e, Qt::Key_7);
    EXPECT_EQ(e.EditText(),
              "057\xB0"
              "30._00 N");
    EXPECT_EQ(e.cursorPosition(), 4);
    EXPECT_TRUE(e.Modified());
}

TEST(MaskEditKeys, EscapeRestoresTheTextOfTheFocusEntry) {
    TMaskEdit e;
    e.SetEditMask("99999999;0;_");
    e.SetText("200000");
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(&e, &in);
    e.selectAll();
    QTest::keyClicks(&e, "42");
    EXPECT_EQ(e.Text(), "42");
    QTest::keyClick(&e, Qt::Key_Escape);
    EXPECT_EQ(e.Text(), "200000");
    // Nothing changed since: Esc goes on to the dialog (its Cancel button).
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&e, &esc);
    EXPECT_FALSE(esc.isAccepted());
}

TEST(MaskEditKeys, PasteTypesUntilARefusedCharacter) {
    TMaskEdit e;
    e.SetEditMask(kCoord);
    e.SetText("");
    QApplication::clipboard()->setText("0123a5");
    e.setCursorPosition(0);
    QTest::keyClick(&e, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(e.EditText(),
              "012\xB0"
              "3_.___ _");
}

TEST(MaskEditKeys, ChangesRunOnChange) {
    TMaskEdit e;
    e.SetEditMask("99999999;0;_");
    int changes = 0;
    e.OnChange = [&](widgets::TObject*) { ++changes; };
    e.SetText("12");
    QTest::keyClick(&e, Qt::Key_3);
    EXPECT_EQ(changes, 2);
}

// As on the old platform, the limit applies to typing and pasting; a text set by the program is
// kept whole, and once the user has shortened it below the limit, typing fills up to the limit.
TEST(PlainEdit, MaxLengthLimitsTypingNotTheProgramsText) {
    widgets::TEdit e;
    e.SetMaxLength(5);
    e.SetText("abcdefgh");
    EXPECT_EQ(e.Text(), "abcdefgh");
    e.setCursorPosition(8);
    QTest::keyClick(&e, Qt::Key_X);
    EXPECT_EQ(e.Text(), "abcdefgh");
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(&e, Qt::Key_Backspace);
    EXPECT_EQ(e.Text(), "abcd");
    QTest::keyClicks(&e, "xyz");
    EXPECT_EQ(e.Text(), "abcdx");
    // A later, shorter text from the program brings the limit back for typing.
    e.SetText("ab");
    e.setCursorPosition(2);
    QTest::keyClicks(&e, "1234");
    EXPECT_EQ(e.Text(), "ab123");
    // A new limit does not cut the text either.
    e.SetMaxLength(2);
    EXPECT_EQ(e.Text(), "ab123");
}

TEST(MaskEditKeys, WithoutAMaskItIsAPlainEdit) {
    TMaskEdit e;
    e.SetMaxLength(5);
    QTest::keyClicks(&e, "abc1234");
    EXPECT_EQ(e.Text(), "abc12");
    e.SetEditMask("00;0;_");  // a new mask keeps the text as far as it fits
    EXPECT_EQ(e.EditText(), "ab");
}

}  // namespace
