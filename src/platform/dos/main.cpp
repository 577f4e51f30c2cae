// The DOS program's entry, called by the start-up code once the data
// segment is in place.
#include "app/driver.h"
#include "platform/dos/dos_host.h"
#include "platform/process.h"

extern "C" int main() {
  dos::StartProcess();
  RunProgram();
  host::Exit(0);
}
