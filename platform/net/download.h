#pragma once
// Downloading files from a web server (libcurl).
//
// A server is written "[scheme://]host[:port]". Without a scheme HTTPS is used; only an explicit
// "http://" gives plain HTTP. Every transfer is held to the server's scheme, redirects included,
// so an HTTPS download never falls back to HTTP. Certificates and host names are always checked,
// against the system's trust store or the PEM file the caller names. HTTP errors (404, 500 ...)
// fail a transfer, and so does a body whose end the server did not mark: only a body of an
// announced size that arrived whole, a chunked body that arrived with its last chunk, or an HTTP/2
// (or later) stream that the server ended is complete. A body that simply stops when the connection
// closes may have been cut anywhere, so it never counts.
//
// Transfers are blocking and run to their end: a connection that does not come up within the
// connect limit, or a transfer that stalls (slower than the stall rate for the stall time), fails.
// A large file that keeps moving is never cut off by a total time limit.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct DownloadServer {
  std::string scheme;    // "https" or "http"
  std::string host;      // as in a URL: an IPv6 address between brackets
  int port = 0;          // the scheme's standard port when none was written
  std::string base_url;  // "https://host:port", the start of every URL
};

// The server of a setting, or nothing when no transfer can be made with it: empty, another
// scheme, a path, a login, a query or a malformed host.
std::optional<DownloadServer> parse_download_server(std::string_view setting);

struct DownloadOptions {
  std::string user;      // empty: no login
  std::string password;
  std::string ca_file;   // PEM file of trusted certificates; empty: the system's
  int connect_ms = 20000;
  int stall_bytes_per_second = 1024;
  int stall_seconds = 20;
  // Ends the hidden temporary names of this caller's downloads, so that it can tell what it left
  // behind when it was cut off from every other writer's temporary files.
  std::string temporary_ending = ".part";
};

// How the server marked the end of a body.
enum class BodyEnd {
  unmarked,  // none: the body ran until the connection closed
  length,    // an announced size
  chunks,    // chunked transfer coding, ended by its last chunk
  stream,    // HTTP/2 or later: the stream's own end
};

struct DownloadResult {
  bool started = false;      // a transfer was attempted (the URL could be made, the file written)
  int curl_code = -1;        // libcurl's result; 0 is success
  long http_status = 0;      // 0 when no answer came
  std::int64_t received = 0; // bytes of the body received
  std::int64_t announced = -1;  // the size the server announced; -1 when it announced none
  BodyEnd end = BodyEnd::unmarked;
  bool too_large = false;    // the body passed the limit the caller set
  std::string error;         // libcurl's words, for diagnostics
  // Started, libcurl content, status 200, and the body's end marked and reached.
  bool complete() const;
};

// One transfer object serves a whole run: its connection is kept between transfers while the
// server allows it.
class Downloader {
 public:
  Downloader(DownloadServer server, DownloadOptions options = {});
  ~Downloader();
  Downloader(const Downloader&) = delete;
  Downloader& operator=(const Downloader&) = delete;

  // Fetches `url_path` ("/dir/name", already encoded) into `file` (a path of the system). The body
  // goes into a hidden temporary file beside `file`, which is renamed into place only when the
  // transfer is complete; otherwise it is removed and `file` is left as it was. A body of more than
  // `max_bytes` (when not negative) ends the transfer as soon as it passes the limit.
  DownloadResult download(const std::string& url_path, const std::string& file,
                          std::int64_t max_bytes = -1);

 private:
  struct Impl;
  Impl* d_;
};

// True when the server accepts a TCP connection within connect_ms (no request is sent; TLS is not
// negotiated, so a server that speaks another protocol still counts as reachable).
bool network_connected(const DownloadServer& server, int connect_ms = 20000);

// Copies the downloaded file `downloaded` beside `target`, under a hidden temporary name, with the
// permissions the target is to have: an installed file keeps its own; a file new to its folder is
// made runnable when it is a program (an ELF file or a "#!" script). Gives that name: rename_file
// then puts it in place, so a running program's file is never written in place. Nothing when
// `target` is no plain file or the copy failed; `target` is unchanged either way. The temporary
// name ends in `temporary_ending`.
[[nodiscard]] std::optional<std::string> stage_download(const std::string& downloaded, const std::string& target,
                                                        std::string_view temporary_ending = ".part");

}  // namespace platform
