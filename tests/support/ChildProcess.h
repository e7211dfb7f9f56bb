// A child process of a test, its standard output and error in a file, with this process's
// environment and extra variables (which win over inherited ones); killed when the object goes.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace kelvor {

class ChildProcess {
public:
    static constexpr int kEndLimitMs = 30000;

    ChildProcess(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
                 const std::string& outputFile)
        : outputFile_(outputFile) {
        std::vector<char*> argv;
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            bool replaced = false;
            for (const std::string& extra : extraEnv) {
                replaced = replaced || entry.compare(0, extra.find('=') + 1, extra, 0,
                                                     extra.find('=') + 1) == 0;
            }
            if (!replaced) env.push_back(entry);
        }
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<char*> envp;
        for (std::string& entry : env) envp.push_back(entry.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ChildProcess() { kill(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // Waits up to limitMs for the end; true (with the exit code) when it ended by itself.
    bool wait(int limitMs) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (pid_ > 0 && !ended_) {
            int status = 0;
            const pid_t done = ::waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                ended_ = true;
                exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                break;
            }
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return ended_;
    }
    int exitCode() const { return exitCode_; }
    // Kills the process unless it has ended, and reaps it.
    void kill() {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            (void)wait(kEndLimitMs);
        }
    }
    // What it has written so far.
    std::string output() const {
        std::ifstream in(outputFile_, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Waits up to limitMs until its output holds text.
    bool waitForOutput(const std::string& text, int limitMs) const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (output().find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

private:
    std::string outputFile_;
    pid_t pid_ = -1;
    bool ended_ = false;
    int exitCode_ = -1;
};

}  // namespace kelvor
