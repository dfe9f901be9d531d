/*
 * Implements a single-selection list box over QListWidget, and one that fills itself with a
 * directory's files matching a mask. Qt signals a changed row and SelectionChanged passes it on as
 * OnClick, unless quiet_ marks the change as the code's own. Press and release handlers share
 * rowAtPress_ and changedInPress_ to report a click on the row already selected. In the file list,
 * a new directory or mask leads to Update, which reads the disk and replaces the items.
 */
#include "widgets/FileListBox.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "base/Exceptions.h"
#include "platform/Files.h"

namespace widgets {

namespace {

char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// On a mismatch the last star takes one more character and the rest of the mask is tried again
// from there. Name "a.b.c", mask "*.c": the first dot matches, b fails against c, resume moves on
// to the second dot, and ".c" matches. A "?" stands for one byte.
bool Match(const char* n, const char* m) {
    // Iterative wildcard match with back-tracking to the last "*".
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*n) {
        if (*m == '*') {
            star = m++;
            resume = n;
        } else if (*m == '?' || (*m && Upper(*m) == Upper(*n))) {
            ++m;
            ++n;
        } else if (star) {
            m = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (*m == '*')
        ++m;
    return *m == 0;
}

// Byte order with ASCII letters folded, the way the list is sorted.
bool LessNoCase(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = static_cast<unsigned char>(Upper(a[i]));
        const unsigned char y = static_cast<unsigned char>(Upper(b[i]));
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

}  // namespace

// "*.*" is caught here because Match would demand a dot and leave out a name such as "README".
bool MatchesFileMask(const std::string& name, const std::string& mask) {
    if (mask == "*.*" || mask == "*") return true;
    return Match(name.c_str(), mask.c_str());
}

std::string ExtractFileName(const std::string& path) {
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// ---- TListBox ---------------------------------------------------------------------------------

TListBox::TListBox(QWidget* parent) : TControlOf<QListWidget>(parent) {
    // OnClick comes from the selection, not from every mouse release.
    State().ClickOnRelease = false;
    SetColor(clWindow);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    font_.OnChange = [this] { setFont(ToQFont(font_.Data())); };
    QObject::connect(this, &QListWidget::currentRowChanged, this,
                     [this](int) { SelectionChanged(); });
}

std::vector<std::string> TListBox::Items() const {
    std::vector<std::string> out;
    for (int i = 0; i < count(); ++i)
        out.push_back(FromQt(item(i)->text()));
    return out;
}

std::string TListBox::Item(int32_t i) const {
    const QListWidgetItem* it = item(i);
    return it ? FromQt(it->text()) : std::string();
}

void TListBox::Clear() {
    // Emptying the list can change the current row, which must not reach OnClick. The flag ends as
    // false, not as its earlier value, so a caller wanting quiet beyond this call must set it
    // again.
    quiet_ = true;
    clear();
    quiet_ = false;
}

int32_t TListBox::Add(const std::string& text) {
    quiet_ = true;
    int32_t at = count();
    if (sorted_) {
        const std::vector<std::string> items = Items();
        // A text equal but for case goes behind those present: adding "ALPHA" to "Alpha", "beta"
        // returns 1. The search needs the list in LessNoCase order.
        at = static_cast<int32_t>(std::upper_bound(items.begin(), items.end(), text, LessNoCase) -
                                  items.begin());
    }
    auto* it = new QListWidgetItem(ToQt(text));
    it->setSizeHint(QSize(0, itemHeight_));
    insertItem(at, it);
    quiet_ = false;
    return at;
}

void TListBox::SetItems(const std::vector<std::string>& items) {
    Clear();
    for (const std::string& s : items)
        Add(s);
}

void TListBox::SetItemIndex(int32_t i) {
    quiet_ = true;
    setCurrentRow(i < 0 || i >= count() ? -1 : i);
    if (i < 0) clearSelection();
    quiet_ = false;
}

void TListBox::SetSorted(bool s) {
    sorted_ = s;
    if (s) Resort();
}

void TListBox::Resort() {
    std::vector<std::string> items = Items();
    std::stable_sort(items.begin(), items.end(), LessNoCase);
    const bool was = sorted_;
    // With sorting off, SetItems appends the ordered items; otherwise each Add would copy and
    // search the list again.
    sorted_ = false;
    SetItems(items);
    sorted_ = was;
}

void TListBox::SetItemHeight(int32_t h) {
    itemHeight_ = h;
    for (int i = 0; i < count(); ++i)
        item(i)->setSizeHint(QSize(0, h));
}

void TListBox::SelectionChanged() {
    if (quiet_) return;
    // Stops the release from adding a second click, as when row 2 is current, row 5 is pressed and
    // the button is let go over row 2.
    changedInPress_ = true;
    CallHandler(OnClick, static_cast<TObject*>(this));
}

void TListBox::focusInEvent(QFocusEvent* e) {
    // Qt makes the first item current when a list without one gets the focus; a list box of the
    // old platform selects nothing until the user does.
    const int32_t before = currentRow();
    quiet_ = true;
    TControlOf<QListWidget>::focusInEvent(e);
    if (before < 0 && currentRow() >= 0) {
        setCurrentRow(-1);
        clearSelection();
    }
    quiet_ = false;
}

bool TListBox::ClearIfNoItemAt(const QPoint& p) {
    if (itemAt(p) != nullptr) return false;
    quiet_ = true;
    setCurrentRow(-1);
    clearSelection();
    quiet_ = false;
    return true;
}

void TListBox::mousePressEvent(QMouseEvent* e) {
    // Both are set before Qt handles the press, which may move the current row and call
    // SelectionChanged.
    changedInPress_ = false;
    rowAtPress_ = currentRow();
    if (e->button() == Qt::LeftButton && itemAt(e->position().toPoint()) == nullptr) {
        // Qt keeps the current row under a press on empty space; the list shows no selection
        // then, so none is kept.
        quiet_ = true;
        TControlOf<QListWidget>::mousePressEvent(e);
        quiet_ = false;
        ClearIfNoItemAt(e->position().toPoint());
        rowAtPress_ = -1;
        return;
    }
    TControlOf<QListWidget>::mousePressEvent(e);
}

void TListBox::mouseDoubleClickEvent(QMouseEvent* e) {
    if (ClearIfNoItemAt(e->position().toPoint())) return;
    TControlOf<QListWidget>::mouseDoubleClickEvent(e);
}

// With row 2 current, pressing and releasing on row 2 reports OnClick; releasing elsewhere does
// not. The test for rowAtPress_ >= 0 is needed because row() gives -1 over empty space, equal to a
// press with no current row.
void TListBox::mouseReleaseEvent(QMouseEvent* e) {
    // A click on the item already selected changes nothing but is a click all the same.
    const bool again = !changedInPress_ && e->button() == Qt::LeftButton && rowAtPress_ >= 0 &&
                       row(itemAt(e->position().toPoint())) == rowAtPress_;
    TControlOf<QListWidget>::mouseReleaseEvent(e);
    if (again) CallHandler(OnClick, static_cast<TObject*>(this));
}

// ---- TFileListBox -----------------------------------------------------------------------------

TFileListBox::TFileListBox(QWidget* parent) : TListBox(parent) {
    SetSorted(true);
}

void TFileListBox::SetDirectory(const std::string& dir) {
    const std::string resolved = platform::ResolvePath(dir);
    // With an error code, a failed check counts as no directory. The throw comes before the fields
    // are set, so the old listing stays.
    std::error_code ec;
    if (resolved.empty() || !std::filesystem::is_directory(resolved, ec))
        throw base::EInOutError("Invalid directory: " + dir);
    directory_ = dir;
    resolved_ = resolved;
    Update();
}

void TFileListBox::SetMask(const std::string& mask) {
    mask_ = mask;
    Update();
}

// A read error ends the loop without an exception, and the names found so far are listed.
void TFileListBox::Update() {
    std::vector<std::string> names;
    const std::string dir = resolved_.empty() ? std::string(".") : resolved_;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fec;
        if (!it->is_regular_file(fec)) continue;
        const std::string name = it->path().filename().string();
        // Splits the mask at semicolons. For "*.bmp;*.jpg" the parts start at 0 and 6, and from =
        // 12 passes the size 11 and ends the loop. An empty mask gives one empty part, which
        // matches no file. The break keeps a name fitting two parts from being listed twice.
        size_t from = 0;
        while (from <= mask_.size()) {
            const size_t semi = std::min(mask_.find(';', from), mask_.size());
            if (MatchesFileMask(name, mask_.substr(from, semi - from))) {
                names.push_back(name);
                break;
            }
            from = semi + 1;
        }
    }
    // Directory order is unspecified; sorted beforehand, each name is added at the end.
    std::sort(names.begin(), names.end(), LessNoCase);
    SetItems(names);
}

std::string TFileListBox::FileName() const {
    if (ItemIndex() < 0) return {};
    // Until a directory is set the list shows the current one, hence "./", which also keeps dir
    // non-empty for back().
    std::string dir = resolved_.empty() ? std::string("./") : resolved_;
    if (dir.back() != '/') dir += '/';
    return dir + Item(ItemIndex());
}

}  // namespace widgets
