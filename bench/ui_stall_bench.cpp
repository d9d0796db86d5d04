// The longest stall of the UI thread while the client reads a 300 MiB availability reply whose
// fields stand at its end: the real QuerySpeedUpAvailability (WebRequest, then TextBetween on
// the reply) runs from a Qt event loop whose 10 ms timer records how late each tick comes.
// The service host is served by nginx on port 80 of a private network namespace, which the
// program enters by itself (tools/run_in_service_namespace). Run it as it is; it prints the
// figures and exits with 0 when every run gave the expected verdict.
#include <stdlib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "speed_up_client/service_client.h"
#include "tests/support/local_servers.h"
#include "tests/support/private_cookie_file.h"

namespace {

constexpr size_t kReplyBytes = 300u << 20;
constexpr int kRuns = 3;
constexpr int kTickMs = 10;
// Both directions refused, so the client reads both error fields and the message.
constexpr std::string_view kReplyEnd =
    R"(],"up":{"error":1,"data":"\u4e0d\u80fd\u63d0\u901f"},"down":{"error":2,"data":"\u4e0d\u80fd\u63d0\u901f"}})";

// Records of ASCII and GBK text in front of the fields; none holds a marker the client
// looks for.
void WriteReply(const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  std::string chunk = R"({"list":[)";
  size_t written = 0;
  for (unsigned id = 0; written + chunk.size() + kReplyEnd.size() < kReplyBytes; ++id) {
    chunk.append(R"({"id":)").append(std::to_string(id * 7919 % 1000003));
    chunk.append(R"(,"name":"Line )").append(std::to_string(id));
    chunk.append("\",\"note\":\"\xCB\xD9\xB6\xC8\xD2\xD1\xBF\xAA\xCD\xA8\",\"rate\":[512,2048]},");
    if (chunk.size() >= (1 << 20)) {
      out << chunk;
      written += chunk.size();
      chunk.clear();
    }
  }
  chunk.resize(kReplyBytes - kReplyEnd.size() - written, ' ');
  out << chunk << kReplyEnd;
}

// Re-runs this program inside the service namespace unless it is already there.
void EnterServiceNamespace(char** argv) {
  const char* inside = getenv("SPEEDUP_SERVICE_NAMESPACE");
  if (inside != nullptr && std::string_view(inside) == SERVICE_HOST) return;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe");
  std::vector<const char*> command = {
      SPEEDUP_SERVICE_NAMESPACE_TOOL, "--host", SERVICE_HOST, "--no-stand-in", "--", self.c_str()};
  for (char** arg = argv + 1; *arg != nullptr; ++arg) command.push_back(*arg);
  command.push_back(nullptr);
  execv(command[0], const_cast<char* const*>(command.data()));
  perror("execv");
  exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  EnterServiceNamespace(argv);
  const test_support::PrivateCookieFile cookie_file;
  QCoreApplication application(argc, argv);
  test_support::LocalServers servers(
      R"({"servers": [{"name": "web", "kind": "nginx", "server": "listen 127.0.0.1:80;"}]})");
  if (!servers.ok()) return 1;
  WriteReply(servers.Dir() + "/web/www/member/ebit_speed/ajax_query/1");

  bool all_right = true;
  double worst_ms = 0;
  for (int run = 0; run < kRuns; ++run) {
    QElapsedTimer clock;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    qint64 last = 0;
    double late_ms = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      const qint64 now = clock.nsecsElapsed();
      late_ms = std::max(late_ms, static_cast<double>(now - last) / 1e6 - kTickMs);
      last = now;
    });
    double query_ms = 0;
    QTimer::singleShot(100, [&] {
      QElapsedTimer query;
      query.start();
      int32_t upload = -1;
      int32_t download = -1;
      runtime::Text message;
      const bool usable = speed_up_client::QuerySpeedUpAvailability(&upload, &download, &message);
      query_ms = static_cast<double>(query.nsecsElapsed()) / 1e6;
      all_right = all_right && !usable && upload == 0 && download == 0 &&
                  message == runtime::Text("\xB2\xBB\xC4\xDC\xCC\xE1\xCB\xD9");  // 不能提速
      QTimer::singleShot(100, &application, &QCoreApplication::quit);
    });
    clock.start();
    ticker.start(kTickMs);
    application.exec();
    worst_ms = std::max(worst_ms, late_ms);
    std::printf("run %d: query %.0f ms, largest tick lateness %.0f ms\n", run + 1, query_ms,
                late_ms);
  }
  std::printf("largest lateness of the 10 ms timer over %d runs: %.0f ms%s\n", kRuns, worst_ms,
              all_right ? "" : " (WRONG VERDICT)");
  return all_right ? 0 : 1;
}
