// A program run in a real 80 x 25 terminal: a tmux pane on a socket of the
// test's own, whose screen the test reads back as text.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_binary.h"

class TmuxPane {
 public:
  static bool Available() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

  // Runs `script` (sh) in a fresh pane; the pane stays after it ends.
  explicit TmuxPane(const std::string& script) : dir_(MakeTempDir()) {
    tmux_ = "tmux -L quillo-pane-" + std::to_string(getpid()) + " -f /dev/null ";
    std::ofstream(dir_ + "/run.sh") << "cd " << dir_ << "\nexport QUILLO_HOME=" << dir_ << "\n"
                                    << script << "\nexec sleep 60\n";
    started_ = std::system((tmux_ + "new-session -d -x 80 -y 25 'sh " + dir_ + "/run.sh'").c_str()) == 0;
  }
  ~TmuxPane() { std::system((tmux_ + "kill-server >/dev/null 2>&1").c_str()); }

  bool Started() const { return started_; }
  void SendKeys(const std::string& keys) { std::system((tmux_ + "send-keys " + keys).c_str()); }

  std::vector<std::string> Screen() const {
    std::vector<std::string> lines;
    std::string out;
    if (FILE* p = popen((tmux_ + "capture-pane -p").c_str(), "r")) {
      char buffer[4096];
      size_t n;
      while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
      pclose(p);
    }
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  bool Shows(const std::string& text) const {
    for (const std::string& line : Screen()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
  // Waits (up to about ten seconds) until the pane shows `text`.
  bool WaitFor(const std::string& text) const {
    for (int i = 0; i < 100; ++i, usleep(100000)) {
      if (Shows(text)) return true;
    }
    return false;
  }

 private:
  std::string dir_, tmux_;
  bool started_ = false;
};
