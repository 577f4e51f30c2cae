#include "stamping/marker_stamp.h"

void StampBbsScreens(const ShortString&) {}
void StampTextFile(const ShortString&) {}
void StampFile(const ShortString&) {}
