#pragma once
// A real web server on 127.0.0.1 for one test: tests/support/http_server.py (Python's http.server)
// on a free port, plain or over TLS with a certificate made for it. It serves the files put into
// it, logs every request, and can send a path's body in the ways a transfer fails (see Body) or
// redirect a path. The server is killed and its folder removed when the object goes.
#include <QProcess>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace test_support {

// How a path's body is sent; every way closes the connection after it.
enum class Body {
  whole,        // with its length
  shorter_than_announced,  // announces 100 bytes more than the file holds, sends the file
  cut,          // no length; the first half of the file
  chunked,      // chunked, with its last chunk
  chunked_cut,  // chunked; the first half of the file, no last chunk
  endless,      // no length; the file over and over until the client gives up
};

struct HttpOptions {
  bool tls = false;
  std::map<std::string, Body> bodies;             // path -> how; whole by default
  std::map<std::string, std::string> redirects;   // path -> URL of a 302
};

struct HttpRequest {
  std::string path;  // percent-decoded, as bytes
  std::string user, password;
  bool tls = false;
};

class HttpServer {
 public:
  explicit HttpServer(HttpOptions options = {});
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  bool started() const { return port_ > 0; }
  int port() const { return port_; }
  // "http://127.0.0.1:<port>" or "https://127.0.0.1:<port>".
  std::string address() const;
  // The certificate (PEM) a client must trust; empty without TLS.
  const std::string& certificate() const { return cert_; }
  // Serves `bytes` at `path` ("/zodo/quenmar/mavrel"; the bytes of the path, any encoding).
  void put(const std::string& path, const std::string& bytes);
  // The requests so far, in order.
  std::vector<HttpRequest> requests() const;
  std::vector<std::string> requested_paths() const;

 private:
  QTemporaryDir dir_;
  std::unique_ptr<QProcess> process_;
  int port_ = 0;
  bool tls_ = false;
  std::string cert_;
};

// A port of 127.0.0.1 that nobody listens on (it was free a moment ago).
int unused_port();

}  // namespace test_support
