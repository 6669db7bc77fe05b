#include "platform/net/download.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "platform/core/files.h"
#include "platform/core/program.h"

namespace platform {
namespace {

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string lower_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The parts of a URL curl parsed, freed with the handle.
struct ParsedUrl {
  CURLU* handle = curl_url();
  ~ParsedUrl() { curl_url_cleanup(handle); }
  std::optional<std::string> part(CURLUPart which, unsigned flags = 0) const {
    char* text = nullptr;
    if (curl_url_get(handle, which, &text, flags) != CURLUE_OK || !text) return std::nullopt;
    std::string out(text);
    curl_free(text);
    return out;
  }
};

struct Sink {
  int fd = -1;
  std::int64_t received = 0;
  std::int64_t limit = -1;
  bool too_large = false;
};

size_t write_to_file(char* data, size_t size, size_t n, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t total = size * n;
  if (sink->limit >= 0 && sink->received + static_cast<std::int64_t>(total) > sink->limit) {
    sink->too_large = true;
    return 0;  // libcurl ends the transfer with a write error
  }
  size_t done = 0;
  while (done < total) {
    const ssize_t w = ::write(sink->fd, data + done, total - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return 0;  // libcurl ends the transfer with a write error
    }
    done += static_cast<size_t>(w);
  }
  sink->received += static_cast<std::int64_t>(total);
  crash_point("download-body-received");
  return total;
}

bool starts_with_ignoring_case(std::string_view s, std::string_view head) {
  return s.size() >= head.size() && lower_ascii(std::string(s.substr(0, head.size()))) == head;
}

// Whether the response being received is chunked. Every response's header lines pass here, those of
// redirects included; a status line starts the next response.
size_t note_header(char* data, size_t size, size_t n, void* user) {
  bool& chunked = *static_cast<bool*>(user);
  const std::string_view line(data, size * n);
  if (line.starts_with("HTTP/"))
    chunked = false;
  else if (starts_with_ignoring_case(line, "transfer-encoding:"))
    chunked = lower_ascii(std::string(line.substr(18))).find("chunked") != std::string::npos;
  return size * n;
}

bool looks_like_program(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char head[4] = {};
  const ssize_t n = ::read(fd, head, sizeof head);
  ::close(fd);
  return (n >= 4 && head[0] == 0x7f && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') ||
         (n >= 2 && head[0] == '#' && head[1] == '!');
}

}  // namespace

std::optional<DownloadServer> parse_download_server(std::string_view setting) {
  std::size_t b = 0, e = setting.size();
  while (b < e && (setting[b] == ' ' || setting[b] == '\t')) ++b;
  while (e > b && (setting[e - 1] == ' ' || setting[e - 1] == '\t')) --e;
  std::string rest(setting.substr(b, e - b));
  std::string scheme = "https";
  if (const std::size_t sep = rest.find("://"); sep != std::string::npos) {
    scheme = lower_ascii(rest.substr(0, sep));
    rest = rest.substr(sep + 3);
  }
  if (scheme != "https" && scheme != "http") return std::nullopt;
  while (!rest.empty() && rest.back() == '/') rest.pop_back();
  if (rest.empty()) return std::nullopt;
  // Only a host and a port: no path, login, query or fragment, nothing curl would read otherwise.
  for (unsigned char c : rest)
    if (c <= 0x20 || c >= 0x7f || c == '/' || c == '\\' || c == '@' || c == '?' || c == '#' ||
        c == '%')
      return std::nullopt;

  global_init();
  ParsedUrl url;
  if (!url.handle ||
      curl_url_set(url.handle, CURLUPART_URL, (scheme + "://" + rest).c_str(), 0) != CURLUE_OK)
    return std::nullopt;
  const auto host = url.part(CURLUPART_HOST);
  const auto port = url.part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!host || host->empty() || !port) return std::nullopt;
  DownloadServer server;
  server.scheme = scheme;
  server.host = *host;
  server.port = std::atoi(port->c_str());
  if (server.port <= 0 || server.port > 65535) return std::nullopt;
  server.base_url = scheme + "://" + server.host + ":" + std::to_string(server.port);
  return server;
}

bool DownloadResult::complete() const {
  if (!started || curl_code != CURLE_OK || http_status != 200) return false;
  switch (end) {
    case BodyEnd::length: return received == announced;
    // libcurl fails a chunked body cut before its last chunk, and a stream reset or cut before its end.
    case BodyEnd::chunks:
    case BodyEnd::stream: return true;
    case BodyEnd::unmarked: return false;
  }
  return false;
}

struct Downloader::Impl {
  DownloadServer server;
  DownloadOptions options;
  CURL* curl = nullptr;
  char error[CURL_ERROR_SIZE] = {};
};

Downloader::Downloader(DownloadServer server, DownloadOptions options) : d_(new Impl) {
  global_init();
  d_->server = std::move(server);
  d_->options = std::move(options);
  d_->curl = curl_easy_init();
}

Downloader::~Downloader() {
  if (d_->curl) curl_easy_cleanup(d_->curl);
  std::fill(d_->options.password.begin(), d_->options.password.end(), '\0');
  delete d_;
}

DownloadResult Downloader::download(const std::string& url_path, const std::string& file,
                                    std::int64_t max_bytes) {
  DownloadResult result;
  CURL* curl = d_->curl;
  if (!curl) {
    result.error = "libcurl could not start";
    return result;
  }
  const std::string target = native_path(file);
  // The downloader's own file: in tmp/, which the office's users share, a program that waits there
  // to be installed must be no one else's to change. Reopened without following a link that
  // someone may have put in its place.
  const std::string temp =
      create_temporary_beside(target, FileAccess::writer_only, d_->options.temporary_ending)
          .value_or(std::string());
  Sink sink;
  sink.limit = max_bytes;
  bool chunked = false;
  if (!temp.empty()) sink.fd = ::open(temp.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
  if (sink.fd < 0) {
    if (!temp.empty()) ::unlink(temp.c_str());
    result.error = "cannot write beside " + target;
    return result;
  }
  const DownloadOptions& o = d_->options;
  const std::string url = d_->server.base_url + url_path;
  const char* scheme = d_->server.scheme.c_str();
  d_->error[0] = 0;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // Held to the server's own scheme: an HTTPS download never follows a redirect to plain HTTP.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, scheme);
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, scheme);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, d_->error);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // Unset, libcurl keeps its own default bundle; set to nothing, it would drop that bundle.
  if (!o.ca_file.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, o.ca_file.c_str());
  if (!o.user.empty()) {
    curl_easy_setopt(curl, CURLOPT_USERNAME, o.user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, o.password.c_str());
  }
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(o.connect_ms));
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(o.stall_bytes_per_second));
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(o.stall_seconds));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, write_to_file);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, note_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &chunked);
  // A larger announced size is refused before any byte of the body comes.
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                   static_cast<curl_off_t>(std::max<std::int64_t>(max_bytes, 0)));

  const CURLcode code = curl_easy_perform(curl);
  result.started = true;
  result.curl_code = code;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.http_status);
  curl_off_t announced = -1;
  if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK)
    result.announced = announced;
  result.received = sink.received;
  result.too_large = sink.too_large || code == CURLE_FILESIZE_EXCEEDED;
  long version = CURL_HTTP_VERSION_NONE;
  curl_easy_getinfo(curl, CURLINFO_HTTP_VERSION, &version);
  if (version >= CURL_HTTP_VERSION_2_0)
    result.end = BodyEnd::stream;
  else if (chunked)
    result.end = BodyEnd::chunks;
  else if (result.announced >= 0)
    result.end = BodyEnd::length;
  if (code != CURLE_OK) {
    result.error = curl_easy_strerror(code);
    if (d_->error[0]) result.error += std::string(": ") + d_->error;
  }
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, nullptr);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);

  bool kept = result.complete();
  if (::fsync(sink.fd) != 0) kept = false;
  if (::close(sink.fd) != 0) kept = false;
  if (kept && ::rename(temp.c_str(), target.c_str()) != 0) {
    kept = false;
    result.error = "cannot rename the download into " + target;
    result.curl_code = CURLE_WRITE_ERROR;
  }
  if (!kept) ::unlink(temp.c_str());
  return result;
}

bool network_connected(const DownloadServer& server, int connect_ms) {
  global_init();
  CURL* curl = curl_easy_init();
  if (!curl) return false;
  // A plain TCP connection to the server's host and port: only whether it answers counts here.
  const std::string url = "http://" + server.host + ":" + std::to_string(server.port) + "/";
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(curl, CURLOPT_CONNECT_ONLY, 1L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect_ms));
  const CURLcode code = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  return code == CURLE_OK;
}

std::optional<std::string> stage_download(const std::string& downloaded, const std::string& target,
                                          std::string_view temporary_ending) {
  const std::string from = native_path(downloaded), to = native_path(target);
  // Only this program's own download, which no one else could have written or put in its place
  // (tmp/ is shared by the office's users): the checks and the copy read the one file opened here.
  const int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct stat own;
  if (::fstat(fd, &own) != 0 || !S_ISREG(own.st_mode) || own.st_uid != ::geteuid() || own.st_nlink != 1 ||
      (own.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return std::nullopt;
  const std::string opened = "/proc/self/fd/" + std::to_string(fd);
  struct stat st;
  mode_t mode;
  if (::stat(to.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    mode = st.st_mode & 07777;
  } else {
    // Writable by its owner alone, as every program of the folder is.
    mode = own.st_mode & 07777 & ~static_cast<mode_t>(S_IWGRP | S_IWOTH);
    // Executable wherever it is readable, as an installed program would be.
    if (looks_like_program(opened)) mode |= (mode & 0444) >> 2;
  }
  // copy_file gives the new file the source's permissions.
  if (::fchmod(fd, mode) != 0) return std::nullopt;
  const auto staged = create_temporary_beside(to, FileAccess::writer_only, temporary_ending);
  if (!staged) return std::nullopt;
  if (!copy_file(opened, *staged)) {
    ::unlink(staged->c_str());
    return std::nullopt;
  }
  return staged;
}

}  // namespace platform
