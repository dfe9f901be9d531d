// Edits: the plain edit and the masked edit with the old class library's edit masks.
//
// An edit mask has up to three fields separated by ";": the mask itself, whether the literal
// characters are kept in the text ("0": not kept; any other character, or no field: kept), and
// the blank character shown in unfilled places (default "_"). Mask characters:
//   0 required digit      9 optional digit      # optional digit, "+" or "-"
//   L required letter     l optional letter     A required letter or digit   a optional one
//   C required character  c optional character
//   > upper case from here on    < lower case from here on    <> no case change from here on
//   ! unfilled optional places are leading blanks in the text (else trailing)
//   \ the next character is a literal    _ a literal blank    anything else: a literal.
// Beware: Qt's input masks give "0" and "9" the opposite meanings, so this edit does not use
// them; it keeps its own edit text and handles the keys itself.
//
// The edit text is what the field shows: one character per mask place, literals in their places,
// the blank character in unfilled places. The text the program reads (Text) is the edit text
// without the literals (for ";0" masks), without the unfilled places at its end, with unfilled
// places inside turned into blanks: the coordinate mask "000°00.000 >L;0;_" shows "050°00.000 N"
// for the text "05000000N". Texts are bytes of the Windows ANSI code page (the degree sign 0xB0).
#pragma once

#include <QLineEdit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "widgets/Controls.h"

class QKeyEvent;
class QFocusEvent;

namespace widgets {

// One parsed edit mask.
class TEditMask {
  public:
    enum TKind : uint8_t {
        mkLiteral,
        mkDigit,      // 0
        mkDigitOpt,   // 9
        mkDigitSign,  // #
        mkLetter,     // L
        mkLetterOpt,  // l
        mkAlnum,      // A
        mkAlnumOpt,   // a
        mkAny,        // C
        mkAnyOpt,     // c
    };
    struct TPlace {
        TKind Kind = mkLiteral;
        char Literal = ' ';  // the literal's character
        int8_t Case = 0;     // 1 upper, -1 lower, 0 as typed
    };

    TEditMask() = default;
    explicit TEditMask(std::string_view mask);

    bool Empty() const { return places_.empty(); }
    size_t Size() const { return places_.size(); }
    const TPlace& Place(size_t i) const { return places_.at(i); }
    bool IsLiteral(size_t i) const { return places_.at(i).Kind == mkLiteral; }
    bool IsRequired(size_t i) const;
    bool SaveLiterals() const { return saveLiterals_; }
    char Blank() const { return blank_; }
    bool LeadingBlanks() const { return leadingBlanks_; }

    // The edit text for a text the program sets: its characters go into the places in order
    // (for ";1" masks each to its own place, literals skipped); a blank becomes the blank
    // character, missing characters leave places unfilled, extra characters are dropped.
    std::string EditTextOf(std::string_view text) const;
    // The text the program reads from an edit text (see the file comment).
    std::string TextOf(std::string_view editText) const;
    // The edit text with nothing typed: literals and blank characters.
    std::string EmptyEditText() const { return EditTextOf({}); }
    // Every required place of the edit text is filled.
    bool IsComplete(std::string_view editText) const;
    // Every required place is filled by a text the program reads (Text).
    bool IsCompleteText(std::string_view text) const { return IsComplete(EditTextOf(text)); }

    // Whether ch may be typed at place i; stored receives the character kept there (case
    // changed, or the blank character for a blank typed into an optional place).
    bool Accepts(size_t i, char ch, char& stored) const;
    // The first place at or after i that is not a literal; Size() when there is none.
    size_t NextEditable(size_t i) const;
    // The last place before i that is not a literal; npos when there is none.
    size_t PrevEditable(size_t i) const;

    // Typing on an edit text with the cursor at `cursor` and `selLength` characters selected
    // from it. Each returns false (nothing changed) when the key is refused.
    bool TypeChar(std::string& editText, size_t& cursor, size_t selLength, char ch) const;
    bool Backspace(std::string& editText, size_t& cursor, size_t selLength) const;
    bool Delete(std::string& editText, size_t& cursor, size_t selLength) const;
    // Blanks the unfilled places of [from, from + length).
    void Clear(std::string& editText, size_t from, size_t length) const;

  private:
    std::vector<TPlace> places_;
    bool saveLiterals_ = true;
    char blank_ = '_';
    bool leadingBlanks_ = false;
};

// A text formatted through a mask for display (the grid draws its cells so): literals put
// between the text's characters, unfilled places shown as blanks. An empty mask gives the text.
std::string FormatMaskText(std::string_view mask, std::string_view text);

// Raises base::EConvertError "<field>: '<edit text>' is not complete." when text, read through
// mask, leaves a required place unfilled: a half-typed "1_._ kt" is refused, never read as 0.1.
void RequireComplete(std::string_view mask, std::string_view text, const std::string& field);

// The plain edit (one line). MaxLength 0: no limit; the limit holds for typing only, a longer
// text set by the program is kept whole.
class TCustomEdit : public TControlOf<QLineEdit> {
  public:
    explicit TCustomEdit(QWidget* parent = nullptr);
    virtual std::string Text() const;
    virtual void SetText(const std::string& text);
    int32_t MaxLength() const { return maxLength_; }
    virtual void SetMaxLength(int32_t n);
    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool r) { setReadOnly(r); }
    bool Modified() const { return modified_; }
    void SetModified(bool m) { modified_ = m; }
    int32_t SelStart() const;
    void SetSelStart(int32_t s);
    int32_t SelLength() const;
    void SetSelLength(int32_t n);
    void SelectAll() { selectAll(); }
    TFont& Font() { return font_; }
    // Runs after every change of the text, by the user or the program.
    TNotifyEvent OnChange;

  protected:
    void ApplyFont();
    void LimitTyping();
    bool modified_ = false;
    int32_t maxLength_ = 0;
    TFont font_;
};

class TEdit : public TCustomEdit {
  public:
    using TCustomEdit::TCustomEdit;
};

// The masked edit. Without a mask it is a plain edit.
class TMaskEdit : public TCustomEdit {
  public:
    explicit TMaskEdit(QWidget* parent = nullptr);
    const std::string& EditMask() const { return maskText_; }
    // A new mask keeps the current text (formatted through the new mask).
    void SetEditMask(const std::string& mask);
    const TEditMask& Mask() const { return mask_; }
    bool IsMasked() const { return !mask_.Empty(); }
    std::string Text() const override;
    void SetText(const std::string& text) override;
    // What the field shows, literals and blank characters included.
    std::string EditText() const;
    void SetEditText(const std::string& editText);
    // Every required place is filled.
    bool IsComplete() const;

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

  private:
    void Apply(const std::string& editText, size_t cursor, bool byUser);
    void Selection(size_t& cursor, size_t& length) const;
    void TypeText(const std::string& chars);
    std::string maskText_;
    TEditMask mask_;
    std::string atFocus_;  // edit text when the field got the focus (Esc restores it)
    bool focused_ = false;
};

}  // namespace widgets
