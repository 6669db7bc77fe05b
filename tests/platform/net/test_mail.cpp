// Mail through a real SMTP server on this machine: login only over TLS unless a setting allows a
// plain one, STARTTLS, TLS from the start, certificate checks, the MIME message a reader gets (subject, UTF-8 body with its CR LF, attachment bytes),
// and the failures a sender must see.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/net/mail.h"
#include "tests/support/program_folder.h"
#include "tests/support/smtp_server.h"
#include "tests/support/core_test_main.h"

namespace {

using platform::MailClient;
using test_support::SmtpOptions;
using test_support::SmtpServer;

TEST(MailUrl, PortDecidesTheScheme) {
  struct Case {
    const char* server;
    int port;
    const char* url;
  };
  const Case cases[] = {
      {"mail.example.org", 25, "smtp://mail.example.org:25"},
      {"mail.example.org", 587, "smtp://mail.example.org:587"},
      {"mail.example.org", 465, "smtps://mail.example.org:465"},
      {"mail.example.org", 0, "smtp://mail.example.org:25"},
      {"smtps://mail.example.org", 2465, "smtps://mail.example.org:2465"},
      {"smtp://mail.example.org/", 25, "smtp://mail.example.org:25"},
      {"::1", 25, "smtp://[::1]:25"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::mail_server_url(c.server, c.port), c.url) << c.server;
}

TEST(MailHeader, AsciiStaysAndChineseIsEncoded) {
  EXPECT_EQ(platform::encode_mail_header("Hello"), "Hello");
  EXPECT_EQ(platform::encode_mail_header("您的投稿已收到"), "=?UTF-8?B?5oKo55qE5oqV56i/5bey5pS25Yiw?=");
}

class Mail : public test_support::ProgramFolderTest {
 protected:
  std::string write_file(const std::string& name, const std::string& bytes) {
    const std::string path = folder.file(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
};

// OFFICE_MAIL_ALLOW_PLAIN_LOGIN set for one scope.
struct PlainLoginAllowed {
  PlainLoginAllowed() { ::setenv("OFFICE_MAIL_ALLOW_PLAIN_LOGIN", "1", 1); }
  ~PlainLoginAllowed() { ::unsetenv("OFFICE_MAIL_ALLOW_PLAIN_LOGIN"); }
};

TEST_F(Mail, PlainLoginOnlyWithTheSettingThenMailsOverOneSession) {
  SmtpServer server(test_support::smtp_options([&](SmtpOptions& o) {
    o.user = "office"; o.password = "s3cret!"; }));
  ASSERT_TRUE(server.started());
  const std::string attachment_bytes("PK\x03\x04\0\xff binary \r\n data", 22);
  const std::string attachment = write_file("tmp/意见 1.doc", attachment_bytes);

  MailClient mail;
  // A server without TLS never gets the password by default.
  ASSERT_FALSE(mail.connect_mail_server("127.0.0.1", server.port(), "office", "s3cret!", 5000));
  EXPECT_NE(mail.last_error().find("mail_allow_plain_login"), std::string::npos) << mail.last_error();
  EXPECT_EQ(mail.last_error().find("s3cret!"), std::string::npos);
  EXPECT_FALSE(mail.is_connected());
  EXPECT_TRUE(server.logins().empty());

  PlainLoginAllowed allowed;
  ASSERT_TRUE(mail.connect_mail_server("127.0.0.1", server.port(), "office", "s3cret!", 5000))
      << mail.last_error();
  EXPECT_EQ(server.logins(), std::vector<std::string>{"plain"});
  mail.clear_attachments();
  ASSERT_TRUE(mail.add_attachment(attachment));
  const std::string body = "\r\n张三先生/女士：\r\n  您的稿件已收到。\r\n\r\n编辑部\r\n";
  EXPECT_TRUE(mail.send_mail("您的投稿已收到", body, "author@example.org", "", "", "office@example.org", ""));
  // The next mail without the attachment, on the same session.
  mail.clear_attachments();
  EXPECT_TRUE(mail.add_attachment(""));  // an empty path adds nothing
  EXPECT_TRUE(mail.send_mail("退稿函", "\r\nshort", "b@example.org", "", "", "office@example.org", ""));
  mail.disconnect_mail_server();

  const auto got = server.received();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_FALSE(got[0].tls);
  EXPECT_EQ(got[0].login, "office");
  EXPECT_EQ(got[0].mail_from, "office@example.org");
  EXPECT_EQ(got[0].rcpt_tos, std::vector<std::string>{"author@example.org"});
  EXPECT_EQ(got[0].to, "author@example.org");
  EXPECT_EQ(got[0].subject, "您的投稿已收到");
  EXPECT_EQ(got[0].body_charset, "utf-8");
  EXPECT_EQ(got[0].body_bytes, body);  // CR LF and the leading line end unchanged
  ASSERT_EQ(got[0].attachments.size(), 1u);
  EXPECT_EQ(got[0].attachments[0].filename, "意见 1.doc");
  EXPECT_EQ(got[0].attachments[0].bytes, attachment_bytes);
  EXPECT_EQ(got[1].subject, "退稿函");
  EXPECT_TRUE(got[1].attachments.empty());
  // The password travels only inside the AUTH exchange, never in the message.
  EXPECT_EQ(got[0].raw.find("s3cret!"), std::string::npos);
}

TEST_F(Mail, StartTlsWhenOfferedAndTlsFromTheStart) {
  for (bool implicit : {false, true}) {
    SCOPED_TRACE(implicit ? "implicit TLS" : "STARTTLS");
    SmtpServer server(test_support::smtp_options([&](SmtpOptions& o) {
    o.user = "office"; o.password = "pw"; o.starttls = !implicit; o.implicit_tls = implicit; }));
    ASSERT_TRUE(server.started());
    MailClient mail;
    const std::string host = implicit ? "smtps://127.0.0.1" : "127.0.0.1";
    ASSERT_TRUE(mail.connect_mail_server(host, server.port(), "office", "pw", 5000)) << mail.last_error();
    EXPECT_TRUE(mail.send_mail("请您审理稿件", "\r\n正文", "r@example.org", "", "", "office@example.org", ""));
    const auto got = server.received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].tls);
    EXPECT_EQ(got[0].login, "office");
    EXPECT_EQ(got[0].body, "\r\n正文");
    EXPECT_EQ(server.logins(), std::vector<std::string>{"tls"});
    EXPECT_TRUE(mail.logged_in());
  }
}

// A server that offers no login is reached without one, whatever was given: the client tells that
// no login took place, so that a caller does not take the password for checked.
TEST_F(Mail, AServerWithoutLoginIsReachedWithoutOne) {
  SmtpServer server;
  ASSERT_TRUE(server.started());
  PlainLoginAllowed allowed;
  MailClient mail;
  for (const char* user : {"office", ""}) {
    SCOPED_TRACE(user);
    ASSERT_TRUE(mail.connect_mail_server("127.0.0.1", server.port(), user, "pw", 5000)) << mail.last_error();
    EXPECT_FALSE(mail.logged_in());
    EXPECT_TRUE(mail.send_mail("退稿函", "\r\nshort", "b@example.org", "", "", "office@example.org", ""));
  }
  EXPECT_TRUE(server.logins().empty());
  EXPECT_EQ(server.received().size(), 2u);
}

TEST_F(Mail, StartTlsOfferedAndThenRefusedGetsNoLogin) {
  // What a server, or someone between, does to have the login sent in clear.
  SmtpServer server(test_support::smtp_options([&](SmtpOptions& o) {
    o.user = "office"; o.password = "s3cret!"; o.starttls = true; o.refuse_starttls = true; }));
  ASSERT_TRUE(server.started());
  MailClient mail;
  EXPECT_FALSE(mail.connect_mail_server("127.0.0.1", server.port(), "office", "s3cret!", 5000));
  EXPECT_EQ(mail.last_error().find("s3cret!"), std::string::npos);
  EXPECT_TRUE(server.logins().empty());
  PlainLoginAllowed allowed;  // the office's own server: then the login goes as it is
  EXPECT_TRUE(mail.connect_mail_server("127.0.0.1", server.port(), "office", "s3cret!", 5000))
      << mail.last_error();
  EXPECT_EQ(server.logins(), std::vector<std::string>{"plain"});
}

TEST_F(Mail, CertificateThatIsNotTrustedIsRefused) {
  SmtpServer server(test_support::smtp_options([&](SmtpOptions& o) {
    o.starttls = true; }));
  ASSERT_TRUE(server.started());
  ::unsetenv("OFFICE_MAIL_CA_FILE");  // the system's trust store does not know the test's certificate
  MailClient mail;
  EXPECT_FALSE(mail.connect_mail_server("127.0.0.1", server.port(), "", "", 5000));
  EXPECT_TRUE(server.received().empty());
}

TEST_F(Mail, FailuresAreReportedWithoutThePassword) {
  SmtpServer server(test_support::smtp_options([&](SmtpOptions& o) {
    o.user = "office"; o.password = "right-pw"; o.refuse_rcpt = "refused"; o.starttls = true; }));
  ASSERT_TRUE(server.started());
  MailClient mail;
  // A refused login.
  EXPECT_FALSE(mail.connect_mail_server("127.0.0.1", server.port(), "office", "wrong-pw-123", 5000));
  EXPECT_EQ(mail.last_error().find("wrong-pw-123"), std::string::npos);
  EXPECT_FALSE(mail.is_connected());
  EXPECT_FALSE(mail.send_mail("s", "b", "a@example.org", "", "", "o@example.org", ""));

  // A refused recipient fails that mail only; the session goes on.
  ASSERT_TRUE(mail.connect_mail_server("127.0.0.1", server.port(), "office", "right-pw", 5000));
  EXPECT_FALSE(mail.send_mail("s", "b", "refused@example.org", "", "", "o@example.org", ""));
  const std::string refused = mail.last_error();
  EXPECT_NE(refused, "");
  EXPECT_EQ(refused.find("right-pw"), std::string::npos);
  EXPECT_TRUE(mail.send_mail("s", "b", "fine@example.org", "", "", "o@example.org", ""));
  EXPECT_EQ(server.received().size(), 1u);

  // An attachment that names no file is refused when it is added.
  mail.clear_attachments();
  EXPECT_FALSE(mail.add_attachment(folder.file("tmp/none.doc")));
  EXPECT_FALSE(mail.add_attachment(folder.tmp()));  // a folder is no file
  EXPECT_TRUE(mail.attachments().empty());
}

TEST_F(Mail, ServerThatIsNotThereOrGoesAway) {
  {
    // Nothing listens on a port that was just freed: the connect fails within the wait limit.
    SmtpServer gone;
    ASSERT_TRUE(gone.started());
    const int port = gone.port();
    gone.stop();
    MailClient mail;
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(mail.connect_mail_server("127.0.0.1", port, "", "", 2000));
    EXPECT_LT(t.elapsed(), 4000);
    EXPECT_FALSE(mail.connect_mail_server("", 25, "", "", 2000));
  }
  SmtpServer server(test_support::smtp_options([&](SmtpOptions& o) {
    o.vanish_after = 1; }));
  ASSERT_TRUE(server.started());
  MailClient mail;
  ASSERT_TRUE(mail.connect_mail_server("127.0.0.1", server.port(), "", "", 5000));
  EXPECT_TRUE(mail.send_mail("s", "one", "a@example.org", "", "", "o@example.org", ""));
  EXPECT_FALSE(mail.send_mail("s", "two", "b@example.org", "", "", "o@example.org", ""));
  EXPECT_FALSE(mail.send_mail("s", "three", "c@example.org", "", "", "o@example.org", ""));
  EXPECT_EQ(server.received().size(), 1u);
}

}  // namespace
