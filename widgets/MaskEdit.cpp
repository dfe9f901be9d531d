#include "widgets/MaskEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <algorithm>

#include "base/Exceptions.h"

namespace widgets {

namespace {

// The ANSI character as Qt sees it (code page 1252).
QChar AnsiChar(char ch) {
    // Going through the code page lets accented letters count as letters: byte 0xE9 is seen as
    // U+00E9.
    const QString q = ToQt(std::string(1, ch));
    return q.isEmpty() ? QChar() : q.at(0);
}

bool IsLetter(char ch) {
    return AnsiChar(ch).isLetter();
}
bool IsDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

// Case change of one ANSI character; a character without its case in code page 1252 stays.
char ChangeCase(char ch, int8_t mode) {
    if (mode == 0) return ch;
    const QChar q = AnsiChar(ch);
    const QChar r = mode > 0 ? q.toUpper() : q.toLower();
    const std::string back = FromQt(QString(r));
    // The upper case of byte 0xB5 (the micro sign) is a Greek letter outside the code page; FromQt
    // gives '?', so the original byte is kept.
    return back.size() == 1 && back[0] != '?' ? back[0] : ch;
}

}  // namespace

// ---- TEditMask --------------------------------------------------------------------------------

TEditMask::TEditMask(std::string_view mask) {
    // The mask field ends at the first ";" that is not escaped.
    size_t end = 0;
    // An escape is stepped over as a pair, so "\;" does not end the field. A backslash as the last
    // character carries end one past the mask, hence the clamp below.
    while (end < mask.size() && mask[end] != ';')
        end += mask[end] == '\\' ? 2 : 1;
    if (end > mask.size()) end = mask.size();
    if (end < mask.size()) {
        const std::string_view rest = mask.substr(end + 1);
        // For "000-0000;0;*" the rest is "0;*": the save field "0" drops literals from the saved
        // text, and '*' marks unfilled places. An empty save field keeps the literals.
        const size_t semi = rest.find(';');
        const std::string_view save = rest.substr(0, semi);
        saveLiterals_ = save.empty() || save[0] != '0';
        if (semi != std::string_view::npos && semi + 1 < rest.size()) blank_ = rest[semi + 1];
    }
    // Holds for the places that follow until the next case mark: 1 is upper, -1 lower, 0
    // unchanged. Case marks and "!" add no place themselves.
    int8_t caseMode = 0;
    for (size_t i = 0; i < end; ++i) {
        const char ch = mask[i];
        TPlace p;
        p.Case = caseMode;
        switch (ch) {
            case '\\':
                // The next character becomes a literal even if it is a mask character. A backslash
                // that ends the field adds no place.
                if (i + 1 < end) {
                    p.Literal = mask[++i];
                    places_.push_back(p);
                }
                continue;
            case '>':
                // "><" and "<>" both end the case change; the second character is consumed here so
                // that it does not start a new one.
                if (i + 1 < end && mask[i + 1] == '<') {
                    caseMode = 0;
                    ++i;
                } else {
                    caseMode = 1;
                }
                continue;
            case '<':
                if (i + 1 < end && mask[i + 1] == '>') {
                    caseMode = 0;
                    ++i;
                } else {
                    caseMode = -1;
                }
                continue;
            case '!':
                leadingBlanks_ = true;
                continue;
            case '0':
                p.Kind = mkDigit;
                break;
            case '9':
                p.Kind = mkDigitOpt;
                break;
            case '#':
                p.Kind = mkDigitSign;
                break;
            case 'L':
                p.Kind = mkLetter;
                break;
            case 'l':
                p.Kind = mkLetterOpt;
                break;
            case 'A':
                p.Kind = mkAlnum;
                break;
            case 'a':
                p.Kind = mkAlnumOpt;
                break;
            case 'C':
                p.Kind = mkAny;
                break;
            case 'c':
                p.Kind = mkAnyOpt;
                break;
            case '_':
                p.Literal = ' ';
                break;
            default:
                p.Literal = ch;
                break;
        }
        places_.push_back(p);
    }
}

bool TEditMask::IsRequired(size_t i) const {
    switch (places_.at(i).Kind) {
        case mkDigit:
        case mkLetter:
        case mkAlnum:
        case mkAny:
            return true;
        default:
            return false;
    }
}

// Lays a saved text out over the places; the result has one character for each place. Spaces
// become the blank character, the reverse of the last step of TextOf, and text beyond the places
// is dropped.
std::string TEditMask::EditTextOf(std::string_view text) const {
    std::string edit(places_.size(), blank_);
    auto put = [&](size_t i, char ch) { edit[i] = ch == ' ' ? blank_ : ch; };
    // With literals saved, text positions equal place positions and the mask's literal wins:
    // "12x34" under "00-00" gives "12-34".
    if (saveLiterals_) {
        for (size_t i = 0; i < places_.size(); ++i) {
            if (IsLiteral(i))
                edit[i] = places_[i].Literal;
            else if (i < text.size())
                put(i, text[i]);
        }
        return edit;
    }
    // Only editable places take characters here. Under "!000;0;_" the text "7" finds 3 of them, so
    // 2 are skipped and the result is "__7".
    size_t editable = 0;
    for (size_t i = 0; i < places_.size(); ++i)
        editable += IsLiteral(i) ? 0 : 1;
    // With "!" a short text fills the last places.
    size_t skip = leadingBlanks_ && text.size() < editable ? editable - text.size() : 0;
    size_t j = 0;
    for (size_t i = 0; i < places_.size(); ++i) {
        if (IsLiteral(i)) {
            edit[i] = places_[i].Literal;
        } else if (skip > 0) {
            --skip;
        } else if (j < text.size()) {
            put(i, text[j++]);
        }
    }
    return edit;
}

// Turns the edit text into the saved text. The editable flags run parallel to the collected
// characters and must be cut together with them, since the last loop reads both by the same index.
std::string TEditMask::TextOf(std::string_view editText) const {
    const size_t n = std::min(editText.size(), places_.size());
    std::string text;
    std::vector<bool> editable;
    for (size_t i = 0; i < n; ++i) {
        if (saveLiterals_ || !IsLiteral(i)) {
            text.push_back(editText[i]);
            editable.push_back(!IsLiteral(i));
        }
    }
    // Unfilled places at the end (or, with "!", at the start) are dropped; with literals kept,
    // literals that stand only among unfilled places go with them.
    auto unfilled = [&](size_t k) { return !editable[k] || text[k] == blank_; };
    if (leadingBlanks_) {
        size_t from = 0;
        while (from < text.size() && unfilled(from))
            ++from;
        if (saveLiterals_)
            while (from > 0 && !editable[from - 1])
                --from;  // keep literals before the text
        text.erase(0, from);
        editable.erase(editable.begin(), editable.begin() + static_cast<std::ptrdiff_t>(from));
    } else {
        size_t to = text.size();
        // Under "00-00;1;_" the edit text "12-__" loses both blanks and then the dash, leaving
        // "12".
        if (saveLiterals_) {
            while (to > 0 && unfilled(to - 1))
                --to;
        } else {
            while (to > 0 && text[to - 1] == blank_)
                --to;
        }
        text.resize(to);
        editable.resize(to);
    }
    // Gaps between filled places stay as spaces, so later characters keep their places: "1_3"
    // becomes "1 3". A literal that equals the blank character is left alone.
    for (size_t k = 0; k < text.size(); ++k)
        if (editable[k] && text[k] == blank_) text[k] = ' ';
    return text;
}

// Optional places do not count. A required place beyond the end of a short text is missing, and a
// space counts as unfilled just like the blank character.
bool TEditMask::IsComplete(std::string_view editText) const {
    for (size_t i = 0; i < places_.size(); ++i) {
        if (!IsRequired(i)) continue;
        if (i >= editText.size() || editText[i] == blank_ || editText[i] == ' ') return false;
    }
    return true;
}

bool TEditMask::Accepts(size_t i, char ch, char& stored) const {
    if (i >= places_.size()) return false;
    const TPlace& p = places_[i];
    const char c = ChangeCase(ch, p.Case);
    // The case change comes before the test, and stored is written even when the character is then
    // refused; callers use it only on true.
    stored = c;
    switch (p.Kind) {
        case mkLiteral:
            return false;
        case mkDigit:
            return IsDigit(c);
        case mkLetter:
            return IsLetter(c);
        case mkAlnum:
            return IsLetter(c) || IsDigit(c);
        case mkAny:
            // The cast lets bytes from 0x80 up pass where char is signed; control characters are
            // refused.
            return static_cast<unsigned char>(c) >= 0x20;
        case mkDigitOpt:
        case mkDigitSign:
        case mkLetterOpt:
        case mkAlnumOpt:
        case mkAnyOpt:
            if (c == ' ') {
                // A space in an optional place empties it by storing the blank character, except
                // in a "c" place, which keeps a real space.
                stored = p.Kind == mkAnyOpt ? ' ' : blank_;
                return true;
            }
            if (p.Kind == mkDigitOpt) return IsDigit(c);
            if (p.Kind == mkDigitSign) return IsDigit(c) || c == '+' || c == '-';
            if (p.Kind == mkLetterOpt) return IsLetter(c);
            if (p.Kind == mkAlnumOpt) return IsLetter(c) || IsDigit(c);
            return static_cast<unsigned char>(c) >= 0x20;
    }
    return false;
}

// Returns i itself when it is editable, and the number of places when no editable one follows.
size_t TEditMask::NextEditable(size_t i) const {
    while (i < places_.size() && IsLiteral(i))
        ++i;
    return std::min(i, places_.size());
}

// Looks strictly before i; npos means there is none.
size_t TEditMask::PrevEditable(size_t i) const {
    i = std::min(i, places_.size());
    while (i > 0) {
        --i;
        if (!IsLiteral(i)) return i;
    }
    return std::string::npos;
}

// Overwrites in place and never shifts characters, so each one stays under its own place. Literals
// in the range are written afresh, and a range past the end is cut off.
void TEditMask::Clear(std::string& editText, size_t from, size_t length) const {
    for (size_t i = from; i < from + length && i < places_.size() && i < editText.size(); ++i)
        editText[i] = IsLiteral(i) ? places_[i].Literal : blank_;
}

// A refused character changes neither the text nor the cursor, since the test comes before any
// write.
bool TEditMask::TypeChar(std::string& editText, size_t& cursor, size_t selLength, char ch) const {
    const size_t at = NextEditable(cursor);
    char stored = 0;
    if (at >= places_.size() || !Accepts(at, ch, stored)) return false;
    if (editText.size() < places_.size()) editText.resize(places_.size(), blank_);
    // The selection must be cleared before the character is stored, because the place written may
    // lie inside it.
    Clear(editText, cursor, selLength);
    editText[at] = stored;
    // Moves past literals: typing at place 1 of "00-00" leaves the cursor at 3, behind the dash.
    cursor = NextEditable(at + 1);
    return true;
}

bool TEditMask::Backspace(std::string& editText, size_t& cursor, size_t selLength) const {
    if (selLength > 0) {
        Clear(editText, cursor, selLength);
        return true;
    }
    // Steps over literals: from cursor 3 in "00-00" it clears place 1 and leaves the cursor there.
    // False means nothing was left to clear.
    const size_t at = PrevEditable(cursor);
    if (at == std::string::npos) return false;
    Clear(editText, at, 1);
    cursor = at;
    return true;
}

bool TEditMask::Delete(std::string& editText, size_t& cursor, size_t selLength) const {
    if (selLength > 0) {
        Clear(editText, cursor, selLength);
        return true;
    }
    // Clears the next editable place without pulling later characters forward, and moves the
    // cursor to that place.
    const size_t at = NextEditable(cursor);
    if (at >= places_.size()) return false;
    Clear(editText, at, 1);
    cursor = at;
    return true;
}

// Formats a text for display without a control. Unfilled places show as spaces: "12" under
// "00-00;1;_" gives "12-" and two spaces. An empty mask returns the text unchanged.
std::string FormatMaskText(std::string_view mask, std::string_view text) {
    const TEditMask m(mask);
    if (m.Empty()) return std::string(text);
    std::string shown = m.EditTextOf(text);
    for (size_t i = 0; i < shown.size(); ++i)
        if (!m.IsLiteral(i) && shown[i] == m.Blank()) shown[i] = ' ';
    return shown;
}

void RequireComplete(std::string_view mask, std::string_view text, const std::string& field) {
    const TEditMask m(mask);
    if (!m.IsCompleteText(text))
        throw base::EConvertError(field + ": '" + m.EditTextOf(text) + "' is not complete.");
}

// ---- TCustomEdit ------------------------------------------------------------------------------

TCustomEdit::TCustomEdit(QWidget* parent) : TControlOf<QLineEdit>(parent) {
    State().ClickOnRelease = true;
    SetColor(clWindow);
    setAcceptDrops(false);
    setDragEnabled(false);
    font_.OnChange = [this] { ApplyFont(); };
    // textChanged also fires for texts the program sets, so OnChange runs for both; textEdited
    // fires only for the user's edits and so drives the modified flag.
    QObject::connect(this, &QLineEdit::textChanged, this, [this](const QString&) {
        CallHandler(OnChange, static_cast<TObject*>(this));
    });
    QObject::connect(this, &QLineEdit::textEdited, this, [this](const QString&) {
        modified_ = true;
        LimitTyping();
    });
}

// MaxLength limits what the user types, not the text the program sets: a longer text stays
// whole, and typing can only shorten it until it is within the limit again.
void TCustomEdit::LimitTyping() {
    const int n = static_cast<int>(text().size());
    // With a limit of 5 and a text of 8 set by the program, the line edit allows 8; once the user
    // has cut it to 6, it allows 6. A limit of 0 gives the line edit's default of 32767.
    setMaxLength(maxLength_ == 0 ? 32767 : std::max(maxLength_, n));
}

void TCustomEdit::ApplyFont() {
    setFont(ToQFont(font_.Data()));
    QPalette pal = palette();
    // A QFont carries no colour, so the text colour goes through the palette.
    pal.setColor(QPalette::Text, ToQColor(font_.Color()));
    setPalette(pal);
}

std::string TCustomEdit::Text() const {
    return FromQt(text());
}

void TCustomEdit::SetText(const std::string& text) {
    const QString q = ToQt(text);
    // The line edit cuts a text to its maximum length, so the maximum must be raised before
    // setText.
    if (maxLength_ > 0 && q.size() > maxLength()) setMaxLength(static_cast<int>(q.size()));
    // Setting an equal text is skipped, which keeps the cursor and selection where they are.
    if (q != this->text()) setText(q);
    LimitTyping();
    modified_ = false;
}

void TCustomEdit::SetMaxLength(int32_t n) {
    maxLength_ = n < 0 ? 0 : n;
    LimitTyping();
}

int32_t TCustomEdit::SelStart() const {
    // The cursor may stand at either end of a selection, so the selection's own start is used.
    return hasSelectedText() ? selectionStart() : cursorPosition();
}

void TCustomEdit::SetSelStart(int32_t s) {
    // This drops the selection, so callers set SelStart first and SelLength after it.
    deselect();
    setCursorPosition(s);
}

int32_t TCustomEdit::SelLength() const {
    return hasSelectedText() ? static_cast<int32_t>(selectedText().size()) : 0;
}

void TCustomEdit::SetSelLength(int32_t n) {
    setSelection(SelStart(), n);
}

// ---- TMaskEdit --------------------------------------------------------------------------------

TMaskEdit::TMaskEdit(QWidget* parent) : TCustomEdit(parent) {
    // Every character goes through keyPressEvent, none through an input method.
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

void TMaskEdit::SetEditMask(const std::string& mask) {
    // The text must be read while the old mask is still in force; it is then laid out again under
    // the new one.
    const std::string text = Text();
    maskText_ = mask;
    mask_ = TEditMask(mask);
    if (IsMasked()) {
        // Under a mask the number of places bounds the text, so the typing limit is lifted;
        // removing the mask puts it back.
        setMaxLength(32767);
        Apply(mask_.EditTextOf(text), 0, false);
    } else {
        SetMaxLength(maxLength_);
        TCustomEdit::SetText(text);
    }
}

std::string TMaskEdit::Text() const {
    if (!IsMasked()) return TCustomEdit::Text();
    return mask_.TextOf(EditText());
}

void TMaskEdit::SetText(const std::string& text) {
    if (!IsMasked()) {
        TCustomEdit::SetText(text);
        return;
    }
    Apply(mask_.EditTextOf(text), 0, false);
    modified_ = false;
}

std::string TMaskEdit::EditText() const {
    return FromQt(text());
}

void TMaskEdit::SetEditText(const std::string& editText) {
    if (!IsMasked()) {
        TCustomEdit::SetText(editText);
        return;
    }
    std::string e = editText.substr(0, mask_.Size());
    // Pads or cuts to exactly one character per place; the loop below then restores literals the
    // caller's text may have overwritten.
    e.resize(mask_.Size(), mask_.Blank());
    for (size_t i = 0; i < e.size(); ++i)
        if (mask_.IsLiteral(i)) e[i] = mask_.Place(i).Literal;
    Apply(e, 0, false);
}

bool TMaskEdit::IsComplete() const {
    return !IsMasked() || mask_.IsComplete(EditText());
}

void TMaskEdit::Apply(const std::string& editText, size_t cursor, bool byUser) {
    const QString q = ToQt(editText);
    if (q != text()) setText(q);
    // Must follow setText, which moves the cursor to the end.
    setCursorPosition(static_cast<int>(std::min(cursor, editText.size())));
    // setText does not raise textEdited, so a user's change has to be recorded here.
    if (byUser) modified_ = true;
}

void TMaskEdit::Selection(size_t& cursor, size_t& length) const {
    if (hasSelectedText()) {
        cursor = static_cast<size_t>(selectionStart());
        length = static_cast<size_t>(selectedText().size());
    } else {
        cursor = static_cast<size_t>(cursorPosition());
        length = 0;
    }
}

// Feeds the characters to a copy of the edit text and applies it once, so a paste raises OnChange
// at most once. It stops at the first refused character and keeps those before it: "12x4" under
// "00-00" enters "12". The beep sounds only if nothing was taken.
void TMaskEdit::TypeText(const std::string& chars) {
    std::string edit = EditText();
    size_t cursor = 0, length = 0;
    Selection(cursor, length);
    bool any = false;
    for (char ch : chars) {
        if (!mask_.TypeChar(edit, cursor, length, ch)) {
            if (!any) QApplication::beep();
            break;
        }
        any = true;
        // The first accepted character has replaced the selection; keeping the length would clear
        // places ahead of the moved cursor.
        length = 0;
    }
    if (any) Apply(edit, cursor, true);
}

void TMaskEdit::focusInEvent(QFocusEvent* e) {
    // Snapshot that Esc goes back to, renewed at every focus-in.
    atFocus_ = EditText();
    focused_ = true;
    TCustomEdit::focusInEvent(e);
}

void TMaskEdit::focusOutEvent(QFocusEvent* e) {
    focused_ = false;
    TCustomEdit::focusOutEvent(e);
}

void TMaskEdit::keyPressEvent(QKeyEvent* e) {
    if (!IsMasked() || isReadOnly()) {
        TCustomEdit::keyPressEvent(e);
        return;
    }
    // The line edit's own paste would insert the text without asking the mask.
    if (e == QKeySequence::Paste) {
        TypeText(FromQt(QApplication::clipboard()->text()));
        return;
    }
    if (e == QKeySequence::Cut) {
        if (hasSelectedText()) {
            QApplication::clipboard()->setText(selectedText());
            std::string edit = EditText();
            size_t cursor = 0, length = 0;
            Selection(cursor, length);
            // Cutting clears the places instead of removing characters, so literals and later
            // characters stay where they are.
            mask_.Clear(edit, cursor, length);
            Apply(edit, cursor, true);
        }
        return;
    }
    // These are swallowed because the line edit would remove or restore characters without regard
    // to the places.
    if (e == QKeySequence::Undo || e == QKeySequence::Redo || e == QKeySequence::DeleteEndOfWord ||
        e == QKeySequence::DeleteStartOfWord || e == QKeySequence::DeleteEndOfLine) {
        return;
    }
    std::string edit = EditText();
    size_t cursor = 0, length = 0;
    Selection(cursor, length);
    // Backspace and Delete return even when nothing was cleared, so the line edit never gets to
    // delete a literal.
    switch (e->key()) {
        case Qt::Key_Backspace:
            if (mask_.Backspace(edit, cursor, length)) Apply(edit, cursor, true);
            return;
        case Qt::Key_Delete:
            if (mask_.Delete(edit, cursor, length)) Apply(edit, cursor, true);
            return;
        case Qt::Key_Escape:
            // Esc first abandons the changes made since the field got the focus.
            if (focused_ && edit != atFocus_) {
                Apply(atFocus_, 0, true);
                return;
            }
            // Ignoring the event passes it to the parent, so Esc in an unchanged field, or a
            // second Esc, can still reach the form.
            e->ignore();
            return;
        default:
            break;
    }
    const QString typed = e->text();
    const bool command = (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != 0;
    // Enter and Tab carry text that is not printable, so they fall through to the line edit, as do
    // Ctrl and Alt combinations.
    if (!typed.isEmpty() && !command && typed.at(0).isPrint()) {
        TypeText(FromQt(typed));
        return;
    }
    // Cursor keys, selection, copy, Tab and Enter as the line edit handles them.
    TCustomEdit::keyPressEvent(e);
}

}  // namespace widgets
