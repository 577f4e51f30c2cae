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

  // Runs `script` (sh) in a fresh pane, 80 x 25 unless told; the pane
  // stays after it ends. Each pane has a tmux server of its own.
  explicit TmuxPane(const std::string& script, int columns = 80, int rows = 25) : dir_(MakeTempDir()) {
    // The server's socket lives in the pane's own folder, so that none is
    // left in the user's /tmp/tmux-UID.
    tmux_ = "tmux -u -S " + dir_ + "/tmux.sock -f /dev/null ";
    std::ofstream(dir_ + "/run.sh") << "cd " << dir_ << "\nexport QUILLO_HOME=" << dir_ << "\n"
                                    << script << "\nexec sleep 60\n";
    started_ = std::system((tmux_ + "new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
                            " 'sh " + dir_ + "/run.sh'")
                               .c_str()) == 0;
  }
  ~TmuxPane() { std::system((tmux_ + "kill-server >/dev/null 2>&1").c_str()); }

  bool Started() const { return started_; }
  void SendKeys(const std::string& keys) { std::system((tmux_ + "send-keys " + keys).c_str()); }

  // The directory the script runs in (also its QUILLO_HOME).
  const std::string& Dir() const { return dir_; }
  void Resize(int columns, int rows) {
    std::system((tmux_ + "resize-window -x " + std::to_string(columns) + " -y " + std::to_string(rows)).c_str());
  }
  // The visible screen as capture-pane gives it, with the colours as SGR
  // sequences when asked.
  std::string Capture(bool with_colours = false) const {
    std::string out;
    if (FILE* p = popen((tmux_ + "capture-pane -p" + (with_colours ? " -e" : "")).c_str(), "r")) {
      char buffer[4096];
      size_t n;
      while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
      pclose(p);
    }
    return out;
  }

  std::vector<std::string> Screen() const {
    std::vector<std::string> lines;
    std::istringstream in(Capture());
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
