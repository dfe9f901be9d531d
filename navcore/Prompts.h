// The standard prompts: the question whether to save, the question whether to delete, and the
// error box captioned with the product name.
#pragma once

#include <functional>
#include <string>

namespace navcore {

// name + " is not saved. Save?" with Yes and No (warning dialog); true for Yes.
bool AskSave(const std::string& name);
// name + " will be deleted. Ok?" with OK and Cancel (warning dialog); true for OK.
bool AskDelete(const std::string& name);
// The whole text in a message box captioned "Kelvane", stop icon, OK.
void ErrorBox(const std::string& text);

// How the prompts reach the user. The form kit installs its dialogs; without it a question
// answers No and the error box writes to the standard error.
struct PromptHooks {
    // Warning dialog with Yes/No (yesNo) or OK/Cancel; true for Yes or OK.
    std::function<bool(const std::string& text, bool yesNo)> Confirm;
    // Message box with caption, text and the stop icon.
    std::function<void(const std::string& caption, const std::string& text)> Error;
};
void SetPromptHooks(PromptHooks hooks);

}  // namespace navcore
