/*
 * Lets the user pick a trace file in a modal dialog, and deletes trace files on request. Choose
 * sets the mask and directory, reads the list again and shows the form; Open leaves with 5 and the
 * name, Cancel with 3. Deleting keeps the form open and first asks the FileInUse callback, which
 * the caller sets before Choose, which file to spare.
 */
#include "plotter/TraceChooser.h"

#include <filesystem>
#include <system_error>

#include "base/Exceptions.h"
#include "navcore/Globals.h"
#include "navcore/Prompts.h"
#include "platform/Files.h"

namespace plotter {

using namespace widgets;

TFFForm* FFForm = nullptr;

namespace {

constexpr int32_t kChooserHelp = 5000;
constexpr const char* kTraceExt = ".TRC";

TButton* MakeButton(QWidget* parent, int32_t top, const std::string& caption) {
    auto* b = new TButton(parent);
    b->SetBounds(200, top, 75, 25);
    b->SetCaption(caption);
    b->SetHelpContext(kChooserHelp);
    return b;
}

}  // namespace

std::string TraceNameStem(const std::string& name) {
    const std::size_t n = std::char_traits<char>::length(kTraceExt);
    // The size is tested first, because name.size() - n would wrap around for a name shorter than
    // the ending. For "LOG1.trc" the size is 8 and n is 4, so the tail ".trc" matches and "LOG1"
    // is returned.
    if (name.size() >= n && platform::SameTextAscii(name.substr(name.size() - n), kTraceExt))
        return name.substr(0, name.size() - n);
    return name;
}

TFFForm::TFFForm() {
    SetCaption("Files");
    SetBorderStyle(bsDialog);
    // A title bar without system menu and close button: only the dialog's buttons close it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    SetClientWidth(285);
    SetClientHeight(216);
    SetPosition(poScreenCenter);
    SetHelpContext(kChooserHelp);

    FileList = new TFileListBox(this);
    FileList->SetBounds(8, 8, 184, 200);
    FileList->SetHelpContext(kChooserHelp);
    FileList->SetMask("*.TRC");
    FileList->OnDblClick = [this](TObject* s) { FileListDblClick(s); };

    Button1 = MakeButton(this, 8, "Open");
    Button1->SetDefault(true);
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };
    Button2 = MakeButton(this, 40, "Cancel");
    Button2->SetCancel(true);
    Button2->OnClick = [this](TObject* s) { Button2Click(s); };
    Button3 = MakeButton(this, 183, "Delete");
    Button3->OnClick = [this](TObject* s) { Button3Click(s); };
}

uint8_t TFFForm::Choose() {
    SetCaption("Available Traces");
    Outcome = 3;
    FileList->SetMask("*.TRC");
    try {
        FileList->SetDirectory(navcore::TraceDir);
    } catch (const base::EInOutError&) {
        // lexically_normal works on the text of the path alone, turning "a/../b" into "b", so it
        // can be used on a directory that does not exist.
        const std::string dir =
            std::filesystem::path(platform::ResolvePath(navcore::TraceDir)).lexically_normal();
        navcore::ErrorBox("The trace directory " + dir + " does not exist.");
        return Outcome;
    }
    FileList->Update();
    ShowModal();
    return Outcome;
}

void TFFForm::Button1Click(TObject*) {
    // With nothing selected the outcome is still 5 and the name is empty, so a caller has to look
    // at the name as well as the outcome.
    chosenName_ = ExtractFileName(FileList->FileName());
    SelectedFile = chosenName_;
    Outcome = 5;
    Close();
}

void TFFForm::FileListDblClick(TObject* Sender) {
    Button1Click(Sender);
}

void TFFForm::Button2Click(TObject*) {
    Outcome = 3;
    Close();
}

void TFFForm::Button3Click(TObject*) {
    const std::string path = FileList->FileName();
    if (path.empty()) return;  // nothing selected: nothing to delete
    const std::string name = ExtractFileName(path);
    std::error_code ec;
    // Calling an empty std::function throws, so an unset callback counts as no file in use.
    const std::string inUse = FileInUse ? FileInUse() : std::string();
    // equivalent compares the files and not the spelling of their paths, so another path to the
    // recorded file is recognised too. With ec passed, a failed comparison gives false and does
    // not throw.
    if (!inUse.empty() && std::filesystem::equivalent(path, inUse, ec)) {
        navcore::ErrorBox(name + " is being recorded. Stop the trace to delete it.");
        return;
    }
    // symlink_status does not follow links, so a link is refused even when it points to a regular
    // file. A directory, or a file that has vanished since the list was read, is refused as well.
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec))) {
        navcore::ErrorBox(name + " is not a trace file; it is not deleted.");
        FileList->Update();
        return;
    }
    if (navcore::AskDelete("Trace ")) {
        platform::DeleteFile(path);  // a failure leaves the file in the list
        FileList->Update();
    }
}

}  // namespace plotter
