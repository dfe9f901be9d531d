/*
 * Adapts the kit's dialogs and the platform's sound player to the plain signatures of prompt and
 * sound hooks; a prompt counts as confirmed only by an explicit Yes or OK.
 */
#include "widgets/CoreHooks.h"

#include <QApplication>

#include "platform/Sound.h"
#include "widgets/Dialogs.h"

namespace widgets {

bool PromptConfirm(const std::string& text, bool yesNo) {
    if (yesNo) return MessageDlg(text, mtWarning, {mbYes, mbNo}, 0) == mrYes;
    return MessageDlg(text, mtWarning, {mbOK, mbCancel}, 0) == mrOk;
}

void PromptError(const std::string& caption, const std::string& text) {
    MessageBox(text, caption, MB_OK | MB_ICONSTOP);
}

void PlayWarningSound(const std::string& file) {
    platform::sndPlaySound(file, platform::SND_SYNC);
}

void PlayWarningSoundNoWait(const std::string& file) {
    platform::sndPlaySound(file, platform::SND_ASYNC);
}

void InstallKitHooks() {
    platform::SetDefaultSoundHook([] {
        // Tested when the sound is asked for, not at installation: QApplication::beep needs a
        // widget application, so without one the hook stays silent.
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
    });
}

}  // namespace widgets
