#include <cstdio>

#include "app/driver.h"
#include "platform/posix/posix_host.h"

int main(int argc, char** argv) {
  int32_t code = 0;
  PosixStart(argc, argv);
  try {
    RunProgram();
  } catch (const ExitRequest& request) {
    code = request.code;
    PosixFinish();
    if (!request.error_line.empty()) std::fprintf(stderr, "%s\n", request.error_line.c_str());
    return code & 0xFF;  // DOS kept only the low eight bits of the exit code
  }
  PosixFinish();
  return 0;
}
