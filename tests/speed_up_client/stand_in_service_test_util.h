// The local stand-in of the speed-up service (tools/service_stand_in.py) for one test, on
// 127.0.0.1 port 80 of the private network namespace the test runs in
// (tools/run_in_service_namespace), where the service host resolves to 127.0.0.1.
// Lives on the test's main thread.
#pragma once

#include <sys/types.h>

#include <QJsonObject>
#include <string>
#include <string_view>
#include <vector>

namespace speed_up_client::stand_in {

inline constexpr char kAvailabilityPath[] = "/member/ebit_speed/ajax_query/1";
inline constexpr char kUploadStartPath[] = "/member/ebit_speed/speed_up_start/1";
inline constexpr char kDownloadStartPath[] = "/member/ebit_speed/speed_up_start/2";

// Creates the process's QCoreApplication once, unless an application exists: the request
// driver's wait handles the thread's events.
void EnsureCoreApplication();

// True inside the namespace that tools/run_in_service_namespace made for this build's host.
[[nodiscard]] bool InServiceNamespace();

// A reply whose body is the UTF-8 bytes of body, zero bytes included.
[[nodiscard]] QJsonObject BodyReply(std::string_view body);

// One request as the stand-in logged it.
struct LoggedRequest {
  std::string path;
  std::string host;  // the Host header
  double time;       // seconds since the epoch
};

class StandInService {
 public:
  // Starts the stand-in with scenario (path -> reply or list of replies, see the script) and
  // waits up to 10 s until it accepts connections; ready() tells whether it does. Its files are
  // in a folder of its own under the temporary folder ($TMPDIR), removed when it stops.
  explicit StandInService(const QJsonObject& scenario);
  ~StandInService();
  StandInService(const StandInService&) = delete;
  StandInService& operator=(const StandInService&) = delete;

  [[nodiscard]] bool ready() const { return ready_; }
  // The requests received so far, in order.
  [[nodiscard]] std::vector<LoggedRequest> Requests() const;

 private:
  std::string directory_;
  pid_t pid_ = -1;
  bool ready_ = false;
};

}  // namespace speed_up_client::stand_in
