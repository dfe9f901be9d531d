// List boxes: the list box of texts and the file list box (the files of one directory that match
// a mask).
//
// As on the old platform, a list box's OnClick runs when the user changes the selection, with
// the mouse or the arrow keys, and when an item is clicked; setting ItemIndex from the program
// does not run it.
#pragma once

#include <QListWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "widgets/Controls.h"

namespace widgets {

class TListBox : public TControlOf<QListWidget> {
  public:
    explicit TListBox(QWidget* parent = nullptr);
    // The items in their order (sorted when Sorted is set).
    std::vector<std::string> Items() const;
    int32_t Count() const { return count(); }
    std::string Item(int32_t i) const;
    void Clear();
    // Adds an item (in its sorted place when Sorted); returns its index.
    int32_t Add(const std::string& item);
    void SetItems(const std::vector<std::string>& items);
    // -1: none selected.
    int32_t ItemIndex() const { return currentRow(); }
    void SetItemIndex(int32_t i);
    bool Sorted() const { return sorted_; }
    void SetSorted(bool s);
    int32_t ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int32_t h);
    TFont& Font() { return font_; }

  protected:
    // A press below the last item (or anywhere without an item) chooses nothing: the selection
    // is cleared without OnClick, and a double click there gives no OnDblClick.
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;

  private:
    void SelectionChanged();
    void Resort();
    // No item under the point: the current row and the selection cleared, quietly.
    bool ClearIfNoItemAt(const QPoint& p);
    bool sorted_ = false;
    bool quiet_ = false;  // the program changes the list: no OnClick
    bool changedInPress_ = false;
    int32_t rowAtPress_ = -1;
    int32_t itemHeight_ = 13;
    TFont font_;
};

// The files of Directory whose names match Mask ("*.BMP"; several masks separated by ";";
// letters compare case-insensitively, as names on the old platform did), sorted by name.
class TFileListBox : public TListBox {
  public:
    explicit TFileListBox(QWidget* parent = nullptr);
    const std::string& Directory() const { return directory_; }
    // Sets the directory (taking "\" and "/" alike and names in any case) and reads the list.
    // The process's working directory is not changed: a relative path is taken from it as it is.
    // Raises base::EInOutError when the path is not a directory; the list stays as it was.
    void SetDirectory(const std::string& dir);
    const std::string& Mask() const { return mask_; }
    void SetMask(const std::string& mask);
    // Reads the directory again.
    void Update();
    // The selected file with its directory; empty when none is selected.
    std::string FileName() const;

  private:
    std::string directory_;
    std::string resolved_;
    std::string mask_ = "*.*";
};

// Whether a file name matches a mask of "*" and "?" wildcards (ASCII letters in any case).
// "*.*" matches every name, also one without a dot.
bool MatchesFileMask(const std::string& name, const std::string& mask);
// The part of a path after its last "/" or "\".
std::string ExtractFileName(const std::string& path);

}  // namespace widgets
