// Downloads over libcurl against a web server on 127.0.0.1: the server setting's forms, complete
// files only (a body whose end the server marked, within the caller's limit), certificate checks,
// the scheme kept through redirects, the connection test, and the permissions of a replaced file.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/net/download.h"
#include "platform/core/files.h"
#include "tests/support/file_bytes.h"
#include "tests/support/http_server.h"

namespace {

namespace fs = std::filesystem;
using test_support::HttpServer;

using test_support::mode_of;
using test_support::names_in;
using test_support::read_bytes;
using test_support::write_bytes;

TEST(DownloadServer, SettingForms) {
  struct Case {
    const char* setting;
    const char* base_url;  // nullptr: no transfer can be made
  };
  const std::vector<Case> cases = {
      {"updates.example.org", "https://updates.example.org:443"},
      {" updates.example.org:8443/ ", "https://updates.example.org:8443"},
      {"HTTPS://updates.example.org", "https://updates.example.org:443"},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"http://updates.example.org", "http://updates.example.org:80"},
      {"[::1]:9000", "https://[::1]:9000"},
      {"", nullptr},
      {"   ", nullptr},
      {"ftp://updates.example.org", nullptr},
      {"file:///etc/passwd", nullptr},
      {"https://", nullptr},
      {"http://user:secret@updates.example.org", nullptr},
      {"updates.example.org/zodo", nullptr},
      {"updates.example.org?x=1", nullptr},
      {"updates.example.org:0", nullptr},
      {"updates.example.org:70000", nullptr},
      {"updates.example.org:port", nullptr},
  };
  for (const auto& c : cases) {
    const auto server = platform::parse_download_server(c.setting);
    if (!c.base_url) {
      EXPECT_FALSE(server) << c.setting;
      continue;
    }
    ASSERT_TRUE(server) << c.setting;
    EXPECT_EQ(server->base_url, c.base_url) << c.setting;
  }
}

TEST(Download, OnlyABodyWhoseEndIsMarkedAndReachedReplacesTheFile) {
  using test_support::Body;
  HttpServer server({.bodies = {{"/short", Body::shorter_than_announced},
                                {"/cut", Body::cut},
                                {"/chunked", Body::chunked},
                                {"/chunked-cut", Body::chunked_cut},
                                {"/endless", Body::endless}}});
  ASSERT_TRUE(server.started());
  const std::string big(5000, 'x');
  for (const char* path : {"/f", "/chunked"}) server.put(path, "0123456789");
  server.put("/short", "abc");
  server.put("/cut", "0123456789");
  server.put("/chunked-cut", "0123456789");
  server.put("/endless", "endless ");
  server.put("/big", big);
  QTemporaryDir dir;
  const std::string target = dir.path().toStdString() + "/target";
  platform::Downloader downloader(*platform::parse_download_server(server.address()));

  struct Case {
    const char* path;
    std::int64_t limit;
    bool complete;
    long status;
    platform::BodyEnd end;
    bool too_large;
  };
  using platform::BodyEnd;
  const std::vector<Case> cases = {
      {"/f", -1, true, 200, BodyEnd::length, false},
      {"/chunked", -1, true, 200, BodyEnd::chunks, false},
      {"/big", 5000, true, 200, BodyEnd::length, false},  // a limit that the body just meets
      {"/missing", -1, false, 404, BodyEnd::unmarked, false},
      // The server closes before the announced end.
      {"/short", -1, false, 200, BodyEnd::length, false},
      // Half the body and a close: without a length nothing tells it from a whole one.
      {"/cut", -1, false, 200, BodyEnd::unmarked, false},
      {"/chunked-cut", -1, false, 200, BodyEnd::chunks, false},
      // Past the limit: an announced size at once, a body without one once it passes it.
      {"/big", 4999, false, 200, BodyEnd::length, true},  // refused before its body
      {"/endless", 100000, false, 200, BodyEnd::unmarked, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " limit " + std::to_string(c.limit));
    write_bytes(target, "old");
    const auto r = downloader.download(c.path, target, c.limit);
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.complete(), c.complete) << r.error;
    EXPECT_EQ(r.http_status, c.status);
    if (c.status == 200 && !c.too_large) {
      EXPECT_EQ(r.end, c.end);
    }
    EXPECT_EQ(r.too_large, c.too_large);
    if (c.too_large) {
      EXPECT_LE(r.received, c.limit);
    }
    // Only a complete file arrived; a failed one left it as it was, with no partial file.
    EXPECT_EQ(read_bytes(target), !c.complete ? "old" : c.limit == 5000 ? big : "0123456789");
    EXPECT_EQ(names_in(dir.path().toStdString()), std::vector<std::string>{"target"});
  }
}

TEST(Download, HttpsChecksTheCertificateAndKeepsToItsScheme) {
  HttpServer plain;
  ASSERT_TRUE(plain.started());
  plain.put("/f", "plain");
  HttpServer tls({.tls = true, .redirects = {{"/down", plain.address() + "/f"}}});
  ASSERT_TRUE(tls.started());
  tls.put("/f", "secure");
  QTemporaryDir dir;
  const std::string target = dir.path().toStdString() + "/target";
  const auto https = *platform::parse_download_server(tls.address());

  platform::Downloader trusting(https, {.ca_file = tls.certificate()});
  auto r = trusting.download("/f", target);
  EXPECT_TRUE(r.complete()) << r.error;
  EXPECT_EQ(read_bytes(target), "secure");
  // A redirect to plain HTTP is not followed.
  r = trusting.download("/down", target);
  EXPECT_FALSE(r.complete());
  EXPECT_TRUE(plain.requests().empty());

  // The system's trust store does not know the test's certificate.
  platform::Downloader system_trust(https);
  EXPECT_FALSE(system_trust.download("/f", target).complete());
  // Without a scheme HTTPS is spoken, which a plain server does not answer.
  const auto no_scheme = platform::parse_download_server("127.0.0.1:" + std::to_string(plain.port()));
  ASSERT_TRUE(no_scheme);
  platform::Downloader to_plain(*no_scheme);
  EXPECT_FALSE(to_plain.download("/f", target).complete());
  EXPECT_EQ(read_bytes(target), "secure");
}

TEST(Download, NetworkConnectedWhenTheServerAcceptsAConnection) {
  HttpServer server({.tls = true});
  ASSERT_TRUE(server.started());
  EXPECT_TRUE(platform::network_connected(*platform::parse_download_server(server.address())));
  const auto closed =
      platform::parse_download_server("http://127.0.0.1:" + std::to_string(test_support::unused_port()));
  EXPECT_FALSE(platform::network_connected(*closed, 2000));
}

TEST(Download, AReplacedFileKeepsItsPermissionsAndANewProgramRuns) {
  QTemporaryDir dir;
  const std::string d = dir.path().toStdString();
  struct Case {
    const char* what;
    std::string content;
    int installed_mode;  // -1: no such file yet
    mode_t expected;
  };
  const std::vector<Case> cases = {
      {"installed program", "#!/bin/sh\necho new\n", 0750, 0750},
      {"installed text", "text", 0600, 0600},
      {"new script", "#!/bin/sh\necho new\n", -1, 0755},
      {"new ELF program", std::string("\x7f" "ELF\x02\x01", 6), -1, 0755},
      {"new text", "text", -1, 0644},
  };
  int i = 0;
  for (const auto& c : cases) {
    const std::string target = d + "/t" + std::to_string(i), downloaded = d + "/d" + std::to_string(i++);
    if (c.installed_mode >= 0) write_bytes(target, "old", static_cast<mode_t>(c.installed_mode));
    write_bytes(downloaded, c.content, 0644);
    const auto staged = platform::stage_download(downloaded, target);
    ASSERT_TRUE(staged) << c.what;
    // Beside the target, hidden, and the target still as it was until the rename.
    EXPECT_EQ(fs::path(*staged).parent_path(), fs::path(target).parent_path()) << c.what;
    EXPECT_EQ(fs::path(*staged).filename().string()[0], '.') << c.what;
    EXPECT_EQ(fs::exists(target), c.installed_mode >= 0) << c.what;
    ASSERT_TRUE(platform::rename_file(*staged, target)) << c.what;
    EXPECT_EQ(read_bytes(target), c.content) << c.what;
    EXPECT_EQ(mode_of(target), c.expected) << c.what;
  }
  // A folder of that name is not replaced, and nothing is left beside it.
  fs::create_directory(d + "/folder");
  write_bytes(d + "/dl", "x");
  const auto before = names_in(d);
  EXPECT_FALSE(platform::stage_download(d + "/dl", d + "/folder"));
  EXPECT_TRUE(fs::is_directory(d + "/folder"));
  EXPECT_EQ(names_in(d), before);
}

// tmp/ is shared by the office's users: a download is writable by the downloader alone whatever the
// umask, and only such a file of its own is staged; one that someone else could have written, or
// put in its place as a link, stages nothing and leaves the installed file as it was.
TEST(Download, OnlyTheDownloadersOwnFileIsStaged) {
  QTemporaryDir dir;
  const std::string d = dir.path().toStdString();
  HttpServer server;
  ASSERT_TRUE(server.started());
  server.put("/hublo", "#!/bin/sh\necho new\n");
  const mode_t old_umask = ::umask(002);
  const auto r = platform::Downloader(*platform::parse_download_server(server.address())).download("/hublo", d + "/dl");
  ::umask(old_umask);
  ASSERT_TRUE(r.complete()) << r.error;
  EXPECT_EQ(mode_of(d + "/dl"), 0644u);

  write_bytes(d + "/installed", "old", 0755);
  write_bytes(d + "/private", "planted", 0600);
  struct Case {
    const char* what;
    std::function<void(const std::string&)> plant;
  };
  std::vector<Case> refused = {
      {"group-writable", [](const std::string& p) { write_bytes(p, "planted", 0664); }},
      {"writable by others", [](const std::string& p) { write_bytes(p, "planted", 0606); }},
      {"a link", [&](const std::string& p) { fs::create_symlink(d + "/private", p); }},
      {"a second name of another file", [&](const std::string& p) { fs::create_hard_link(d + "/private", p); }},
  };
  if (::geteuid() == 0)  // only root can make a file of another user
    refused.push_back({"another user's", [](const std::string& p) {
                         write_bytes(p, "planted", 0644);
                         EXPECT_EQ(::chown(p.c_str(), 4242, 4242), 0);
                       }});
  for (const auto& c : refused) {
    const std::string planted = d + "/planted";
    c.plant(planted);
    const auto before = names_in(d);
    EXPECT_FALSE(platform::stage_download(planted, d + "/installed")) << c.what;
    EXPECT_EQ(names_in(d), before) << c.what;
    fs::remove(planted);
  }
  EXPECT_EQ(read_bytes(d + "/installed"), "old");

  // The real download is staged; a program new to its folder is writable by its owner alone.
  const auto staged = platform::stage_download(d + "/dl", d + "/new");
  ASSERT_TRUE(staged);
  EXPECT_EQ(mode_of(*staged), 0755u);
}

}  // namespace
