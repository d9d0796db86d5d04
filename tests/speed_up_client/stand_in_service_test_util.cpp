/*
 * Runs a Python script as the HTTP service of one test and reads back its request log. The
 * constructor writes the scenario as JSON into a fresh temporary folder, spawns python3 with the
 * ready-file, log and scenario paths inside that folder, and polls for the ready file. The
 * destructor sends SIGTERM, reaps the process and deletes the folder. Requests can be called at
 * any time in between and parses whatever the log holds at that moment. Tests call
 * EnsureCoreApplication and InServiceNamespace before they make a service.
 */
#include "tests/speed_up_client/stand_in_service_test_util.h"

#include <spawn.h>
#include <sys/wait.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

extern char** environ;

namespace speed_up_client::stand_in {

void EnsureCoreApplication() {
  if (QCoreApplication::instance() != nullptr) return;
  // The statics give argc and argv the lifetime QCoreApplication needs, since it keeps references
  // to them, and the application itself then lives until the process exits.
  static int argc = 1;
  static char name[] = "speed_up_client_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication application(argc, argv);
}

bool InServiceNamespace() {
  const char* host = std::getenv("SPEEDUP_SERVICE_NAMESPACE");
  return host != nullptr && std::string_view(host) == SERVICE_HOST;
}

QJsonObject BodyReply(std::string_view body) {
  // The explicit size keeps the zero bytes of body, which a conversion from a C string would cut
  // off at the first one.
  return QJsonObject{{"body", QString::fromUtf8(body.data(), static_cast<qsizetype>(body.size()))}};
}

StandInService::StandInService(const QJsonObject& scenario) {
  std::string pattern = (std::filesystem::temp_directory_path() / "stand-in-XXXXXX").string();
  // On failure directory_ stays empty and pid_ stays -1, so ready() is false and the destructor
  // has nothing to stop or remove.
  if (mkdtemp(pattern.data()) == nullptr) return;
  directory_ = pattern;
  const std::string scenario_file = directory_ + "/scenario.json";
  const std::string ready_file = directory_ + "/ready";
  const std::string log_file = directory_ + "/requests.log";
  std::ofstream(scenario_file) << QJsonDocument(scenario).toJson().toStdString();

  std::vector<std::string> args = {"/usr/bin/python3",
                                   SPEEDUP_STAND_IN_SCRIPT,
                                   "--bind",
                                   "127.0.0.1",
                                   "--port",
                                   "80",
                                   "--ready-file",
                                   ready_file,
                                   "--log",
                                   log_file,
                                   "--scenario",
                                   scenario_file,
                                   "--exit-with-parent"};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // The service must hold none of the test's descriptors: a death test's parent waits for
  // the end of its pipe.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    pid_ = -1;
    return;
  }
  // 200 polls of 50 ms give about 10 s. If the file never appears, ready_ stays false but the
  // process keeps running until the destructor stops it.
  for (int i = 0; i < 200 && !ready_; ++i) {
    if (std::filesystem::exists(ready_file)) {
      ready_ = true;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
}

StandInService::~StandInService() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  if (!directory_.empty()) std::filesystem::remove_all(directory_);
}

std::vector<LoggedRequest> StandInService::Requests() const {
  std::vector<LoggedRequest> requests;
  QFile log(QString::fromStdString(directory_ + "/requests.log"));
  if (!log.open(QIODevice::ReadOnly)) return requests;
  // Empty lines and lines that are not a JSON object give an empty object and are skipped,
  // including the empty piece after the last newline. The Host header is matched in any letter
  // case, and the last match wins.
  for (const QByteArray& line : log.readAll().split('\n')) {
    const QJsonObject entry = QJsonDocument::fromJson(line).object();
    if (entry.isEmpty()) continue;
    LoggedRequest request{entry["path"].toString().toStdString(), "", entry["time"].toDouble()};
    for (const QJsonValue& header : entry["headers"].toArray()) {
      if (header[0].toString().compare("Host", Qt::CaseInsensitive) == 0) {
        request.host = header[1].toString().toStdString();
      }
    }
    requests.push_back(std::move(request));
  }
  return requests;
}

}  // namespace speed_up_client::stand_in
