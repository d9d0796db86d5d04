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
// running clients: every save takes an advisory lock, reads the file again and merges this
// process's changes since its last save into it (for one identity the change set later wins,
// a deletion included), then replaces the file atomically. A comment line "#set-at <micros>"
// before a cookie line records when it was set, and "#deleted-at <micros>" followed by the
// domain, path and name (tab-separated) when a cookie was deleted, for a day; lines that are
// neither comments nor cookie lines it may use are kept as they were. A file that cannot be read in
// full (unreadable, or holding a line too long to keep) is never written: the run keeps its cookies
// in memory and says so once on stderr. A cookie whose Domain is a public suffix is never stored.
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
  // A cookie and when it was set (microseconds since 1970; 0 when unknown).
  struct Entry {
    Cookie cookie;
    int64_t set_at = 0;
  };
  // A change of this process that the file has not seen yet: a cookie set, or a deletion.
  struct Change {
    std::optional<Cookie> cookie;
    int64_t at = 0;
  };
  // What a read of the file gave.
  struct FileContents {
    bool complete = true;  // read to its end with every line kept or understood
    std::map<Key, Entry> cookies;
    std::map<Key, int64_t> deleted;          // when each recently deleted cookie went
    std::vector<std::string> foreign_lines;  // raw lines that are neither cookies nor comments
  };
  static Key KeyOf(const Cookie& cookie);
  static FileContents ReadFile(int fd);

  void LoadLocked();
  // Applies one change; returns true when a persistent cookie was added, changed or removed.
  bool PutLocked(const Cookie& cookie, int64_t now);
  bool EraseLocked(std::map<Key, Entry>::iterator entry);
  void SaveLocked();
  // Stops writing the file for the rest of the run, saying so once.
  void KeepFileAsItIs();

  std::mutex mutex_;
  const std::string file_path_;
  bool loaded_ = false;
  bool file_writable_ = true;
  std::map<Key, Entry> cookies_;
  std::map<Key, Change> unsaved_;
};

// The store shared by every exchange of the process, backed by CookieFilePath().
CookieStore& ProcessCookieStore();

// The per-user cookie file: $SPEEDUP_COOKIE_FILE when set, else
// ($XDG_DATA_HOME or ~/.local/share) + "/speedup-client/cookies.txt".
std::string CookieFilePath();

}  // namespace wininet
