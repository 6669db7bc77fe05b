/*
 * Runs smtp_server.py as a child process over a fresh temporary folder, turning SmtpOptions into
 * command-line flags. Afterwards it reads back what the script wrote there: one JSON file per
 * mail, with an optional .eml of the same number, in mail/, and a line per login in logins.txt.
 * With TLS it makes a certificate in the same folder and points OFFICE_MAIL_CA_FILE at it until
 * the destructor puts the earlier value back. When setup fails, the constructor returns early with
 * a test failure and port_ stays 0, which started() reports; stop and running handle a process
 * that was never made.
 */
#include "tests/support/smtp_server.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdlib>

#include "tests/support/script_server.h"

namespace test_support {
namespace {

// A missing key or a value that is not a string gives an empty string.
std::string text_of(const QJsonValue& v) { return v.toString().toStdString(); }

}  // namespace

SmtpServer::SmtpServer(SmtpOptions options) {
  // Without a folder the script has nowhere to write, so no process is started.
  if (!dir_.isValid()) {
    ADD_FAILURE() << "no temporary folder for the SMTP server";
    return;
  }
  const QString folder = dir_.path();
  QDir().mkpath(folder + "/mail");
  QStringList args{"--folder", folder + "/mail", "--logins", folder + "/logins.txt"};
  // The password is passed only together with a user; an empty user means the server asks for no
  // login.
  if (!options.user.empty())
    args << "--user" << QString::fromStdString(options.user) << "--password"
         << QString::fromStdString(options.password);
  if (options.starttls || options.implicit_tls) {
    // A certificate of its own for 127.0.0.1, made fresh for each server.
    cert_ = make_test_certificate(folder);
    // The certificate failure has already been reported; returning here leaves process_ null and
    // the environment unchanged.
    if (cert_.empty()) return;
    args << "--cert" << folder + "/cert.pem" << "--key" << folder + "/key.pem";
    if (options.implicit_tls) args << "--implicit-tls";
    if (options.refuse_starttls) args << "--refuse-starttls";
    // The variable is restored in the destructor only when cert_ is non-empty, which is exactly
    // the case in which it was set here.
    if (const char* old = std::getenv("OFFICE_MAIL_CA_FILE")) previous_ca_ = old;
    ::setenv("OFFICE_MAIL_CA_FILE", cert_.c_str(), 1);
  }
  if (!options.refuse_rcpt.empty()) args << "--refuse-rcpt" << QString::fromStdString(options.refuse_rcpt);
  // The default of -1 leaves the flag out, while 0 is passed on.
  if (options.vanish_after >= 0) args << "--vanish-after" << QString::number(options.vanish_after);
  if (options.answer_delay_ms > 0) args << "--answer-delay-ms" << QString::number(options.answer_delay_ms);

  process_ = std::make_unique<QProcess>();
  port_ = start_server_script(*process_, "tests/support/smtp_server.py", args, "the SMTP server");
}

SmtpServer::~SmtpServer() {
  // The process is killed in the destructor's body, which runs before dir_ is destroyed and
  // removes the folder the script writes into.
  stop();
  if (!cert_.empty()) {
    if (previous_ca_)
      ::setenv("OFFICE_MAIL_CA_FILE", previous_ca_->c_str(), 1);
    else
      ::unsetenv("OFFICE_MAIL_CA_FILE");
  }
}

void SmtpServer::stop() {
  if (!process_) return;
  if (process_->state() != QProcess::NotRunning) {
    // kill, not terminate, and then up to 10 seconds of waiting, so that the process has ended
    // before the caller goes on.
    process_->kill();
    process_->waitForFinished(10000);
  }
}

bool SmtpServer::running() const { return process_ && process_->state() == QProcess::Running; }

std::vector<std::string> SmtpServer::logins() const {
  std::vector<std::string> out;
  QFile f(dir_.path() + "/logins.txt");
  // With no logins file yet, because no login was tried, the list is empty.
  if (!f.open(QIODevice::ReadOnly)) return out;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (!line.isEmpty()) out.push_back(line.toStdString());
  return out;
}

std::vector<ReceivedMail> SmtpServer::received() const {
  std::vector<std::pair<int, ReceivedMail>> mails;
  QDir dir(dir_.path() + "/mail");
  // Names come in name order, so 10.json comes before 2.json; the numeric sort further down puts 2
  // before 10 again.
  for (const QString& name : dir.entryList({"*.json"}, QDir::Files)) {
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::ReadOnly)) continue;
    // JSON that does not parse gives an empty object, so the mail still appears, with blank
    // fields.
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    ReceivedMail m;
    m.mail_from = text_of(o["mail_from"]);
    for (const auto& r : o["rcpt_tos"].toArray()) m.rcpt_tos.push_back(text_of(r));
    m.subject = text_of(o["subject"]);
    m.to = text_of(o["to"]);
    m.from = text_of(o["from"]);
    m.body = text_of(o["body"]);
    m.body_bytes = QByteArray::fromBase64(o["body_base64"].toString().toLatin1()).toStdString();
    m.body_charset = text_of(o["body_charset"]);
    m.tls = o["tls"].toBool();
    m.login = text_of(o["login"]);
    for (const auto& a : o["attachments"].toArray()) {
      const QJsonObject ao = a.toObject();
      m.attachments.push_back(
          {text_of(ao["filename"]), QByteArray::fromBase64(ao["data"].toString().toLatin1()).toStdString()});
    }
    // completeBaseName drops only the last suffix: 3.json gives 3, and the raw message is read
    // from 3.eml.
    QFile raw(dir.filePath(QFileInfo(name).completeBaseName() + ".eml"));
    if (raw.open(QIODevice::ReadOnly)) m.raw = raw.readAll().toStdString();
    // A name that is not a number becomes 0 and sorts first.
    mails.emplace_back(QFileInfo(name).completeBaseName().toInt(), std::move(m));
  }
  std::sort(mails.begin(), mails.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<ReceivedMail> out;
  for (auto& [n, m] : mails) out.push_back(std::move(m));
  return out;
}

}  // namespace test_support
