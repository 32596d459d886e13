// What a container hands marrowby-serve: its settings in the environment
// (the command line still wins), and --health-check as its HEALTHCHECK.
#include <gtest/gtest.h>

#include "tests/marrowby_serve/live_service.h"
#include "tests/support/program_run.h"

namespace marrowby {
namespace {

TEST(ServeEnvironment, SettingsFromTheEnvironmentAndTheHealthCheck) {
  // LiveService gives --listen itself: the environment's listen address is
  // overridden by it, its public URL is taken.
  test::LiveService service({"--workers", "1"},
                            "export MARROWBY_LISTEN=127.0.0.1:1 "
                            "MARROWBY_PUBLIC_URL=https://cards.example");
  ASSERT_TRUE(service.started());
  const auto page = test::Request(service.port(), "/share/solo/a/5?time=1");
  ASSERT_TRUE(page);
  EXPECT_NE(page->body.find("content=\"https://cards.example/card/solo/a/5.jpg?time=1\""),
            std::string::npos)
      << page->body;

  test::ScratchFolder folder{"marrowby-serve-health"};
  const std::string here = "127.0.0.1:" + std::to_string(service.port());
  const std::string everywhere = "0.0.0.0:" + std::to_string(service.port());
  EXPECT_EQ(test::RunProgram(test::ServeProgram(), folder.path(),
                             {"--health-check", "--listen", here}).status, 0);
  EXPECT_EQ(test::RunProgram(test::ServeProgram(), folder.path(),
                             {"--health-check", "--listen", everywhere}).status, 0);
  service.Stop();
  EXPECT_EQ(test::RunProgram(test::ServeProgram(), folder.path(),
                             {"--health-check", "--listen", here}).status, 1);
}

}  // namespace
}  // namespace marrowby
