// Builds the delivered database: a new encrypted file made from schema.sql, holding the one row of
// letter templates and nothing else.
//
//   make_database <schema.sql> <templates folder> <output file>
//
// The file is made under a temporary name and renamed into place, so a failed run never leaves a
// half-made database where the build or the install would pick it up.
#include <QCoreApplication>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "common/schema.h"
#include "platform/db/database.h"
#include "platform/db/database_create.h"
#include "platform/core/settings.h"

namespace {

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

int fail(const std::string& message) {
  std::fprintf(stderr, "make_database: %s\n", message.c_str());
  return 1;
}

// A template as kept in its file: the editor's final line end is not part of it, and line ends
// inside it are the CR LF that the letters use.
std::string template_text(const std::string& bytes) {
  std::string text;
  for (char ch : bytes) {
    if (ch == '\r') continue;
    if (ch == '\n') text += "\r\n";
    else text += ch;
  }
  while (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 4) return fail("usage: make_database <schema.sql> <templates folder> <output file>");
  const std::string schema_file = argv[1], template_folder = argv[2], output = argv[3];
  namespace xjys = common::schema::t_xjys;

  auto script = read_file(schema_file);
  if (!script) return fail("cannot read " + schema_file);
  std::string templates[std::size(xjys::columns)];
  for (std::size_t i = 0; i < std::size(xjys::columns); ++i) {
    std::string path = template_folder + "/" + xjys::columns[i] + ".txt";
    auto bytes = read_file(path);
    if (!bytes) return fail("cannot read " + path);
    templates[i] = template_text(*bytes);
  }

  const std::string key = platform::setting(platform::settings::database_key);
  const std::string temporary = output + ".new";
  std::string error;
  if (!platform::create_database(temporary, key, *script, &error, true)) return fail(error);

  {
    platform::Connection connection;
    connection.set_connection_mode(platform::OpenMode::ReadWrite);
    if (!connection.connect_database(temporary, key))
      return fail("cannot open the new file: " + connection.last_error());
    platform::Recordset recordset;
    recordset.bind_recordset(connection);
    bool stored = recordset.open_table(xjys::table) && recordset.add_record();
    for (std::size_t i = 0; stored && i < std::size(xjys::columns); ++i)
      stored = recordset.write_field(static_cast<int>(i), templates[i]);
    stored = stored && recordset.update_record() && recordset.open_table(xjys::table) &&
             recordset.record_count() == 1;
    std::string why = recordset.last_error();
    recordset.close_recordset();
    connection.close_connection();
    if (!stored) {
      std::filesystem::remove(temporary);
      return fail("cannot store the letter templates: " + why);
    }
  }
  std::error_code ec;
  std::filesystem::rename(temporary, output, ec);
  if (ec) {
    std::filesystem::remove(temporary);
    return fail("cannot rename " + temporary + " to " + output + ": " + ec.message());
  }
  return 0;
}
