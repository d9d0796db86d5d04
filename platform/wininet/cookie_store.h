// The process cookie store: one jar shared by every exchange, kept per user on disk.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace wininet {

// One cookie, in the fields of a Netscape cookie-file line.
struct Cookie {
  std::string domain;  // as the cookie engine writes it: ".example.com" when subdomains match
  bool include_subdomains = false;
  std::string path;
  bool secure = false;
  int64_t expires = 0;  // Unix seconds; 0 marks a session cookie
  std::string name;
  std::string value;
  bool http_only = false;

  // Parses one Netscape cookie-file line ("#HttpOnly_" prefix allowed); nullopt when malformed.
  static std::optional<Cookie> FromNetscapeLine(std::string_view line);
  // The Netscape cookie-file line of this cookie, without a line end.
  std::string ToNetscapeLine() const;
  // True for a cookie that lives beyond the process.
  bool IsPersistent() const { return expires != 0; }
  // True when the cookie has expired by `now` (Unix seconds); session cookies never expire.
  bool IsExpired(int64_t now) const { return expires != 0 && expires <= now; }

  bool operator==(const Cookie&) const = default;
};

// The cookie jar of the process. Thread: any; every member may be called concurrently.
//
// Each exchange takes a snapshot into its own cookie engine and merges what the engine holds at
// its end back by cookie identity (domain, path, name), so concurrent exchanges never share an
// engine. Persistent cookies are kept in an owner-only Netscape cookie file shared with other
// running clients, and the order of saves decides: every save takes an advisory lock (waiting
// about 2 s at most; past that the changes stay pending for the next save), reads the file again,
// applies this process's changes since its last save in the order they were made (a cookie set
// replaces its identity, a deletion removes it), replaces the file atomically and then holds
// what the file holds. Session cookies are the process's own: they never enter the file, nothing
// read from it changes them, and a session cookie set here deletes the persistent cookie of its
// identity. Lines that are neither comments nor cookie lines it may use are kept as they were.
// A file that cannot be read in full (unreadable, or holding a line too long to keep) is never
// written: the run keeps its cookies in memory and says so once on stderr. A cookie whose Domain
// is a public suffix is never stored.
class CookieStore {
 public:
  // A store backed by `file_path` (empty: memory only). The file is read on first use, and an
  // existing file is brought to mode 0600 then.
  explicit CookieStore(std::string file_path);

  // The cookies alive now.
  std::vector<Cookie> Snapshot();

  // Merges one exchange's cookies back: `before` is the snapshot it started from, `after` what
  // its engine held at its end. New or changed cookies are stored; cookies of `before` that are
  // missing or expired in `after` are removed unless another exchange has changed them since.
  void Merge(const std::vector<Cookie>& before, const std::vector<Cookie>& after);

  // Stores one cookie, replacing the one with its identity; an expired cookie removes it.
  void Put(const Cookie& cookie);

 private:
  using Key = std::tuple<std::string, std::string, std::string>;
  // What a read of the file gave.
  struct FileContents {
    bool complete = true;  // read to its end with every line kept or understood
    std::map<Key, Cookie> cookies;
    std::vector<std::string> foreign_lines;  // raw lines that are neither cookies nor comments
  };
  static Key KeyOf(const Cookie& cookie);
  static FileContents ReadFile(int fd);

  void LoadLocked();
  // Applies one change; returns true when a persistent cookie was added, changed or removed.
  bool PutLocked(const Cookie& cookie, int64_t now);
  bool EraseLocked(std::map<Key, Cookie>::iterator entry);
  // Notes a change the file has not seen yet: a persistent cookie set, or (nullopt) a removal.
  void RecordLocked(const Key& key, std::optional<Cookie> change);
  void SaveLocked();
  // Stops writing the file for the rest of the run, saying so once.
  void KeepFileAsItIs();

  std::mutex mutex_;
  const std::string file_path_;
  bool loaded_ = false;
  bool file_writable_ = true;
  bool said_lock_busy_ = false;
  std::map<Key, Cookie> cookies_;
  // The last change of each identity since the last save; later changes replace earlier ones,
  // so applying these gives what applying every change in its order would.
  std::map<Key, std::optional<Cookie>> unsaved_;
};

// The store shared by every exchange of the process, backed by CookieFilePath().
CookieStore& ProcessCookieStore();

// The per-user cookie file: $SPEEDUP_COOKIE_FILE when set, else
// ($XDG_DATA_HOME or ~/.local/share) + "/speedup-client/cookies.txt".
std::string CookieFilePath();

}  // namespace wininet
