// The built program on a fresh 80 x 25 pseudo-terminal, for tests that need
// a real terminal but no tmux.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/run_binary.h"

// Starts quillo with `args` on a new pty, in `dir`, which is also its
// QUILLO_HOME (LANG=C, and `env`: TERM=xterm unless told); gives the
// child's pid and sets `master` to the pty's controlling side. With
// `output`, standard output goes to that file instead of the terminal.
// With `before`, the terminal's modes are read into it before the program
// starts, so that a loaded machine cannot let the program change them first.
inline pid_t StartOnPty(const std::vector<std::string>& args, const std::string& dir, int& master,
                        const char* output = nullptr, termios* before = nullptr,
                        const std::vector<std::string>& env = {"TERM=xterm"}) {
  winsize size{25, 80, 0, 0};
  int go[2];
  if (pipe(go) != 0) return -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    close(go[1]);
    char byte;
    while (read(go[0], &byte, 1) < 0) {
    }
    close(go[0]);
    if (output != nullptr) {
      const int fd = open(output, O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(126);
      close(fd);
    }
    ExecQuillo(args, dir, env);
  }
  close(go[0]);
  if (pid > 0 && before != nullptr) tcgetattr(master, before);
  close(go[1]);  // the child goes on
  return pid;
}

// Reads the pty until `text` appears after `from` (true) or `wait`
// passes.
inline bool ReadUntil(int master, std::string& output, const std::string& text, size_t from = 0,
                      std::chrono::seconds wait = std::chrono::seconds(5)) {
  const auto end = std::chrono::steady_clock::now() + wait;
  while (output.find(text, from) == std::string::npos) {
    if (std::chrono::steady_clock::now() > end) return false;
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) return false;
    output.append(buffer, static_cast<size_t>(n));
  }
  return true;
}
