// Runs a check where a call that blocks for ever cannot hang the test program: in a child process
// that an alarm ends. Used by the tests of opens that must not block on a FIFO.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace kvtest {

// "" when check() returned true in the child; else "blocked" (the alarm ended it) or "failed".
inline std::string CheckUnblocked(const std::function<bool()>& check) {
    const pid_t child = ::fork();
    if (child < 0) return "cannot fork";
    if (child == 0) {
        ::alarm(10);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return "cannot wait";
    if (!WIFEXITED(status)) return "blocked";
    return WEXITSTATUS(status) == 0 ? "" : "failed";
}

}  // namespace kvtest
