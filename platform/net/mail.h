#pragma once
// Sending mail through an SMTP server (libcurl).
//
// One MailClient is one session: connect_mail_server logs in once (a NOOP round trip proves the
// server is there and takes the login), each send_mail then reuses that connection while the
// server keeps it, and disconnect_mail_server ends it.
//
// Security: STARTTLS is used whenever the server offers it; port 465 (or a server written as
// "smtps://host") speaks TLS from the first byte. A login (a user name is set) is made only over
// TLS: a server that offers no STARTTLS, or someone between who strips it, fails the connection
// rather than receive the password in clear, unless the setting mail_allow_plain_login is on (a
// server on the office's own network). Certificates and host names are always checked, against the
// system's trust store or the file named by the setting mail_ca_file. The password is kept only in
// memory for the session and appears in no message, log or error text.
//
// Mails are MIME: a text/plain part in UTF-8 (base64, so long lines and CR LF pass unchanged) and
// one part per attachment; the subject is an RFC 2047 encoded word.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/settings.h"

namespace platform {

namespace settings {
// A PEM file of the certificate authorities to trust for the mail server instead of the system's
// (an office's own CA, or a test's).
inline constexpr SettingKey mail_ca_file{"mail_ca_file", "OFFICE_MAIL_CA_FILE", ""};
// "1" lets the login go over a connection without TLS.
inline constexpr SettingKey mail_allow_plain_login{"mail_allow_plain_login",
                                                   "OFFICE_MAIL_ALLOW_PLAIN_LOGIN", "0"};
}  // namespace settings

// "smtp://host:port", or "smtps://host:465" for port 465 and for a server written "smtps://host".
// Port 0 (empty or no number in the settings) means the standard port 25. Exposed for tests.
std::string mail_server_url(std::string_view server, int port);

class MailClient {
 public:
  MailClient();
  ~MailClient();  // disconnects
  MailClient(const MailClient&) = delete;
  MailClient& operator=(const MailClient&) = delete;

  // Connects and logs in (when the server offers a login). False when not connected (last_error()
  // says why); wait_ms limits the wait for the server. An open session is ended first.
  [[nodiscard]] bool connect_mail_server(const std::string& server, int port, const std::string& user,
                                         const std::string& password, int wait_ms);
  bool is_connected() const { return connected_; }
  // The server accepted the login of the last connect. A server that offers no login is connected
  // without one, whatever user and password were given: they were never checked.
  bool logged_in() const { return logged_in_; }

  void clear_attachments();
  // Adds a file to the next mails. False (nothing added) when the path names no readable file;
  // an empty path adds nothing and is no error.
  [[nodiscard]] bool add_attachment(const std::string& path);
  const std::vector<std::string>& attachments() const { return attachments_; }

  // True when the server accepted the mail; else last_error() gives a short error text (never
  // holding the password). cc and bcc may name several addresses separated by ";" or ","; the
  // sender name may be empty.
  [[nodiscard]] bool send_mail(const std::string& subject, const std::string& body,
                               const std::string& recipient, const std::string& cc,
                               const std::string& bcc, const std::string& sender_address,
                               const std::string& sender_name);

  void disconnect_mail_server();

  // Why the last connect or send failed (libcurl's words), for diagnostics.
  const std::string& last_error() const { return error_; }

 private:
  struct Impl;
  Impl* d_;
  bool connected_ = false;
  bool logged_in_ = false;
  std::vector<std::string> attachments_;
  std::string error_;
};

// An RFC 2047 encoded word for a header text ("=?UTF-8?B?...?="); pure printable ASCII stays as it
// is. Exposed for tests.
std::string encode_mail_header(std::string_view utf8);

}  // namespace platform
