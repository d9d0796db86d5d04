/*
 * Records every WinINet call the code under test makes and answers each one from a Script.
 * StartRecording swaps the process's WinINet entry points for the functions in kExports, once per
 * process, and then resets the shared Recording. Each replacement function appends a Call, holding
 * its name and its arguments as texts, to that Recording. Handles are the fixed numbers 1, 2 and
 * 3, which Name turns back into texts. Read hands out the script's chunks in order through
 * next_read, and Send keeps its data bytes. After the worker has run, RecordedCalls, CallsOf and
 * SentData read the results back.
 */
#include "tests/web_request/recording_wininet.h"

#include <cstring>
#include <mutex>
#include <string>

#include "platform/wininet/wininet.h"

namespace web_request::testing {

namespace {

using wininet::BOOL;
using wininet::DWORD;
using wininet::HINTERNET;

// Everything one recording keeps. StartRecording replaces it whole, so next_read, calls and
// sent_data start empty for each new script.
struct Recording {
  Script script;
  // Index of the next chunk of script.reads that Read hands out. Once it equals the number of
  // chunks, every later read reports 0 bytes.
  size_t next_read = 0;
  std::vector<Call> calls;
  std::string sent_data;
};

// Function-local static, so the one Recording exists before any replacement function first touches
// it, whatever order static objects are initialised in.
Recording& State() {
  static Recording recording;
  return recording;
}

// Handles are small integers cast to pointers: 1 is internet, 2 is connection and 3 is request.
// They are only compared, never dereferenced.
HINTERNET Handle(uintptr_t n) { return reinterpret_cast<HINTERNET>(n); }

// Any other pointer, null included, is recorded as "<unknown handle>".
std::string Name(HINTERNET handle) {
  switch (reinterpret_cast<uintptr_t>(handle)) {
    case 1:
      return "internet";
    case 2:
      return "connection";
    case 3:
      return "request";
    default:
      return "<unknown handle>";
  }
}

// Null becomes "<null>", so a null argument and an empty text stay apart in a Call.
std::string Str(const char* text) { return text == nullptr ? "<null>" : text; }

HINTERNET Open(const char* agent, DWORD access_type, const char* proxy, const char* bypass,
               DWORD flags) {
  State().calls.push_back({"InternetOpenA", Str(agent), std::to_string(access_type), Str(proxy),
                           Str(bypass), std::to_string(flags)});
  // Open fails only when the script says so. Otherwise every call gets the same internet handle,
  // 1.
  return State().script.open_fails ? nullptr : Handle(1);
}

HINTERNET Connect(HINTERNET internet, const char* server, wininet::INTERNET_PORT port,
                  const char* user, const char* password, DWORD service, DWORD flags,
                  wininet::DWORD_PTR context) {
  State().calls.push_back({"InternetConnectA", Name(internet), Str(server), std::to_string(port),
                           Str(user), Str(password), std::to_string(service), std::to_string(flags),
                           std::to_string(context)});
  return State().script.connect_fails ? nullptr : Handle(2);
}

HINTERNET OpenRequest(HINTERNET connection, const char* verb, const char* object,
                      const char* version, const char* referrer, const char** accept_types,
                      DWORD flags, wininet::DWORD_PTR context) {
  State().calls.push_back({"HttpOpenRequestA", Name(connection), Str(verb), Str(object),
                           Str(version), Str(referrer), accept_types ? "<list>" : "<null>",
                           std::to_string(flags), std::to_string(context)});
  return State().script.open_request_fails ? nullptr : Handle(3);
}

BOOL Send(HINTERNET request, const char* headers, DWORD headers_length, void* optional,
          DWORD optional_length) {
  // The header text is taken as exactly headers_length bytes, so it need not end with a zero.
  State().calls.push_back({"HttpSendRequestA", Name(request), std::string(headers, headers_length),
                           std::to_string(headers_length), optional ? "<data>" : "<null>",
                           std::to_string(optional_length)});
  // Kept apart from the Call so tests can compare the exact bytes, zero bytes included. A null
  // pointer leaves it empty.
  State().sent_data =
      optional ? std::string(static_cast<const char*>(optional), optional_length) : "";
  return 1;
}

BOOL Read(HINTERNET request, void* buffer, DWORD to_read, DWORD* read) {
  Recording& state = State();
  state.calls.push_back({"InternetReadFile", Name(request), std::to_string(to_read)});
  // Past the last chunk, every read reports 0 bytes. It returns failure instead only when
  // read_fails_after_chunks is set. For reads {"hi"}, the first call copies 2 bytes and the second
  // reports 0.
  if (state.next_read == state.script.reads.size()) {
    *read = 0;
    return state.script.read_fails_after_chunks ? 0 : 1;
  }
  const std::string& chunk = state.script.reads[state.next_read++];
  std::memcpy(buffer, chunk.data(), chunk.size());
  *read = static_cast<DWORD>(chunk.size());
  return 1;
}

BOOL Query(HINTERNET request, DWORD level, void* buffer, DWORD* length, DWORD* index) {
  State().calls.push_back({"HttpQueryInfoA", Name(request), std::to_string(level),
                           std::to_string(*length), index ? "<index>" : "<null>"});
  const std::string& headers = State().script.raw_headers;
  // When set, the query fails without touching the buffer or the length.
  if (State().script.query_writes_nothing) return 0;
  // The text must fit together with its terminating zero. With *length 2048, the headers may be at
  // most 2047 bytes. Otherwise the needed size, zero included, goes back and the call fails.
  if (headers.size() + 1 > *length) {
    *length = static_cast<DWORD>(headers.size() + 1);
    return 0;
  }
  std::memcpy(buffer, headers.c_str(), headers.size() + 1);
  *length = static_cast<DWORD>(headers.size());
  return 1;
}

BOOL Close(HINTERNET handle) {
  State().calls.push_back({"InternetCloseHandle", Name(handle)});
  return 1;
}

BOOL SetCookie(const char* url, const char* name, const char* data) {
  State().calls.push_back({"InternetSetCookieA", Str(url), Str(name), Str(data)});
  return 1;
}

BOOL QueryOption(HINTERNET handle, DWORD option, void* buffer, DWORD* length) {
  State().calls.push_back({"InternetQueryOptionA", Name(handle), std::to_string(option),
                           std::to_string(*length), buffer ? "<buffer>" : "<null>"});
  const std::string& url = State().script.reply_url;
  // An empty reply_url makes the option fail without reporting a size, so a caller has nothing to
  // retry with.
  if (url.empty()) return 0;
  // A null buffer or one too small gets back the needed size, zero included. A caller can
  // therefore ask first with length 0, then again with that size.
  if (buffer == nullptr || url.size() + 1 > *length) {
    *length = static_cast<DWORD>(url.size() + 1);
    return 0;
  }
  std::memcpy(buffer, url.c_str(), url.size() + 1);
  *length = static_cast<DWORD>(url.size());
  return 1;
}

// Each export name is paired with the function above that records that call.
const wininet::WinInetExport kExports[] = {
    {"InternetOpenA", reinterpret_cast<void*>(&Open)},
    {"InternetConnectA", reinterpret_cast<void*>(&Connect)},
    {"HttpOpenRequestA", reinterpret_cast<void*>(&OpenRequest)},
    {"HttpSendRequestA", reinterpret_cast<void*>(&Send)},
    {"InternetReadFile", reinterpret_cast<void*>(&Read)},
    {"HttpQueryInfoA", reinterpret_cast<void*>(&Query)},
    {"InternetCloseHandle", reinterpret_cast<void*>(&Close)},
    {"InternetSetCookieA", reinterpret_cast<void*>(&SetCookie)},
    {"InternetQueryOptionA", reinterpret_cast<void*>(&QueryOption)},
};

}  // namespace

void StartRecording(Script script) {
  static std::once_flag installed;
  // Only the first recording replaces the exports. Later recordings just reset the state.
  std::call_once(installed, [] {
    wininet::ReplaceWinInetExports(kExports, static_cast<int>(std::size(kExports)));
  });
  // Replacing the whole Recording clears the calls, the sent data and the read position left by
  // the last run.
  State() = Recording{std::move(script)};
}

const std::vector<Call>& RecordedCalls() { return State().calls; }

std::vector<Call> CallsOf(const std::string& name) {
  std::vector<Call> calls;
  for (const Call& call : State().calls) {
    // front() is the operation name, which every recorded Call holds as its first text.
    if (call.front() == name) calls.push_back(call);
  }
  return calls;
}

const std::string& SentData() { return State().sent_data; }

}  // namespace web_request::testing
