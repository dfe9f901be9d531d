#include "navcore/Speaker.h"

#include <utility>

namespace navcore {

namespace {
SoundPlayer& Player() {
    static SoundPlayer player;
    return player;
}
}  // namespace

void SetSoundPlayer(SoundPlayer player) {
    Player() = std::move(player);
}

void TSpeaker::PlayWarning() {
    if (!SoundOn || WaveFile.empty()) return;
    if (Player()) Player()(WaveFile.str());
}

}  // namespace navcore
