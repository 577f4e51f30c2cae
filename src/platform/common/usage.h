// The usage that --help prints: every command word in a line, the same on
// every host but for the closing line, which each host writes itself.
#pragma once

extern const char kUsageCommands[];
