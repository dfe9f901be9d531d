#include "navcore/Prompts.h"

#include <cstdio>
#include <utility>

#include "base/ShortString.h"

namespace navcore {

namespace {
PromptHooks& Hooks() {
    // Built at the first call, so hooks can be installed even during static initialisation.
    static PromptHooks hooks;
    return hooks;
}
}  // namespace

void SetPromptHooks(PromptHooks hooks) {
    Hooks() = std::move(hooks);
}

bool AskSave(const std::string& name) {
    const base::ShortString<255> text = name + " is not saved. Save?";
    // Without a dialog the answer is false, so nothing is saved or deleted unasked.
    return Hooks().Confirm ? Hooks().Confirm(text, true) : false;
}

bool AskDelete(const std::string& name) {
    const base::ShortString<255> text = name + " will be deleted. Ok?";
    return Hooks().Confirm ? Hooks().Confirm(text, false) : false;
}

void ErrorBox(const std::string& text) {
    // The whole text: messages name files with their whole paths, and the reason comes last.
    if (Hooks().Error) {
        Hooks().Error("Kelvane", text);
    } else {
        std::fprintf(stderr, "Kelvane: %s\n", text.c_str());
    }
}

}  // namespace navcore
