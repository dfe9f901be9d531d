// Wave sound: sndPlaySound plays a WAV file (8 or 16 bit PCM, mono or stereo) through ALSA and
// returns when it has played. With no sound device it returns at once; it never waits longer
// than the sound's length and a second. A file that cannot be played plays the default sound,
// the display's bell (unless SND_NODEFAULT).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

constexpr uint32_t SND_SYNC = 0x0000;
// Starts the sound and returns at once; while a sound started so still plays, another is not
// started (the call returns false). A file that cannot be played gives the default sound at once.
constexpr uint32_t SND_ASYNC = 0x0001;
constexpr uint32_t SND_NODEFAULT = 0x0002;

// True when the file was played to the end (with SND_ASYNC: when it was started).
bool sndPlaySound(const std::string& file, uint32_t flags);

// The default sound. The form kit installs the display's bell (QApplication::beep); without a
// hook a BEL character goes to the terminal.
void SetDefaultSoundHook(std::function<void()> hook);
void PlayDefaultSound();

// The ALSA device played on ("default" unless set; tests name a device that does not exist).
void SetSoundDevice(const std::string& device);
const std::string& SoundDevice();

}  // namespace platform
