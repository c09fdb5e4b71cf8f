/*
 * Spawns processes with stdout and stderr appended to a log file, optionally in a new or existing
 * process group, and waits for a child's exit with a deadline.
 */
#include "support/spawn_logged.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

namespace kv::testing {

pid_t spawn_logged(std::vector<std::string> argv, std::vector<std::string> env, const std::string& log,
                   ProcessGroup group, pid_t join) {
  std::vector<char*> a, e;
  for (auto& v : argv) a.push_back(v.data());
  a.push_back(nullptr);
  for (auto& v : env) e.push_back(v.data());
  e.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // A positive join puts the child in that existing group; otherwise ProcessGroup::own passes 0,
  // making the child leader of a new group whose id is its own pid.
  if (join > 0 || group == ProcessGroup::own) {
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, join > 0 ? join : 0);
  }
  pid_t pid = -1;
  if (posix_spawn(&pid, a[0], &fa, &attr, a.data(), e.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  return pid;
}

bool reap_within(pid_t pid, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // Polls every 10 ms without blocking; a deadline at or before now returns false without checking
  // the child.
  while (std::chrono::steady_clock::now() < until) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace kv::testing
