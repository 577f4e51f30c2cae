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

  // The visible screen as a person sees it: characters of the terminal's
  // line-drawing set, which capture-pane gives as the VT100 letters they
  // stand for, shown as the lines and corners they draw.
  std::vector<std::string> ScreenAsShown() const {
    std::vector<std::string> lines;
    std::istringstream in(Capture(true));
    bool drawing_lines = false;
    for (std::string line; std::getline(in, line);) {
      std::string shown;
      for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\x1b') {
          // An escape sequence: colours, or the charset chosen by ESC ( 0.
          if (i + 2 < line.size() && line[i + 1] == '(') {
            drawing_lines = line[i + 2] == '0';
            i += 2;
            continue;
          }
          while (i + 1 < line.size() && !(line[i + 1] >= 0x40 && line[i + 1] <= 0x7E && line[i + 1] != '[')) ++i;
          ++i;
          continue;
        }
        if (c == '\x0e' || c == '\x0f') {
          drawing_lines = c == '\x0e';
          continue;
        }
        static const std::string kLetters = "jklmnqtuvwx";
        static const char* const kLines[] = {"\u2518", "\u2510", "\u250c", "\u2514", "\u253c", "\u2500",
                                             "\u251c", "\u2524", "\u2534", "\u252c", "\u2502"};
        const size_t letter = kLetters.find(c);
        shown += drawing_lines && letter != std::string::npos ? std::string(kLines[letter]) : std::string(1, c);
      }
      lines.push_back(shown);
    }
    return lines;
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
