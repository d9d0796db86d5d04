// Figures of the running process from /proc: resident memory, its peak, open file descriptors
// and threads, for the fault tests and the soak benchmark. Any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace hardening {

// The value of one "Name:  value" line of /proc/self/status (kB for memory), 0 when absent.
inline int64_t ProcessStatusValue(const std::string& name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(name + ":")) return std::stoll(line.substr(name.size() + 1));
  }
  return 0;
}

// Resident memory now, in KiB.
inline int64_t ResidentKiB() { return ProcessStatusValue("VmRSS"); }

// The highest resident memory since the start or the last ResetPeakResident, in KiB.
inline int64_t PeakResidentKiB() { return ProcessStatusValue("VmHWM"); }

// Starts the peak over from the resident memory now. False where the kernel does not allow it.
inline bool ResetPeakResident() {
  std::ofstream clear_refs("/proc/self/clear_refs");
  clear_refs << "5";
  clear_refs.flush();
  return clear_refs.good();
}

// Threads of the process.
inline int64_t ThreadCount() { return ProcessStatusValue("Threads"); }

// Open file descriptors of the process.
inline int64_t OpenFileDescriptors() {
  int64_t count = 0;
  std::error_code error;
  for (auto it = std::filesystem::directory_iterator("/proc/self/fd", error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    ++count;
  }
  // The directory listing holds a descriptor of its own while it runs.
  return count - 1;
}

}  // namespace hardening
