// Linked into every benchmark: a box or a modal form that nobody answers ends the benchmark at
// once with its text and a non-zero exit, instead of waiting for ever on a display nobody sees.
#include <cstdio>
#include <cstdlib>

#include "widgets/Dialogs.h"
#include "widgets/Forms.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "benchmark stopped: %s\n", what.c_str());
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

const bool kFailOnBox = [] {
    widgets::SetDialogAnswerHook([](const widgets::DialogRequest& r) -> widgets::TModalResult {
        Fail("a box nobody answers, \"" + r.Caption + "\": " + r.Text);
    });
    widgets::SetModalFormHook(
        [](widgets::TForm& f) { Fail("a modal form nobody answers, \"" + f.Caption() + "\""); });
    return true;
}();

}  // namespace
