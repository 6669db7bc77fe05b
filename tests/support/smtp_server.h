#pragma once
// A real SMTP server on 127.0.0.1 for one test: tests/support/smtp_server.py run by Debian's
// /usr/bin/python3 with aiosmtpd, on a free port. It stores every accepted mail as files in its own
// temporary folder; received() reads them back as a mail reader decoded them. The server is killed
// and its folder removed when the object goes.
#include <QProcess>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

struct SmtpOptions {
  std::string user;      // with a user, a login is required and only this user and password pass
  std::string password;
  bool starttls = false;      // STARTTLS offered, with a certificate made for 127.0.0.1
  bool implicit_tls = false;  // TLS from the first byte
  bool refuse_starttls = false;  // STARTTLS offered (with starttls), then refused with 454
  std::string refuse_rcpt;    // recipients holding this text are refused (550)
  int vanish_after = -1;      // after this many mails the server drops the line and ends
  int answer_delay_ms = 0;    // each mail is stored at once and accepted ("250") this much later
};

// Options filled in place: smtp_options([](SmtpOptions& o) { o.starttls = true; }).
template <class F>
SmtpOptions smtp_options(F&& fill) {
  SmtpOptions o;
  fill(o);
  return o;
}

struct ReceivedAttachment {
  std::string filename;
  std::string bytes;
};

struct ReceivedMail {
  std::string mail_from;
  std::vector<std::string> rcpt_tos;
  std::string subject;  // decoded
  std::string to, from;
  std::string body;          // decoded text (UTF-8)
  std::string body_bytes;    // the text part's bytes in its own charset
  std::string body_charset;  // as the part declares it, lower case
  bool tls = false;
  std::string login;
  std::vector<ReceivedAttachment> attachments;
  std::string raw;  // the message as received
};

class SmtpServer {
 public:
  explicit SmtpServer(SmtpOptions options = {});
  ~SmtpServer();
  SmtpServer(const SmtpServer&) = delete;
  SmtpServer& operator=(const SmtpServer&) = delete;

  bool started() const { return port_ > 0; }
  int port() const { return port_; }
  // The server's certificate (PEM), to be trusted by the client; empty without TLS. While the
  // server lives, OFFICE_MAIL_CA_FILE names it.
  const std::string& certificate() const { return cert_; }
  // The mails stored so far, in the order they arrived.
  std::vector<ReceivedMail> received() const;
  // Every login the server was given, in order: "tls" or "plain" by the connection it came over
  // (also a refused one, and one that never sent a mail).
  std::vector<std::string> logins() const;
  // Kills the server now (a server that has gone away).
  void stop();
  bool running() const;

 private:
  QTemporaryDir dir_;
  std::unique_ptr<QProcess> process_;
  int port_ = 0;
  std::string cert_;
  std::optional<std::string> previous_ca_;
};

}  // namespace test_support
