#include "platform/wininet/cookie_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "platform/wininet/ascii_text.h"

namespace wininet {
namespace {

constexpr std::string_view kHttpOnlyPrefix = "#HttpOnly_";
constexpr std::string_view kFileHeader =
    "# Netscape HTTP Cookie File\n# Written by speedup-client; edit at your own risk.\n\n";
// A cookie file larger than this is not a cookie file of ours.
constexpr std::streamsize kMaxFileBytes = 8 << 20;

int64_t Now() { return static_cast<int64_t>(std::time(nullptr)); }

std::optional<bool> ParseFlag(std::string_view text) {
  if (text == "TRUE") return true;
  if (text == "FALSE") return false;
  return std::nullopt;
}

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Creates every missing directory of `dir`, owner-only.
void MakeDirectories(const std::string& dir) {
  for (size_t pos = 1; pos != std::string::npos; pos = dir.find('/', pos + 1)) {
    mkdir(dir.substr(0, pos).c_str(), 0700);
  }
  mkdir(dir.c_str(), 0700);
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = write(fd, data.data(), data.size());
    if (n < 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

std::optional<Cookie> Cookie::FromNetscapeLine(std::string_view line) {
  Cookie cookie;
  if (line.substr(0, kHttpOnlyPrefix.size()) == kHttpOnlyPrefix) {
    cookie.http_only = true;
    line.remove_prefix(kHttpOnlyPrefix.size());
  }
  std::vector<std::string_view> fields;
  for (size_t start = 0;;) {
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  // The value may be empty, and then some writers drop its field.
  if (fields.size() == 6) fields.emplace_back();
  if (fields.size() != 7 || fields[0].empty() || fields[5].empty()) return std::nullopt;
  for (const auto field : fields) {
    if (std::any_of(field.begin(), field.end(),
                    [](unsigned char c) { return c < 0x20 || c == 0x7f; })) {
      return std::nullopt;
    }
  }
  const auto subdomains = ParseFlag(fields[1]);
  const auto secure = ParseFlag(fields[3]);
  int64_t expires = 0;
  const auto [end, error] =
      std::from_chars(fields[4].data(), fields[4].data() + fields[4].size(), expires);
  if (!subdomains || !secure || error != std::errc() ||
      end != fields[4].data() + fields[4].size() || expires < 0) {
    return std::nullopt;
  }
  cookie.domain = fields[0];
  cookie.include_subdomains = *subdomains;
  cookie.path = fields[2];
  cookie.secure = *secure;
  cookie.expires = expires;
  cookie.name = fields[5];
  cookie.value = fields[6];
  return cookie;
}

std::string Cookie::ToNetscapeLine() const {
  std::ostringstream line;
  line << (http_only ? kHttpOnlyPrefix : "") << domain << '\t'
       << (include_subdomains ? "TRUE" : "FALSE") << '\t' << path << '\t'
       << (secure ? "TRUE" : "FALSE") << '\t' << expires << '\t' << name << '\t' << value;
  return line.str();
}

CookieStore::CookieStore(std::string file_path) : file_path_(std::move(file_path)) {}

CookieStore::Key CookieStore::KeyOf(const Cookie& cookie) {
  return {LowerAscii(cookie.domain), cookie.path, cookie.name};
}

std::vector<Cookie> CookieStore::Snapshot() {
  std::lock_guard lock(mutex_);
  LoadLocked();
  const int64_t now = Now();
  std::vector<Cookie> alive;
  alive.reserve(cookies_.size());
  for (const auto& [key, cookie] : cookies_) {
    if (!cookie.IsExpired(now)) alive.push_back(cookie);
  }
  return alive;
}

void CookieStore::Merge(const std::vector<Cookie>& before, const std::vector<Cookie>& after) {
  std::lock_guard lock(mutex_);
  LoadLocked();
  const int64_t now = Now();
  std::map<Key, const Cookie*> started;
  for (const auto& cookie : before) started[KeyOf(cookie)] = &cookie;
  bool persistent_changed = false;
  for (const auto& cookie : after) {
    const Key key = KeyOf(cookie);
    const auto old = started.find(key);
    if (old != started.end()) {
      const bool unchanged = *old->second == cookie;
      started.erase(old);
      // Leave it to whichever exchange changed it meanwhile.
      if (unchanged) continue;
    }
    persistent_changed |= PutLocked(cookie, now);
  }
  // What is left of `before` was deleted by this exchange's replies.
  for (const auto& [key, cookie] : started) {
    const auto current = cookies_.find(key);
    if (current != cookies_.end() && current->second == *cookie) {
      persistent_changed |= current->second.IsPersistent();
      cookies_.erase(current);
    }
  }
  if (persistent_changed) SaveLocked();
}

void CookieStore::Put(const Cookie& cookie) {
  std::lock_guard lock(mutex_);
  LoadLocked();
  if (PutLocked(cookie, Now())) SaveLocked();
}

bool CookieStore::PutLocked(const Cookie& cookie, int64_t now) {
  const Key key = KeyOf(cookie);
  const auto current = cookies_.find(key);
  const bool was_persistent = current != cookies_.end() && current->second.IsPersistent();
  if (cookie.IsExpired(now)) {
    if (current == cookies_.end()) return false;
    cookies_.erase(current);
    return was_persistent;
  }
  if (current != cookies_.end() && current->second == cookie) return false;
  cookies_[key] = cookie;
  return was_persistent || cookie.IsPersistent();
}

void CookieStore::LoadLocked() {
  if (loaded_) return;
  loaded_ = true;
  if (file_path_.empty()) return;
  std::ifstream file(file_path_, std::ios::binary);
  if (!file) return;
  std::string content(static_cast<size_t>(kMaxFileBytes) + 1, '\0');
  file.read(content.data(), kMaxFileBytes + 1);
  if (file.gcount() > kMaxFileBytes) return;
  content.resize(static_cast<size_t>(file.gcount()));

  std::map<Key, Cookie> loaded;
  const int64_t now = Now();
  std::istringstream lines(content);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const bool comment = line.starts_with('#') && !line.starts_with(kHttpOnlyPrefix);
    if (line.empty() || comment) continue;
    auto cookie = Cookie::FromNetscapeLine(line);
    // One damaged line makes the whole file suspect: ignore all of it.
    if (!cookie) return;
    if (!cookie->IsExpired(now)) loaded[KeyOf(*cookie)] = std::move(*cookie);
  }
  cookies_ = std::move(loaded);
}

void CookieStore::SaveLocked() {
  if (file_path_.empty()) return;
  std::string content(kFileHeader);
  const int64_t now = Now();
  for (const auto& [key, cookie] : cookies_) {
    if (cookie.IsPersistent() && !cookie.IsExpired(now)) content += cookie.ToNetscapeLine() + "\n";
  }
  MakeDirectories(DirectoryOf(file_path_));
  std::string temp_path = file_path_ + ".XXXXXX";
  // mkstemp creates the file with mode 0600.
  const int fd = mkstemp(temp_path.data());
  if (fd < 0) return;
  const bool written = WriteAll(fd, content) && fsync(fd) == 0;
  close(fd);
  if (!written || rename(temp_path.c_str(), file_path_.c_str()) != 0) unlink(temp_path.c_str());
}

CookieStore& ProcessCookieStore() {
  // Never destroyed: an exchange still running at exit may use it.
  static CookieStore* store = new CookieStore(CookieFilePath());
  return *store;
}

std::string CookieFilePath() {
  if (const char* file = std::getenv("SPEEDUP_COOKIE_FILE"); file && *file) return file;
  std::string data_home;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
    data_home = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    data_home = std::string(home) + "/.local/share";
  } else if (const passwd* user = getpwuid(getuid()); user && user->pw_dir) {
    data_home = std::string(user->pw_dir) + "/.local/share";
  } else {
    return {};
  }
  return data_home + "/speedup-client/cookies.txt";
}

}  // namespace wininet
