/*
 * Starts the helper processes the test servers rely on: openssl for a short-lived self-signed
 * certificate, and a Python script from the source tree whose first output line gives its port.
 * Failures become non-fatal test failures with an empty result, so the caller checks the return
 * value.
 */
#include "tests/support/script_server.h"

#include <gtest/gtest.h>

#include "test_paths.h"

namespace test_support {

std::string make_test_certificate(const QString& folder) {
  QProcess openssl;
  openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                            "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost",
                            "-keyout", folder + "/key.pem", "-out", folder + "/cert.pem"});
  // Key generation gets up to 60 seconds; a time-out or a nonzero exit both give an empty path.
  if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
    ADD_FAILURE() << "openssl could not make a certificate: "
                  << openssl.readAllStandardError().toStdString();
    return {};
  }
  return (folder + "/cert.pem").toStdString();
}

int start_server_script(QProcess& process, const QString& script, const QStringList& args,
                        const char* what) {
  process.setProcessChannelMode(QProcess::SeparateChannels);
  process.start("/usr/bin/python3", QStringList{QString(OFFICE_SOURCE_DIR) + "/" + script} + args);
  if (!process.waitForStarted(10000)) {
    ADD_FAILURE() << "cannot start /usr/bin/python3";
    return 0;
  }
  // The script says its port once it listens.
  QByteArray out;
  // Polls in 100 ms slices, at most 200 of them (about 20 seconds), until a whole line arrives,
  // and stops early once the process has ended.
  for (int i = 0; i < 200 && !out.contains('\n'); ++i) {
    if (!process.waitForReadyRead(100) && process.state() != QProcess::Running) break;
    out += process.readAllStandardOutput();
  }
  // For example, "PORT 8025\n" gives mid(5) = "8025\n", which is trimmed to 8025; any other first
  // output gives 0.
  const int port = out.startsWith("PORT ") ? out.mid(5).trimmed().toInt() : 0;
  if (port <= 0)
    ADD_FAILURE() << what << " did not start: " << process.readAllStandardError().toStdString();
  return port;
}

}  // namespace test_support
