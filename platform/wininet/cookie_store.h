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
// engine. Persistent cookies are written to an owner-only Netscape cookie file, atomically
// (temp file + rename); session cookies live for the process.
class CookieStore {
 public:
  // A store backed by `file_path` (empty: memory only). The file is read on first use; a
  // damaged or unreadable file is ignored together with its cookies.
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
  static Key KeyOf(const Cookie& cookie);

  void LoadLocked();
  // Applies one change; returns true when a persistent cookie was added, changed or removed.
  bool PutLocked(const Cookie& cookie, int64_t now);
  void SaveLocked();

  std::mutex mutex_;
  const std::string file_path_;
  bool loaded_ = false;
  std::map<Key, Cookie> cookies_;
};

// The store shared by every exchange of the process, backed by CookieFilePath().
CookieStore& ProcessCookieStore();

// The per-user cookie file: $SPEEDUP_COOKIE_FILE when set, else
// ($XDG_DATA_HOME or ~/.local/share) + "/speedup-client/cookies.txt".
std::string CookieFilePath();

}  // namespace wininet
