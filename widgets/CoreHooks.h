// Functions with the shapes of the navigation core's prompt and sound hooks, so that a program
// routes the core's questions and warning sound to the kit. The kit does not depend on the core;
// the program's main connects them:
//
//   navcore::SetPromptHooks({widgets::PromptConfirm, widgets::PromptError});
//   navcore::SetSoundPlayer(widgets::PlayWarningSound);
//
// InstallKitHooks() installs the kit's own hooks into the platform (the display's bell as the
// default sound); TApplication's constructor calls it.
#pragma once

#include <string>

namespace widgets {

// Warning dialog with Yes/No (yesNo) or OK/Cancel; true for Yes or OK.
bool PromptConfirm(const std::string& text, bool yesNo);
// Message box with caption, text, the stop icon and OK.
void PromptError(const std::string& caption, const std::string& text);
// Plays a wave file synchronously (the default sound when it cannot be played).
void PlayWarningSound(const std::string& file);
// Starts the file and returns at once; nothing while a sound so started still plays.
void PlayWarningSoundNoWait(const std::string& file);
void InstallKitHooks();

}  // namespace widgets
