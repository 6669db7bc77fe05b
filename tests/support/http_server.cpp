/*
 * Runs the Python server script as a child process inside a temporary folder. The constructor
 * turns HttpOptions into command-line flags and gets the port from start_server_script. put writes
 * files under root/ for the server to serve, and requests reads back the JSON lines the server
 * logs, one per request. The destructor kills the process and removes root/ itself.
 */
#include "tests/support/http_server.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/script_server.h"

namespace test_support {

HttpServer::HttpServer(HttpOptions options) : tls_(options.tls) {
  // Returning here leaves port_ at 0, so started() reports false.
  if (!dir_.isValid()) {
    ADD_FAILURE() << "no temporary folder for the web server";
    return;
  }
  const QString folder = dir_.path();
  std::filesystem::create_directory((folder + "/root").toStdString());
  QStringList args{"--root", folder + "/root", "--log", folder + "/requests.log"};
  if (options.tls) {
    cert_ = make_test_certificate(folder);
    // An empty certificate leaves the server unstarted, with port_ still 0.
    if (cert_.empty()) return;
    args << "--cert" << folder + "/cert.pem" << "--key" << folder + "/key.pem";
  }
  // Each path's Body becomes a flag, so Body::cut on /a gives "--body /a=cut". at() would throw
  // for a Body missing from this table.
  static const std::map<Body, const char*> hows = {
      {Body::whole, "whole"},     {Body::shorter_than_announced, "short"},
      {Body::cut, "cut"},         {Body::chunked, "chunked"},
      {Body::chunked_cut, "chunked-cut"}, {Body::endless, "endless"}};
  for (const auto& [path, how] : options.bodies)
    args << "--body" << QString::fromStdString(path + "=" + hows.at(how));
  for (const auto& [path, url] : options.redirects)
    args << "--redirect" << QString::fromStdString(path + "=" + url);
  process_ = std::make_unique<QProcess>();
  port_ = start_server_script(*process_, "tests/support/http_server.py", args, "the web server");
}

HttpServer::~HttpServer() {
  if (process_ && process_->state() != QProcess::NotRunning) {
    process_->kill();
    process_->waitForFinished(10000);
  }
  // Served names may be GBK bytes, which QTemporaryDir cannot remove.
  std::error_code ec;
  std::filesystem::remove_all((dir_.path() + "/root").toStdString(), ec);
}

std::string HttpServer::address() const {
  return (tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_);
}

void HttpServer::put(const std::string& path, const std::string& bytes) {
  // The path is appended as raw bytes after "/root", so it must start with a slash: /x/y lands at
  // <folder>/root/x/y.
  const std::filesystem::path file = dir_.path().toStdString() + "/root" + path;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

std::vector<HttpRequest> HttpServer::requests() const {
  std::vector<HttpRequest> out;
  QFile log(dir_.path() + "/requests.log");
  // Until the server logs its first request the file may not exist, which yields no requests.
  if (!log.open(QIODevice::ReadOnly)) return out;
  while (!log.atEnd()) {
    const QJsonObject o = QJsonDocument::fromJson(log.readLine()).object();
    // Each character of the logged path stands for one byte.
    out.push_back({o["path"].toString().toLatin1().toStdString(), o["user"].toString().toStdString(),
                   o["password"].toString().toStdString(), o["tls"].toBool()});
  }
  return out;
}

std::vector<std::string> HttpServer::requested_paths() const {
  std::vector<std::string> out;
  for (const auto& r : requests()) out.push_back(r.path);
  return out;
}

// Binds to port 0 so the system picks a free loopback port, reads that port back with getsockname,
// then closes the socket. On any failure it records a test failure and returns 0.
int unused_port() {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  const bool ok = s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0;
  if (s >= 0) ::close(s);
  if (!ok) ADD_FAILURE() << "no free port on 127.0.0.1";
  return ok ? ntohs(a.sin_port) : 0;
}

}  // namespace test_support
