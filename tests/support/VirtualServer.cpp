/*
 * Starts Xvfb as a child process and learns its display number through a pipe, which the child
 * sees as descriptor 3. The constructor blocks until the number arrives or the wait fails; the
 * destructor ends the child and reaps it.
 */
#include "tests/support/VirtualServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace kelvor {
namespace {

// Bound of the wait for the server's start.
constexpr int kStartBoundMs = 60000;

}  // namespace

VirtualServer::VirtualServer(const std::string& screen) {
    int numberPipe[2];
    if (::pipe(numberPipe) != 0) {
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The read end goes first: it may be the descriptor 3 that the write end becomes.
    posix_spawn_file_actions_addclose(&actions, numberPipe[0]);
    posix_spawn_file_actions_adddup2(&actions, numberPipe[1], 3);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> arguments{"Xvfb", "-displayfd", "3",         "-screen",
                                       "0",    screen,       "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (std::string& each : arguments) {
        // These pointers reach into arguments, which must stay unchanged until the spawn.
        argv.push_back(each.data());
    }
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) {
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(numberPipe[1]);
    std::string number;
    char c = 0;
    pollfd ready{numberPipe[0], POLLIN, 0};
    // Reads byte by byte up to the newline, so "99\n" gives ":99". The bound applies to each byte,
    // and a child that dies early ends the loop by end of file, because the parent's write end is
    // already closed.
    while (pid_ > 0 && ::poll(&ready, 1, kStartBoundMs) == 1 && ::read(numberPipe[0], &c, 1) == 1 &&
           c != '\n') {
        number += c;
    }
    ::close(numberPipe[0]);
    if (!number.empty()) {
        name_ = ":" + number;
    }
}

VirtualServer::~VirtualServer() {
    // Without this check a pid of -1 would make kill signal every process it may reach.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

}  // namespace kelvor
