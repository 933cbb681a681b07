#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/posix/descriptor.h"

namespace {

// A write whose deadline has passed returns at once, with ETIMEDOUT, whether it writes a byte at
// a time or not: the time left is never taken for no limit. The write runs in a child, so that
// one that waits for ever is seen, and ended, after two seconds.
TEST(WriteAll, ADeadlinePassedReturnsAtOnce) {
  for (const bool byteByByte : {false, true}) {
    SCOPED_TRACE(byteByByte ? "a byte at a time" : "whole");
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
    const char block[4096] = {};
    while (::write(ends[1], block, sizeof block) > 0) {
    }
    const pid_t child = ::fork();
    if (child == 0)
      ::_exit(writeAll(ends[1], "x", clockMilliseconds() - 10, byteByByte) == ETIMEDOUT ? 0 : 1);
    int status = 0;
    bool ended = false;
    for (int wait = 0; wait < 200 && !ended; ++wait) {
      ended = ::waitpid(child, &status, WNOHANG) == child;
      if (!ended) ::usleep(10000);
    }
    if (!ended) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
    }
    EXPECT_TRUE(ended) << "still waiting 2 s after a deadline that had passed";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::close(ends[0]);
    ::close(ends[1]);
  }
}

}  // namespace
