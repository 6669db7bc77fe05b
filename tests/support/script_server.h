#pragma once
// What the test servers share: a Python script started with Debian's /usr/bin/python3 that says
// "PORT <n>" once it listens on 127.0.0.1, and a certificate made for 127.0.0.1.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <string>

namespace test_support {

// Makes cert.pem and key.pem in `folder` (a fresh self-signed certificate for 127.0.0.1 and
// localhost) and returns the certificate's path; empty, with a test failure, when openssl fails.
std::string make_test_certificate(const QString& folder);

// Starts the script with its arguments and returns the port it listens on; 0, with a test failure
// naming `what`, when it did not start.
int start_server_script(QProcess& process, const QString& script, const QStringList& args,
                        const char* what);

}  // namespace test_support
