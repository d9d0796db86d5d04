#include "platform/wininet/cookie_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <thread>
#include <utility>

#include "platform/wininet/ascii_text.h"
#include "platform/wininet/public_suffix.h"

namespace wininet {
namespace {

constexpr std::string_view kHttpOnlyPrefix = "#HttpOnly_";
constexpr std::string_view kFileHeader =
    "# Netscape HTTP Cookie File\n# Written by speedup-client; edit at your own risk.\n\n";
// How long a save waits for another client's save: a client stopped or hung while saving must
// not hold up this one's requests.
constexpr auto kLockWait = std::chrono::seconds(2);
constexpr auto kLockRetry = std::chrono::milliseconds(10);
// A longer line is no cookie line and too long to keep as it is.
constexpr size_t kMaxLineBytes = 64 << 10;
// The lines kept of one file, together: a file holding more is not read in full.
constexpr size_t kMaxFileBytes = 8 << 20;

int64_t Now() { return static_cast<int64_t>(std::time(nullptr)); }

// Takes the exclusive lock on `fd`, waiting kLockWait at most; false when it is still held.
bool LockWithin(int fd) {
  const auto give_up = std::chrono::steady_clock::now() + kLockWait;
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= give_up) return false;
    std::this_thread::sleep_for(kLockRetry);
  }
}

// A cookie that would go to every host under a public suffix.
bool ScopedToPublicSuffix(const Cookie& cookie) {
  return cookie.include_subdomains && IsPublicSuffix(cookie.domain);
}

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
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool WrittenToDisk(int fd, std::string_view data) {
  const bool written = WriteAll(fd, data) && fsync(fd) == 0;
  return close(fd) == 0 && written;
}

// Makes `content` the file at `path` in one step. It is written into an unnamed file where the
// file system has them, so a save cut short leaves nothing behind; only between naming it and
// the rename, or where it had to be written under its name, does "<path>.new" exist, and the
// next save removes it. The caller holds the folder's lock.
bool ReplaceFile(int dir_fd, const std::string& path, std::string_view content) {
  const std::string temp = path + ".new";
  unlink(temp.c_str());
  bool ready = false;
  if (const int fd = openat(dir_fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600); fd >= 0) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    ready = WriteAll(fd, content) && fsync(fd) == 0 &&
            linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0;
    close(fd);
  }
  if (!ready) {
    const int fd = open(temp.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
    ready = fd >= 0 && WrittenToDisk(fd, content);
  }
  if (!ready || rename(temp.c_str(), path.c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  fsync(dir_fd);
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

CookieStore::CookieStore(std::string file_path)
    : file_path_(std::move(file_path)), file_writable_(!file_path_.empty()) {}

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
      persistent_changed |= EraseLocked(current);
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
  if (ScopedToPublicSuffix(cookie)) return false;
  const Key key = KeyOf(cookie);
  const auto current = cookies_.find(key);
  if (cookie.IsExpired(now)) return current != cookies_.end() && EraseLocked(current);
  if (current != cookies_.end() && current->second == cookie) return false;
  const bool replaces_persistent = current != cookies_.end() && current->second.IsPersistent();
  cookies_[key] = cookie;
  if (cookie.IsPersistent()) {
    RecordLocked(key, cookie);
  } else if (replaces_persistent) {
    // A session cookie takes the place of the persistent one, in the file too.
    RecordLocked(key, std::nullopt);
  }
  return replaces_persistent || cookie.IsPersistent();
}

bool CookieStore::EraseLocked(std::map<Key, Cookie>::iterator entry) {
  const bool was_persistent = entry->second.IsPersistent();
  if (was_persistent) RecordLocked(entry->first, std::nullopt);
  cookies_.erase(entry);
  return was_persistent;
}

void CookieStore::RecordLocked(const Key& key, std::optional<Cookie> change) {
  if (file_writable_) unsaved_[key] = std::move(change);
}

CookieStore::FileContents CookieStore::ReadFile(int fd) {
  FileContents contents;
  const int64_t now = Now();
  size_t kept_bytes = 0;
  const auto keep = [&](std::string_view text, auto&& store) {
    kept_bytes += text.size();
    if (kept_bytes > kMaxFileBytes) {
      contents.complete = false;
    } else {
      store();
    }
  };
  const auto take_line = [&](const std::string& raw) {
    std::string_view text = raw;
    if (text.ends_with('\r')) text.remove_suffix(1);
    // Comments go, the times of setting and deletion that earlier versions wrote among them.
    if (text.empty() || (text.starts_with('#') && !text.starts_with(kHttpOnlyPrefix))) return;
    auto cookie = Cookie::FromNetscapeLine(text);
    if (!cookie || ScopedToPublicSuffix(*cookie)) {
      keep(raw, [&] { contents.foreign_lines.push_back(raw); });
      return;
    }
    if (cookie->IsExpired(now)) return;
    // Of two lines for one cookie the lower one counts.
    keep(text, [&] { contents.cookies.insert_or_assign(KeyOf(*cookie), std::move(*cookie)); });
  };

  std::string buffer(64 << 10, '\0');
  std::string line;
  bool overlong = false;
  for (;;) {
    const ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) contents.complete = false;
      break;
    }
    for (std::string_view chunk(buffer.data(), static_cast<size_t>(n)); !chunk.empty();) {
      const size_t end = chunk.find('\n');
      const std::string_view piece = chunk.substr(0, end);
      if (!overlong && line.size() + piece.size() > kMaxLineBytes) {
        overlong = true;
        line.clear();
        line.shrink_to_fit();
      }
      if (!overlong) line += piece;
      if (end == std::string_view::npos) break;
      chunk.remove_prefix(end + 1);
      if (overlong) {
        contents.complete = false;
      } else {
        take_line(line);
      }
      overlong = false;
      line.clear();
    }
  }
  if (overlong) {
    contents.complete = false;
  } else if (!line.empty()) {
    take_line(line);
  }
  return contents;
}

void CookieStore::LoadLocked() {
  if (loaded_) return;
  loaded_ = true;
  if (file_path_.empty()) return;
  const int fd = open(file_path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) KeepFileAsItIs();
    return;
  }
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 077) != 0) {
    fchmod(fd, 0600);
  }
  FileContents contents = ReadFile(fd);
  close(fd);
  cookies_ = std::move(contents.cookies);
  if (!contents.complete) KeepFileAsItIs();
}

void CookieStore::SaveLocked() {
  if (!file_writable_) return;
  const std::string dir = DirectoryOf(file_path_);
  MakeDirectories(dir);
  const int dir_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return;
  // The folder's lock orders the saves of every client that uses the file.
  if (!LockWithin(dir_fd)) {
    close(dir_fd);
    if (!std::exchange(said_lock_busy_, true)) {
      std::fprintf(stderr,
                   "speedup-client: the cookie file %s is locked by another client; this run "
                   "keeps its changes in memory and saves them later\n",
                   file_path_.c_str());
    }
    return;
  }
  FileContents disk;
  if (const int fd = open(file_path_.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
    disk = ReadFile(fd);
    close(fd);
  } else if (errno != ENOENT) {
    disk.complete = false;
  }
  if (!disk.complete) {
    KeepFileAsItIs();
    close(dir_fd);
    return;
  }

  for (const auto& [key, change] : unsaved_) {
    if (change) {
      disk.cookies.insert_or_assign(key, *change);
    } else {
      disk.cookies.erase(key);
    }
  }
  std::string content(kFileHeader);
  for (const auto& line : disk.foreign_lines) content += line + "\n";
  for (const auto& [key, cookie] : disk.cookies) content += cookie.ToNetscapeLine() + "\n";
  if (ReplaceFile(dir_fd, file_path_, content)) unsaved_.clear();
  close(dir_fd);

  // The process now holds what the file holds, and its own session cookies over it.
  for (auto& [key, cookie] : cookies_) {
    if (!cookie.IsPersistent()) disk.cookies.insert_or_assign(key, std::move(cookie));
  }
  cookies_ = std::move(disk.cookies);
}

void CookieStore::KeepFileAsItIs() {
  if (!file_writable_) return;
  file_writable_ = false;
  unsaved_.clear();
  std::fprintf(stderr,
               "speedup-client: the cookie file %s cannot be read in full; this run keeps its "
               "cookies in memory and leaves the file as it is\n",
               file_path_.c_str());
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
