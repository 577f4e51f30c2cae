// The built program on a fresh 80 x 25 pseudo-terminal, for tests that need
// a real terminal but no tmux.
#pragma once

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

// Starts quillo with `args` on a new pty, in `dir`, which is also its
// QUILLO_HOME (TERM=xterm, LANG=C); gives the child's pid and sets `master`
// to the pty's controlling side. With `output`, standard output goes to
// that file instead of the terminal. With `before`, the terminal's modes
// are read into it before the program starts, so that a loaded machine
// cannot let the program change them first.
inline pid_t StartOnPty(const std::vector<std::string>& args, const std::string& dir, int& master,
                        const char* output = nullptr, termios* before = nullptr) {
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
    if (chdir(dir.c_str()) != 0) _exit(126);
    if (output != nullptr) {
      const int fd = open(output, O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(126);
      close(fd);
    }
    std::vector<std::string> words = {QUILLO_BINARY};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::string home = "QUILLO_HOME=" + dir;
    std::vector<char*> envp = {const_cast<char*>("PATH=/usr/bin:/bin"), const_cast<char*>("LANG=C"),
                               const_cast<char*>("TERM=xterm"), home.data(), nullptr};
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(go[0]);
  if (pid > 0 && before != nullptr) tcgetattr(master, before);
  close(go[1]);  // the child goes on
  return pid;
}
