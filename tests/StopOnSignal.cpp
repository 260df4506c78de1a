// Test programs that run frames stop on SIGTERM and SIGINT: the next frame throws, which fails the
// running test and tears its objects down (servers, temporary folders); once it has ended the
// program ends with the signal's exit code instead of starting the next test.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "engine/app/StopSignal.h"

namespace {

class StopOnSignal : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo& test) override {
    int signal = engine::StopSignal::Received();
    if (signal == 0) return;
    std::fprintf(stderr, "%s.%s stopped by signal %d; the remaining tests do not run.\n", test.test_suite_name(),
                 test.name(), signal);
    std::fflush(nullptr);
    std::exit(engine::StopRequested(signal).ExitCode());
  }
};

const bool registered = [] {
  engine::StopSignal::Install();
  ::testing::UnitTest::GetInstance()->listeners().Append(new StopOnSignal);
  return true;
}();

}  // namespace
