// nmea-replay: plays an NMEA log into a pseudo-terminal that it creates (its slave path is the
// first line on stdout) or into a given device, one RMC group at a time: the lines up to and
// including each RMC sentence go out together, then the tool waits. The default rate is one group
// a second, as a receiver sends them.
//
//   nmea-replay [--rate GROUPS_PER_SECOND] [--loop] [--hold] [--raw] [--device PATH] LOGFILE
//
// Lines go out with the NMEA line end CR LF whatever the log holds; blank lines and the "#"
// comment lines of recorded logs are left out. --raw sends the file's bytes as they stand, lines
// split at LF only. --loop starts again at the end of the file; --hold keeps the pseudo-terminal
// open after the last group until the tool is stopped.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

volatile sig_atomic_t g_stop = 0;

void OnSignal(int) {
    g_stop = 1;
}

struct Options {
    double rate = 1.0;
    bool loop = false;
    bool hold = false;
    bool raw = false;
    std::string device;
    std::string file;
};

void Usage() {
    std::fprintf(stderr,
                 "usage: nmea-replay [--rate GROUPS_PER_SECOND] [--loop] [--hold] [--raw] "
                 "[--device PATH] LOGFILE\n");
}

bool ParseArgs(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--loop") {
            o.loop = true;
        } else if (a == "--hold") {
            o.hold = true;
        } else if (a == "--raw") {
            o.raw = true;
        } else if (a == "--rate" && i + 1 < argc) {
            char* end = nullptr;
            o.rate = std::strtod(argv[++i], &end);
            if (end == argv[i] || *end != '\0' || !(o.rate > 0) || o.rate > 1e6) {
                std::fprintf(stderr, "nmea-replay: bad rate '%s'\n", argv[i]);
                return false;
            }
        } else if (a == "--device" && i + 1 < argc) {
            o.device = argv[++i];
        } else if (a == "--help" || a == "-h") {
            return false;
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "nmea-replay: unknown option '%s'\n", a.c_str());
            return false;
        } else if (o.file.empty()) {
            o.file = a;
        } else {
            return false;
        }
    }
    return !o.file.empty();
}

// "$" and two talker letters, then "RMC".
bool IsRmc(const std::string& line) {
    return line.size() >= 6 && line[0] == '$' && line.compare(3, 3, "RMC") == 0;
}

// The log split into groups, each ending with an RMC line (the last group may end without one).
std::vector<std::string> LoadGroups(const std::string& data, bool raw) {
    std::vector<std::string> groups;
    std::string group;
    std::size_t start = 0;
    while (start < data.size()) {
        std::size_t lf = data.find('\n', start);
        const std::size_t end = lf == std::string::npos ? data.size() : lf + 1;
        std::string line = data.substr(start, end - start);
        start = end;
        if (raw) {
            group += line;
        } else {
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                line.pop_back();
            if (line.empty() || line[0] == '#') continue;
            group += line + "\r\n";
        }
        std::string bare = line;
        while (!bare.empty() && (bare.back() == '\n' || bare.back() == '\r'))
            bare.pop_back();
        if (IsRmc(bare)) {
            groups.push_back(group);
            group.clear();
        }
    }
    if (!group.empty()) groups.push_back(group);
    return groups;
}

// Writes all of s. The descriptor is non-blocking: while the terminal's buffer is full (nobody
// reads it) the write waits in short polls, so that a stop is served at once.
bool WriteAll(int fd, const std::string& s) {
    std::size_t done = 0;
    while (done < s.size()) {
        if (g_stop) return false;
        const ssize_t n = write(fd, s.data() + done, s.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd p{fd, POLLOUT, 0};
                poll(&p, 1, 50);
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void MakeRaw(int fd) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) return;
    cfmakeraw(&t);
    cfsetispeed(&t, B4800);
    cfsetospeed(&t, B4800);
    tcsetattr(fd, TCSANOW, &t);
}

// Sleeps for seconds, waking early when a stop was asked for.
void Wait(double seconds) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                       std::chrono::duration<double>(seconds));
    while (!g_stop) {
        const Clock::time_point now = Clock::now();
        if (now >= until) break;
        const Clock::duration step = std::chrono::milliseconds(50);
        std::this_thread::sleep_for(std::min(until - now, step));
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseArgs(argc, argv, o)) {
        Usage();
        return 2;
    }
    std::ifstream in(o.file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "nmea-replay: cannot open '%s'\n", o.file.c_str());
        return 1;
    }
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<std::string> groups = LoadGroups(data, o.raw);
    if (groups.empty()) {
        std::fprintf(stderr, "nmea-replay: '%s' holds nothing to send\n", o.file.c_str());
        return 1;
    }

    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);

    int fd = -1;
    int slaveKeep = -1;
    if (o.device.empty()) {
        fd = posix_openpt(O_RDWR | O_NOCTTY);
        if (fd < 0 || grantpt(fd) != 0 || unlockpt(fd) != 0) {
            std::perror("nmea-replay: pseudo-terminal");
            return 1;
        }
        const char* slave = ptsname(fd);
        if (slave == nullptr) {
            std::perror("nmea-replay: ptsname");
            return 1;
        }
        // Holding the slave open keeps the terminal alive while the reader closes and reopens it,
        // and lets the raw settings stand before the reader comes.
        slaveKeep = open(slave, O_RDWR | O_NOCTTY);
        if (slaveKeep >= 0) MakeRaw(slaveKeep);
        std::printf("%s\n", slave);
        std::fflush(stdout);
    } else {
        fd = open(o.device.c_str(), O_WRONLY | O_NOCTTY);
        if (fd < 0) {
            std::fprintf(stderr, "nmea-replay: cannot open '%s': %s\n", o.device.c_str(),
                         std::strerror(errno));
            return 1;
        }
    }

    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    const double interval = 1.0 / o.rate;
    int rc = 0;
    do {
        for (const std::string& g : groups) {
            if (g_stop) break;
            if (!WriteAll(fd, g)) {
                if (!g_stop) {
                    std::fprintf(stderr, "nmea-replay: write failed: %s\n", std::strerror(errno));
                    rc = 1;
                }
                g_stop = 1;
                break;
            }
            Wait(interval);
        }
    } while (o.loop && !g_stop);
    while (o.hold && !g_stop)
        Wait(1.0);

    if (slaveKeep >= 0) close(slaveKeep);
    close(fd);
    return rc;
}
