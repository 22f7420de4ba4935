// Runs the built lumenwrite once, off screen, in a folder of its own
// (config, run and tmp below root), asked to quit as soon as its frame is
// shown; false when it did not end with 0.
#pragma once

#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace bench_program {

inline bool RunOnce(const std::string& program, const std::string& root, std::vector<std::string> args = {})
{
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) vars.emplace_back(*e);
    vars.push_back("QT_QPA_PLATFORM=offscreen");
    vars.push_back("LW_QUIT_WHEN_SHOWN=1");
    vars.push_back("XDG_CONFIG_HOME=" + root + "/config");
    vars.push_back("XDG_RUNTIME_DIR=" + root + "/run");
    vars.push_back("TMPDIR=" + root + "/tmp");
    std::vector<char*> envp;
    for (std::string& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 1, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 1, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace bench_program
