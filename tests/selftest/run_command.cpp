/*
 * Runs a command in a forked child with standard output and standard error on two separate pipes,
 * and collects both until the child closes them or the deadline passes. The child moves into `cwd`
 * and applies the `env` changes before `execv`. The parent polls both read ends together, so a
 * full pipe never blocks the child while the other is being read. Finally `waitpid` reaps the
 * child, and the exit code is kept only for a normal exit that was not killed; otherwise it is -1.
 */
#include "selftest/run_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace kv::testing {

CommandOutcome run_command(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                           const std::string& cwd, double timeout_seconds) {
  CommandOutcome outcome;
  int out[2], err[2];
  // The close-on-exec flag keeps the pipe ends out of the executed command; `dup2` clears it on
  // fds 1 and 2, so only those survive `execv`.
  if (pipe2(out, O_CLOEXEC) != 0) return outcome;
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]), close(out[1]);
    return outcome;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    // Exit code 126 marks a failed `chdir` and 127 a failed `execv`, so the two failures can be
    // told apart in `status`.
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    for (const std::string& e : env) {
      if (e.starts_with("-")) {
        unsetenv(e.c_str() + 1);
      } else if (auto eq = e.find('='); eq != std::string::npos) {
        setenv(e.substr(0, eq).c_str(), e.c_str() + eq + 1, 1);
      }
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // `execv` does not search PATH, so `argv[0]` must be a path to the program.
    execv(args[0], args.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_seconds);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&outcome.out, &outcome.err};
  int open_fds = 2;
  bool killed = false;
  while (open_fds > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      killed = true;
      break;
    }
    // A failed poll, such as one interrupted by a signal, just loops again; the deadline is
    // checked again on each pass.
    if (poll(fds, 2, static_cast<int>(left.count())) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_fds;
      }
    }
  }
  for (pollfd& f : fds)
    if (f.fd >= 0) close(f.fd);
  int status = 0;
  waitpid(pid, &status, 0);
  outcome.status = !killed && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

}  // namespace kv::testing
