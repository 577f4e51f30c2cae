// Host paths have no drive letters (":" is an ordinary character) and are
// never cut to the DOS widths.
#include "platform/paths.h"

namespace host {

const PathRules kPathRules = {false, ShortString::kCapacity, ShortString::kCapacity, ShortString::kCapacity,
                              ShortString::kCapacity};

bool SlashSeparatesDirectories() { return true; }

}  // namespace host
