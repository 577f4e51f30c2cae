// The home directory of a user without HOME, read from /etc/passwd as the
// static program reads it (no NSS modules).
#include <gtest/gtest.h>

#include <string>

#include "platform/posix/posix_internal.h"

namespace {

TEST(HomeInPasswd, TakesTheHomeFieldOfTheUsersLine) {
  const std::string passwd =
      "root:x:0:0:root:/root:/bin/bash\n"
      "# a comment line\n"
      "short:x:7\n"
      "svc:x:100:100::/var/lib/svc:/usr/sbin/nologin\n"
      "nobody:x:65534:65534:nobody:/nonexistent:/usr/sbin/nologin\n"
      "x10:x:10:10:gecos, with: colon?:/home/x10:/bin/sh\n"
      "last:x:1000:1000:Last User:/home/last:/bin/sh";  // no line end
  const struct {
    unsigned uid;
    std::string home;
  } cases[] = {
      {0, "/root"}, {100, "/var/lib/svc"}, {65534, "/nonexistent"}, {1000, "/home/last"},
      {7, ""},      // a line cut short is no entry
      {1, ""},      // not in the file
      {10, ""},     // a line with too many fields is no entry
      {6553, ""},   // a prefix of another uid is not that uid
  };
  for (const auto& c : cases) EXPECT_EQ(HomeInPasswd(passwd, c.uid), c.home) << c.uid;
  EXPECT_EQ(HomeInPasswd("", 0), "");
}

}  // namespace
