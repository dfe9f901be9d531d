/*
 * Holds two replaceable sound players, one that waits and one that does not, and plays the warning
 * through them; with no player installed the calls do nothing.
 */
#include "navcore/Speaker.h"

#include <utility>

namespace navcore {

namespace {
// Built on first use, so a setter works even during static initialisation.
SoundPlayer& Player() {
    static SoundPlayer player;
    return player;
}
SoundPlayer& PlayerNoWait() {
    static SoundPlayer player;
    return player;
}
}  // namespace

void SetSoundPlayerNoWait(SoundPlayer player) {
    PlayerNoWait() = std::move(player);
}

void TSpeaker::PlayWarningNoWait() {
    if (!SoundOn || WaveFile.empty()) return;
    if (PlayerNoWait())
        PlayerNoWait()(WaveFile.str());
    else if (Player())
        Player()(WaveFile.str());
}

void SetSoundPlayer(SoundPlayer player) {
    Player() = std::move(player);
}

void TSpeaker::PlayWarning() {
    if (!SoundOn || WaveFile.empty()) return;
    if (Player()) Player()(WaveFile.str());
}

}  // namespace navcore
