// The warning sound.
#pragma once

#include <functional>
#include <string>

#include "base/ShortString.h"

namespace navcore {

class TSpeaker {
  public:
    base::ShortString<255> WaveFile;  // the wave file to play (setting "Sound1")
    bool SoundOn = false;             // warning sounds on

    // Plays WaveFile synchronously when SoundOn is set and WaveFile is not empty.
    void PlayWarning();
    // The same without waiting for the sound, for the timer's handlers: returns at once, and a
    // sound still playing is not started again over itself.
    void PlayWarningNoWait();
};

// The sound player that PlayWarning calls: plays the file synchronously (the default sound when
// it cannot be played). The plotter installs the platform's player; tests install a recorder.
using SoundPlayer = std::function<void(const std::string& file)>;
void SetSoundPlayer(SoundPlayer player);
// The player of PlayWarningNoWait: starts the file and returns at once, and does nothing while a
// sound it started still plays. Without one, PlayWarningNoWait uses the player above.
void SetSoundPlayerNoWait(SoundPlayer player);

}  // namespace navcore
