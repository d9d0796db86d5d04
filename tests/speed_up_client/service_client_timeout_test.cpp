// A service that does not answer within the request's default time-out of 60 s.
#include <gtest/gtest.h>

#include "speed_up_client/service_client.h"
#include "tests/speed_up_client/stand_in_service_test_util.h"

namespace speed_up_client {
namespace {

// The reply is scripted with a delay of 90, past the time-out, so the query gives up and leaves
// the results of an empty reply: 0 for both flags and an empty message. By then the service has
// logged exactly one request.
TEST(ServiceClientTimeoutTest, UnansweredQueryGivesNeitherDirectionAndNoMessage) {
  stand_in::EnsureCoreApplication();
  ASSERT_TRUE(stand_in::InServiceNamespace())
      << "run through tools/run_in_service_namespace --no-stand-in --";
  stand_in::StandInService service(
      {{stand_in::kAvailabilityPath, QJsonObject{{"availability", "both"}, {"delay", 90}}}});
  ASSERT_TRUE(service.ready());

  int32_t upload_usable = -7;
  int32_t download_usable = -7;
  runtime::Text message("untouched");
  EXPECT_FALSE(QuerySpeedUpAvailability(&upload_usable, &download_usable, &message));
  EXPECT_EQ(upload_usable, 0);
  EXPECT_EQ(download_usable, 0);
  EXPECT_EQ(message, runtime::Text());
  EXPECT_EQ(service.Requests().size(), 1u);
}

}  // namespace
}  // namespace speed_up_client
