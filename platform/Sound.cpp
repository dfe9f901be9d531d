#include "platform/Sound.h"

#include <alsa/asoundlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Wave.h"

namespace platform {

namespace {

struct SoundState {
    std::mutex Mutex;
    std::function<void()> DefaultHook;
    std::string Device = "default";
};
SoundState& State() {
    static SoundState s;
    return s;
}

// ALSA reports problems of a missing card on stderr by default; a plotter without sound says
// nothing.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

// Plays the samples; false when no device opens or it stops answering. Never waits longer than
// the sound's length plus a second.
bool PlayPcm(const WaveData& w, const std::string& device) {
    static std::once_flag quiet;
    std::call_once(quiet, [] { snd_lib_error_set_handler(QuietAlsa); });
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
        return false;
    const snd_pcm_format_t format =
        w.BitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
    bool ok = snd_pcm_set_params(pcm, format, SND_PCM_ACCESS_RW_INTERLEAVED, w.Channels,
                                 w.SampleRate, 1, 200000) >= 0;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(w.DurationMs() + 1000);
    const uint8_t* data = w.Samples.data();
    snd_pcm_uframes_t left = w.Frames();
    while (ok && left > 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ok = false;
            break;
        }
        const snd_pcm_sframes_t n = snd_pcm_writei(pcm, data, left);
        if (n == -EAGAIN) {
            snd_pcm_wait(pcm, 100);
        } else if (n < 0) {
            if (snd_pcm_recover(pcm, static_cast<int>(n), 1) < 0) ok = false;
        } else {
            data += static_cast<size_t>(n) * w.FrameBytes();
            left -= static_cast<snd_pcm_uframes_t>(n);
        }
    }
    // Wait for the queued frames to play out (non-blocking drain returns at once).
    if (ok) {
        snd_pcm_drain(pcm);
        while (snd_pcm_state(pcm) == SND_PCM_STATE_DRAINING &&
               std::chrono::steady_clock::now() < deadline)
            usleep(10000);
    }
    snd_pcm_close(pcm);
    return ok;
}

// A relative name that is not found as it stands is looked for in the data directory
// (KELVANE_HOME) and beside the program, where the project's DING.WAV is installed.
std::string Resolve(const std::string& file) {
    if (file.empty() || file[0] == '/' || access(file.c_str(), R_OK) == 0) return file;
    std::vector<std::string> dirs;
    if (const char* home = std::getenv("KELVANE_HOME"); home && *home) dirs.emplace_back(home);
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        std::string dir(exe, static_cast<size_t>(n));
        dirs.push_back(dir.substr(0, dir.rfind('/')));
    }
    for (const std::string& d : dirs) {
        const std::string candidate = d + "/" + file;
        if (access(candidate.c_str(), R_OK) == 0) return candidate;
    }
    return file;
}

}  // namespace

void SetDefaultSoundHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(State().Mutex);
    State().DefaultHook = std::move(hook);
}

void PlayDefaultSound() {
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> lock(State().Mutex);
        hook = State().DefaultHook;
    }
    if (hook) {
        hook();
    } else {
        std::fputs("\a", stderr);
        std::fflush(stderr);
    }
}

void SetSoundDevice(const std::string& device) {
    std::lock_guard<std::mutex> lock(State().Mutex);
    State().Device = device;
}

const std::string& SoundDevice() {
    return State().Device;
}

namespace {

// The one sound played without waiting: a worker thread, joined before the next one starts and
// at the end of the program (it never runs longer than the sound and a second).
struct AsyncSound {
    std::thread Worker;
    std::atomic<bool> Busy{false};
    ~AsyncSound() {
        if (Worker.joinable()) Worker.join();
    }
};
AsyncSound& Async() {
    static AsyncSound a;
    return a;
}

}  // namespace

bool sndPlaySound(const std::string& file, uint32_t flags) {
    if (flags & SND_ASYNC) {
        AsyncSound& a = Async();
        if (a.Busy.load()) return false;  // never over itself
        WaveData wave;
        if (file.empty() || !ReadWaveFile(Resolve(file), wave)) {
            if (!(flags & SND_NODEFAULT)) PlayDefaultSound();
            return false;
        }
        std::string device;
        {
            std::lock_guard<std::mutex> lock(State().Mutex);
            device = State().Device;
        }
        if (a.Worker.joinable()) a.Worker.join();  // finished: Busy is clear
        a.Busy.store(true);
        a.Worker = std::thread([&a, w = std::move(wave), device] {
            PlayPcm(w, device);
            a.Busy.store(false);
        });
        return true;
    }
    WaveData wave;
    bool played = false;
    if (!file.empty() && ReadWaveFile(Resolve(file), wave)) {
        std::string device;
        {
            std::lock_guard<std::mutex> lock(State().Mutex);
            device = State().Device;
        }
        played = PlayPcm(wave, device);
    }
    if (!played && !(flags & SND_NODEFAULT)) PlayDefaultSound();
    return played;
}

}  // namespace platform
