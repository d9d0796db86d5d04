// The service client through the real request driver against the local stand-in service,
// reached under the service host inside a private network namespace.
#include "speed_up_client/service_client.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/gbk_literal.h"
#include "tests/speed_up_client/stand_in_service_test_util.h"

namespace speed_up_client {
namespace {

using stand_in::BodyReply;
using stand_in::kAvailabilityPath;
using stand_in::kDownloadStartPath;
using stand_in::kUploadStartPath;
using stand_in::StandInService;

// What an output holds when the call did not write it.
constexpr int32_t kUntouchedSpeed = -7;
// Paired with kUntouchedSpeed as the preset of every output, so a case can tell an output that was
// left alone from one written as 0 or as empty text. The routines do both, in different cases.
const runtime::Text kUntouchedText("untouched");

// The suite's setup makes the core application once before any test. Each test's setup then stops
// it before its body unless the process is in the service namespace, where SERVICE_HOST reaches
// the local service on port 80.
class ServiceClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { stand_in::EnsureCoreApplication(); }

  void SetUp() override {
    // A failed ASSERT in SetUp skips the test body, so no request is sent from outside the
    // namespace; the message names the wrapper that makes one.
    ASSERT_TRUE(stand_in::InServiceNamespace())
        << "run through tools/run_in_service_namespace --no-stand-in --";
  }
};

// One reply body for the availability path and what QuerySpeedUpAvailability must leave: the
// return value, a 1 or 0 flag per direction, and the message, where kUntouchedText means not
// written.
struct AvailabilityCase {
  const char* name;
  std::string body;
  int32_t upload_usable;
  int32_t download_usable;
  bool result;
  runtime::Text message;
};

// gtest prints a parameter through this overload; printing only the name keeps the body and the
// GBK bytes out of the failure output.
void PrintTo(const AvailabilityCase& c, std::ostream* os) { *os << c.name; }

class AvailabilityTest : public ServiceClientTest,
                         public ::testing::WithParamInterface<AvailabilityCase> {};

// Across the cases, the result is true exactly when the download flag reads 1. The message is left
// untouched exactly when the result is true and is written, possibly empty, otherwise.
TEST_P(AvailabilityTest, ReadsTheErrorsAndTheMessageByTheirMarkers) {
  const AvailabilityCase& c = GetParam();
  // Only the availability path is scripted, and BodyReply makes the service send c.body byte for
  // byte, zero bytes included.
  StandInService service({{kAvailabilityPath, BodyReply(c.body)}});
  ASSERT_TRUE(service.ready());

  int32_t upload_usable = kUntouchedSpeed;
  int32_t download_usable = kUntouchedSpeed;
  runtime::Text message = kUntouchedText;
  EXPECT_EQ(QuerySpeedUpAvailability(&upload_usable, &download_usable, &message), c.result);
  EXPECT_EQ(upload_usable, c.upload_usable);
  EXPECT_EQ(download_usable, c.download_usable);
  EXPECT_EQ(message.bytes(), c.message.bytes());
}

// Joins front, one zero byte and back; a body written as one literal would be cut at the zero byte
// when it becomes a std::string.
std::string WithZeroByte(std::string front, std::string_view back) {
  front.push_back('\0');
  return front.append(back);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, AvailabilityTest,
    ::testing::Values(
        AvailabilityCase{"BothUsable",
                         R"({"up":{"error":0,"data":"a"},"down":{"error":0,"data":"b"}})", 1, 1,
                         true, kUntouchedText},
        // The message is the first "data" of the reply, here the upload's.
        AvailabilityCase{
            "UploadOnly",
            R"({"up":{"error":0,"data":"\u53ef\u4ee5"},"down":{"error":1,"data":"\u4e0d"}})", 1, 0,
            false, win32::GbkText("可以")},
        AvailabilityCase{"DownloadOnly",
                         R"({"up":{"error":1,"data":"\u4e0d"},"down":{"error":0,"data":"b"}})", 0,
                         1, true, kUntouchedText},
        AvailabilityCase{
            "Neither",
            R"({"up":{"error":1,"data":"\u4e0d\u80fd\u63d0\u901f"},"down":{"error":2,"data":"x"}})",
            0, 0, false, win32::GbkText("不能提速")},
        // The upload error reads as "0}" up to the comma behind the object.
        AvailabilityCase{"ErrorOnlyMemberOfItsObject",
                         R"({"up":{"error":0},"down":{"error":0,"data":"b"}})", 0, 1, true,
                         kUntouchedText},
        AvailabilityCase{"ErrorOnlyMemberWithNoCommaBehind",
                         R"({"down":{"error":0,"data":"b"},"up":{"error":0}})", 0, 1, true,
                         kUntouchedText},
        AvailabilityCase{"CapitalMemberNames",
                         R"({"UP":{"ERROR":0,"DATA":"a"},"Down":{"Error":0,"Data":"b"}})", 1, 1,
                         true, kUntouchedText},
        AvailabilityCase{"BlankBeforeOrAfterTheValue",
                         R"({"up":{"error": 0,"data":"a"},"down":{"error":0 ,"data":"b"}})", 0, 0,
                         false, runtime::Text("a")},
        AvailabilityCase{"QuotedOrLongerValue",
                         R"({"up":{"error":"0","data":"a"},"down":{"error":00,"data":"b"}})", 0, 0,
                         false, runtime::Text("a")},
        AvailabilityCase{"BlankInsideTheMarker",
                         R"({"up": {"error":0,"data":"a"},"down":{"error":0,"data":"b"}})", 0, 1,
                         true, kUntouchedText},
        AvailabilityCase{"EscapedQuoteEndsTheMessage",
                         R"({"up":{"error":1,"data":"say \"no\""},"down":{"error":1}})", 0, 0,
                         false, runtime::Text("say \\")},
        AvailabilityCase{"EmptyBody", "", 0, 0, false, runtime::Text()},
        AvailabilityCase{"AnotherShape", "<html><body>502 Bad Gateway</body></html>", 0, 0, false,
                         runtime::Text()},
        AvailabilityCase{"AnotherShapeWithAMessage", R"(<p>{"data":"\u7ef4\u62a4\u4e2d"}</p>)", 0,
                         0, false, win32::GbkText("维护中")},
        AvailabilityCase{
            "ZeroByteEndsTheReply",
            WithZeroByte(R"({"up":{"error":0,"data":"a"},)", R"("down":{"error":0,"data":"b"}})"),
            1, 0, false, runtime::Text("a")}),
    [](const ::testing::TestParamInfo<AvailabilityCase>& info) { return info.param.name; });

// The reply body that both start paths serve, and what each direction expects. The upload routine
// reads the first array element and the download routine the second. end_time applies only when
// result is true, and message only when it is false.
struct StartCase {
  const char* name;
  std::string body;
  bool result;
  int32_t upload_before, upload_after;
  int32_t download_before, download_after;
  runtime::Text end_time;
  runtime::Text message = runtime::Text();  // the service's message on failure
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class StartTest : public ServiceClientTest, public ::testing::WithParamInterface<StartCase> {};

// Both start routines get the same reply; each reads its own element of the arrays.
TEST_P(StartTest, ReadsTheErrorSpeedsEndTimeAndMessageByTheirMarkers) {
  const StartCase& c = GetParam();
  StandInService service(
      {{kUploadStartPath, BodyReply(c.body)}, {kDownloadStartPath, BodyReply(c.body)}});
  ASSERT_TRUE(service.ready());

  // Pairs a routine with the array elements it should read; both routines share this signature of
  // before, after, end time and message outputs.
  struct Direction {
    const char* name;
    bool (*start)(int32_t*, int32_t*, runtime::Text*, runtime::Text*);
    int32_t before, after;
  };
  for (const Direction& d :
       {Direction{"upload", StartUploadSpeedUp, c.upload_before, c.upload_after},
        Direction{"download", StartDownloadSpeedUp, c.download_before, c.download_after}}) {
    // Both passes share the assertions below, so the direction name labels any failure.
    SCOPED_TRACE(d.name);
    int32_t before = kUntouchedSpeed;
    int32_t after = kUntouchedSpeed;
    runtime::Text end_time = kUntouchedText;
    runtime::Text message = kUntouchedText;
    // On success the routine writes both speeds and the end time and leaves the message alone. On
    // failure it writes only the message, so the preset values show which outputs were touched.
    EXPECT_EQ(d.start(&before, &after, &end_time, &message), c.result);
    EXPECT_EQ(before, c.result ? d.before : kUntouchedSpeed);
    EXPECT_EQ(after, c.result ? d.after : kUntouchedSpeed);
    EXPECT_EQ(end_time.bytes(), (c.result ? c.end_time : kUntouchedText).bytes());
    EXPECT_EQ(message.bytes(), (c.result ? kUntouchedText : c.message).bytes());
  }
}

// Success needs "error" followed directly by 0 and a comma, with names in any letter case. Each of
// "before" and "after" is read only when it has two elements and a comma and quote follow its
// closing bracket; otherwise both of its speeds are 0. An element keeps its leading sign and
// decimal digits and wraps to 32 bits, so 4294968320 minus 2^32 gives 1024, and 1e3 gives 1. The
// end time keeps its escapes, a refusal message has them decoded, and a zero byte ends the reply.
INSTANTIATE_TEST_SUITE_P(
    Replies, StartTest,
    ::testing::Values(
        StartCase{"Started",
                  R"({"error":0,"data":"ok","before":[1024,2048],"after":[4096,8192],)"
                  R"("endtime":"2026-12-14 18:00:00"})",
                  true, 1024, 4096, 2048, 8192, runtime::Text("2026-12-14 18:00:00")},
        StartCase{
            "BlanksInsideArrays",
            R"({"error":0,"before":[ 1024 , 2048 ],"after":[	4096,  8192 ],"endtime":"t"})",
            true, 1024, 4096, 2048, 8192, runtime::Text("t")},
        StartCase{"OneElementArrays", R"({"error":0,"before":[1024],"after":[4096],"endtime":"t"})",
                  true, 0, 0, 0, 0, runtime::Text("t")},
        // The "after" array is followed by no comma and quote, so it reads as empty.
        StartCase{"ArrayNotFollowedByAMember",
                  R"({"error":0,"endtime":"t","before":[1,2],"after":[3,4]})", true, 1, 0, 2, 0,
                  runtime::Text("t")},
        StartCase{"MissingSpeedsAndEndTime", R"({"error":0,"data":"ok"})", true, 0, 0, 0, 0,
                  runtime::Text()},
        StartCase{"CapitalMemberNames",
                  R"({"ERROR":0,"DATA":"ok","BEFORE":[1,2],"AFTER":[3,4],"ENDTIME":"t"})", true, 1,
                  3, 2, 4, runtime::Text("t")},
        StartCase{"EscapesInTheEndTimeKept",
                  R"({"error":0,"before":[1,2],"after":[3,4],"endtime":"2026\/12\/14 \u5341"})",
                  true, 1, 3, 2, 4, runtime::Text(R"(2026\/12\/14 \u5341)")},
        // Elements are read as leading decimal digits only; longer numbers keep 32 bits.
        StartCase{"ElementsReadAsLeadingDecimalDigits",
                  R"({"error":0,"before":[ +12x,-3],"after":[1e3,4294968320],"endtime":"t"})", true,
                  12, 1, -3, 1024, runtime::Text("t")},
        StartCase{"ElementsWithoutLeadingDigits",
                  R"({"error":0,"before":[abc,0x10],"after":[,12.9],"endtime":"t"})", true, 0, 0, 0,
                  12, runtime::Text("t")},
        StartCase{"ZeroByteAfterTheError",
                  WithZeroByte(R"({"error":0,"data":"ok",)",
                               R"("before":[1,2],"after":[3,4],"endtime":"t"})"),
                  true, 0, 0, 0, 0, runtime::Text()},
        StartCase{"Refused", R"({"error":1,"data":"\u4eca\u5929\u5df2\u63d0\u901f"})", false, 0, 0,
                  0, 0, runtime::Text(), win32::GbkText("今天已提速")},
        StartCase{"RefusedWithAnEscapedQuote", R"({"error":2,"data":"a\"b\""})", false, 0, 0, 0, 0,
                  runtime::Text(), runtime::Text("a\\")},
        StartCase{"QuotedZero", R"({"error":"0","data":"x","before":[1,2],"after":[3,4]})", false,
                  0, 0, 0, 0, runtime::Text(), runtime::Text("x")},
        StartCase{"ErrorAsTheLastMember", R"({"data":"x","error":0})", false, 0, 0, 0, 0,
                  runtime::Text(), runtime::Text("x")},
        StartCase{"BlankBehindTheError", R"({"error":0, "data":"x"})", false, 0, 0, 0, 0,
                  runtime::Text(), runtime::Text("x")},
        StartCase{"EmptyBody", "", false, 0, 0, 0, 0, runtime::Text(), runtime::Text()},
        StartCase{"AnotherShape", "<html><body>404 Not Found</body></html>", false, 0, 0, 0, 0,
                  runtime::Text(), runtime::Text()}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return info.param.name; });

// No service is started here, so nothing listens on port 80 and the calls end as an empty reply
// would. The query writes 0 to both flags and an empty message. The start routine writes only an
// empty message and leaves the preset speed and end time, even with nullptr for after.
TEST_F(ServiceClientTest, NoServiceListeningGivesTheResultsOfAnEmptyReply) {
  int32_t upload_usable = kUntouchedSpeed;
  int32_t download_usable = kUntouchedSpeed;
  runtime::Text message = kUntouchedText;
  EXPECT_FALSE(QuerySpeedUpAvailability(&upload_usable, &download_usable, &message));
  EXPECT_EQ(upload_usable, 0);
  EXPECT_EQ(download_usable, 0);
  EXPECT_EQ(message, runtime::Text());

  int32_t before = kUntouchedSpeed;
  runtime::Text end_time = kUntouchedText;
  message = kUntouchedText;
  EXPECT_FALSE(StartDownloadSpeedUp(&before, nullptr, &end_time, &message));
  EXPECT_EQ(before, kUntouchedSpeed);
  EXPECT_EQ(end_time, kUntouchedText);
  EXPECT_EQ(message, runtime::Text());
}

// The three replies are scripted by name in the service's script, and their effect shows here only
// through the return values true, true and false. All outputs are nullptr, which each routine
// accepts on success and on failure.
TEST_F(ServiceClientTest, EachRoutineSendsOneRequestForItsPathToTheServiceHost) {
  StandInService service({{kAvailabilityPath, QJsonObject{{"availability", "both"}}},
                          {kUploadStartPath, QJsonObject{{"start", "success"}}},
                          {kDownloadStartPath, QJsonObject{{"start", "refuse"}}}});
  ASSERT_TRUE(service.ready());

  EXPECT_TRUE(QuerySpeedUpAvailability(nullptr, nullptr, nullptr));
  EXPECT_TRUE(StartUploadSpeedUp(nullptr, nullptr, nullptr, nullptr));
  EXPECT_FALSE(StartDownloadSpeedUp(nullptr, nullptr, nullptr, nullptr));

  // Requests reads the service's log, so it holds every request received so far in arrival order,
  // here one per call.
  const std::vector<stand_in::LoggedRequest> requests = service.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].path, kAvailabilityPath);
  EXPECT_EQ(requests[1].path, kUploadStartPath);
  EXPECT_EQ(requests[2].path, kDownloadStartPath);
  for (const stand_in::LoggedRequest& request : requests) {
    EXPECT_EQ(request.host, SERVICE_HOST);
  }
}

// The stand-in's own wording, sent with backslash-u escapes, arrives decoded as GBK.
TEST_F(ServiceClientTest, StandInRefusalArrivesDecoded) {
  StandInService service(
      {{kUploadStartPath, QJsonObject{{"start", "refuse"}, {"message", "今日提速次数已用完"}}}});
  ASSERT_TRUE(service.ready());
  runtime::Text message;
  EXPECT_FALSE(StartUploadSpeedUp(nullptr, nullptr, nullptr, &message));
  EXPECT_EQ(message, win32::GbkText("今日提速次数已用完"));
}

}  // namespace
}  // namespace speed_up_client
