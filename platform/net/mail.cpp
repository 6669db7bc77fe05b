#include "platform/net/mail.h"

#include <curl/curl.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <mutex>
#include <random>

#include "platform/core/files.h"
#include "platform/core/text.h"

namespace platform {
namespace {

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool is_printable_ascii(std::string_view s) {
  for (unsigned char c : s)
    if (c < 0x20 || c > 0x7e) return false;
  return true;
}

std::string base64(std::string_view bytes) {
  static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 | (unsigned char)bytes[i + 2];
    out += table[v >> 18 & 63];
    out += table[v >> 12 & 63];
    out += table[v >> 6 & 63];
    out += table[v & 63];
  }
  if (i + 1 == bytes.size()) {
    unsigned v = (unsigned char)bytes[i] << 16;
    out += table[v >> 18 & 63];
    out += table[v >> 12 & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8;
    out += table[v >> 18 & 63];
    out += table[v >> 12 & 63];
    out += table[v >> 6 & 63];
    out += '=';
  }
  return out;
}

// A header value never carries a line end of its own (it would start another header).
std::string one_line(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c == '\r' || c == '\n') c = ' ';
  return out;
}

// "Mon, 14 Dec 2026 06:40:53 +0000"; day and month names are fixed English, whatever the locale.
std::string mail_date() {
  static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d +0000", days[tm.tm_wday], tm.tm_mday,
                months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

std::string message_id(std::string_view sender) {
  std::random_device rd;
  std::mt19937_64 gen((std::uint64_t(rd()) << 32) ^ rd() ^ std::uint64_t(std::time(nullptr)));
  char buf[48];
  std::snprintf(buf, sizeof buf, "%016llx.%08llx", (unsigned long long)gen(),
                (unsigned long long)std::time(nullptr));
  std::string domain = "localhost";
  if (auto at = sender.rfind('@'); at != std::string_view::npos && at + 1 < sender.size())
    domain = one_line(sender.substr(at + 1));
  // Appended in order: GCC 12 misreads a text put in front of a string ("<" + ...) at -O2 as a
  // copy of more than any object can hold (-Wstringop-overflow).
  std::string id(1, '<');
  id.append(buf).append(1, '@').append(domain).append(1, '>');
  return id;
}

// The addresses of a cc/bcc text: pieces between ";" or ",", blanks around them removed.
std::vector<std::string> address_list(std::string_view text) {
  std::vector<std::string> out;
  std::string cur;
  auto flush = [&] {
    std::size_t b = cur.find_first_not_of(" \t"), e = cur.find_last_not_of(" \t");
    if (b != std::string::npos) out.push_back(cur.substr(b, e - b + 1));
    cur.clear();
  };
  for (char c : text) {
    if (c == ';' || c == ',') flush();
    else cur += c;
  }
  flush();
  return out;
}

std::string file_name_of(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

size_t discard(char*, size_t size, size_t n, void*) { return size * n; }

// Reads the server's replies only, for "235" (the login was accepted); what the client sends,
// the login among it, is never looked at, and nothing is kept or printed.
int watch_replies(CURL*, curl_infotype type, char* data, size_t size, void* accepted) {
  if (type == CURLINFO_HEADER_IN && std::string_view(data, size).rfind("235", 0) == 0)
    *static_cast<bool*>(accepted) = true;
  return 0;
}

}  // namespace

std::string mail_server_url(std::string_view server, int port) {
  std::string host(server);
  bool implicit_tls = false;
  if (host.rfind("smtps://", 0) == 0) {
    implicit_tls = true;
    host = host.substr(8);
  } else if (host.rfind("smtp://", 0) == 0) {
    host = host.substr(7);
  }
  while (!host.empty() && host.back() == '/') host.pop_back();
  // A literal IPv6 address goes between brackets in a URL.
  if (host.find(':') != std::string::npos && host.front() != '[') host = "[" + host + "]";
  if (port <= 0) port = implicit_tls ? 465 : 25;
  if (port == 465) implicit_tls = true;
  return (implicit_tls ? "smtps://" : "smtp://") + host + ":" + std::to_string(port);
}

std::string encode_mail_header(std::string_view utf8) {
  if (is_printable_ascii(utf8)) return std::string(utf8);
  // Encoded words stay below 76 characters: split the text at character boundaries into pieces of
  // at most 45 bytes (60 base64 characters).
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    std::size_t end = i;
    while (end < utf8.size()) {
      std::size_t len = 1;
      unsigned char c = utf8[end];
      if (c >= 0xf0) len = 4;
      else if (c >= 0xe0) len = 3;
      else if (c >= 0xc0) len = 2;
      if (end + len - i > 45 && end > i) break;
      end += len;
    }
    if (!out.empty()) out += "\r\n ";
    out += "=?UTF-8?B?" + base64(utf8.substr(i, end - i)) + "?=";
    i = end;
  }
  return out;
}

struct MailClient::Impl {
  CURL* curl = nullptr;
  std::string url, user, password, ca_file;
  bool tls_required = true;
  bool login_accepted = false;
  char error[CURL_ERROR_SIZE] = {};

  void common_options(int wait_ms) {
    error[0] = 0;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Without a debug function, verbose output would print the login; with it, the replies go to
    // watch_replies alone.
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, watch_replies);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &login_accepted);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(tls_required ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!ca_file.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, ca_file.c_str());
    if (!user.empty()) {
      curl_easy_setopt(curl, CURLOPT_USERNAME, user.c_str());
      curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(wait_ms));
  }

  std::string failure(CURLcode code) const {
    std::string text = curl_easy_strerror(code);
    if (error[0]) text += std::string(": ") + error;
    if (code == CURLE_USE_SSL_FAILED)
      text += " (the server offers no TLS; a login without it needs the setting mail_allow_plain_login)";
    return text;
  }
};

MailClient::MailClient() : d_(new Impl) { global_init(); }

MailClient::~MailClient() {
  disconnect_mail_server();
  delete d_;
}

bool MailClient::connect_mail_server(const std::string& server, int port, const std::string& user,
                                     const std::string& password, int wait_ms) {
  disconnect_mail_server();
  error_.clear();
  if (server.empty()) {
    error_ = "no mail server";
    return false;
  }
  if (wait_ms <= 0) wait_ms = 5000;
  d_->curl = curl_easy_init();
  if (!d_->curl) {
    error_ = "libcurl could not start";
    return false;
  }
  d_->url = mail_server_url(server, port);
  d_->user = user;
  d_->password = password;
  d_->ca_file = setting(settings::mail_ca_file);
  // Without a login there is no password to protect: TLS is then taken when offered.
  d_->tls_required = !user.empty() && !setting_on(settings::mail_allow_plain_login);
  d_->common_options(wait_ms);
  d_->login_accepted = false;
  // NOOP: greeting, EHLO, STARTTLS and the login, and nothing sent; the connection stays open for
  // the mails that follow.
  curl_easy_setopt(d_->curl, CURLOPT_CUSTOMREQUEST, "NOOP");
  curl_easy_setopt(d_->curl, CURLOPT_TIMEOUT_MS, long(wait_ms));
  CURLcode code = curl_easy_perform(d_->curl);
  if (code != CURLE_OK) {
    error_ = d_->failure(code);
    disconnect_mail_server();
    return false;
  }
  connected_ = true;
  // libcurl skips the login, without a word, when the server offers none.
  logged_in_ = !user.empty() && d_->login_accepted;
  return true;
}

void MailClient::clear_attachments() { attachments_.clear(); }

bool MailClient::add_attachment(const std::string& path) {
  if (path.empty()) return true;
  const std::string native = native_path(path);
  if (is_directory(native)) return false;
  std::ifstream in(native, std::ios::binary);
  if (!in) return false;
  attachments_.push_back(native);
  return true;
}

bool MailClient::send_mail(const std::string& subject, const std::string& body,
                           const std::string& recipient, const std::string& cc,
                           const std::string& bcc, const std::string& sender_address,
                           const std::string& sender_name) {
  if (!connected_ || !d_->curl) {
    error_ = "not connected to the mail server";
    return false;
  }
  CURL* curl = d_->curl;
  d_->common_options(5000);
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, nullptr);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 0L);
  // A server that stops answering mid-mail: give up after a minute without progress.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);

  const std::string from = "<" + one_line(sender_address) + ">";
  curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.c_str());
  curl_slist* rcpt = nullptr;
  std::vector<std::string> to_all{one_line(recipient)};
  for (auto& a : address_list(cc)) to_all.push_back(one_line(a));
  for (auto& a : address_list(bcc)) to_all.push_back(one_line(a));
  for (const auto& a : to_all) rcpt = curl_slist_append(rcpt, ("<" + a + ">").c_str());
  curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);

  curl_slist* headers = nullptr;
  auto header = [&](const std::string& h) { headers = curl_slist_append(headers, h.c_str()); };
  header("Date: " + mail_date());
  header("From: " + (sender_name.empty() ? one_line(sender_address)
                                          : encode_mail_header(one_line(sender_name)) + " <" +
                                                one_line(sender_address) + ">"));
  header("To: " + one_line(recipient));
  if (!cc.empty()) header("Cc: " + one_line(cc));
  header("Subject: " + encode_mail_header(one_line(subject)));
  header("Message-ID: " + message_id(sender_address));
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

  curl_mime* mime = curl_mime_init(curl);
  curl_mimepart* text = curl_mime_addpart(mime);
  curl_mime_data(text, body.data(), body.size());
  curl_mime_type(text, "text/plain; charset=UTF-8");
  curl_mime_encoder(text, "base64");
  std::vector<curl_slist*> part_headers;
  std::string error;
  for (const auto& path : attachments_) {
    curl_mimepart* part = curl_mime_addpart(mime);
    if (curl_mime_filedata(part, path.c_str()) != CURLE_OK) {
      error = "attachment cannot be read: " + path;
      break;
    }
    const std::string name = file_name_of(path);
    curl_mime_type(part, "application/octet-stream");
    curl_mime_encoder(part, "base64");
    if (!is_printable_ascii(name) || name.find('"') != std::string::npos) {
      // Non-ASCII names: RFC 2231 for standard readers, an encoded word for the older ones.
      curl_slist* h = curl_slist_append(
          nullptr, ("Content-Disposition: attachment; filename=\"" + encode_mail_header(name) +
                    "\"; filename*=UTF-8''" + percent_encode(name))
                       .c_str());
      curl_mime_headers(part, h, 0);
      part_headers.push_back(h);
    } else {
      curl_mime_filename(part, name.c_str());
    }
  }
  curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime);

  if (error.empty()) {
    CURLcode code = curl_easy_perform(curl);
    if (code != CURLE_OK) error = d_->failure(code);
  }

  curl_easy_setopt(curl, CURLOPT_MIMEPOST, nullptr);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, nullptr);
  curl_mime_free(mime);
  for (auto* h : part_headers) curl_slist_free_all(h);
  curl_slist_free_all(headers);
  curl_slist_free_all(rcpt);
  error_ = error;
  return error.empty();
}

void MailClient::disconnect_mail_server() {
  if (d_->curl) {
    curl_easy_cleanup(d_->curl);  // says QUIT on a connection that is still open
    d_->curl = nullptr;
  }
  // Forget the login at once rather than when the client goes.
  std::fill(d_->password.begin(), d_->password.end(), '\0');
  d_->password.clear();
  connected_ = false;
  logged_in_ = false;
}

}  // namespace platform
