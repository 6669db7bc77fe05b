/*
 * Builds and checks the launches between programs. Each launch function pairs a program, bare or
 * under the program folder, with words that command_words makes from the operator, the rights and
 * a token or mode word. start_launch hands these to platform::run_command_line. On the receiving
 * side, each check splits the given arguments the same way and accepts only the expected count and
 * token. check_operator then looks the named operator up in the operator table through a
 * recordset.
 */
#include "common/launch.h"

#include "common/schema.h"
#include "platform/db/database.h"
#include "platform/core/files.h"

namespace common {

// Linear search; the first entry whose caption equals the menu text wins.
const ToolLaunch* find_tool_launch(std::string_view menu) {
  for (const ToolLaunch& t : tool_launches)
    if (menu == t.menu) return &t;
  return nullptr;
}

std::vector<std::string> command_words(const std::vector<std::string>& parts) {
  // The same words a command line joined from the parts would give: split at blanks, runs of
  // blanks counting as one separator.
  std::vector<std::string> words;
  for (const std::string& part : parts) {
    // Example: parts {" a  b", "", "c"} give {"a", "b", "c"}. Leading and doubled blanks are
    // skipped, and an empty or all-blank part adds nothing, since start equals i at its end.
    std::size_t i = 0;
    while (i < part.size()) {
      while (i < part.size() && part[i] == ' ') ++i;
      std::size_t start = i;
      while (i < part.size() && part[i] != ' ') ++i;
      if (i > start) words.emplace_back(part, start, i - start);
    }
  }
  return words;
}

Launch make_launch(std::string program, const std::vector<std::string>& parts) {
  Launch launch;
  launch.program = std::move(program);
  launch.words = command_words(parts);
  return launch;
}

namespace {
std::string in_program_folder(const char* program) {
  // The folder and the name are joined with "/".
  return platform::program_folder() + "/" + program;
}
}  // namespace

Launch manuscript_launch(const std::string& operator_name, const std::string& rights) {
  // The order operator, rights, token puts the token third, where check_mavrel_command_line looks
  // for it.
  return make_launch(programs::mavrel, {operator_name, rights, manuscript_launch_token});
}

Launch fee_launch(const std::string& operator_name) {
  return make_launch(programs::tollux, {operator_name, fee_launch_token});
}

Launch contact_launch(const std::string& operator_name) {
  return make_launch(programs::almanor, {operator_name, contact_launch_token});
}

Launch guide_launch() { return make_launch(programs::guidel, {}); }

Launch lettrin_launch(const std::string& operator_name, LettrinMode mode) {
  return make_launch(in_program_folder(programs::lettrin),
                     {operator_name, mode == LettrinMode::pending_letters ? pending_letters_mode_word
                                                                          : sent_log_mode_word});
}

Launch tool_launch(const ToolLaunch& tool, const std::string& operator_name) {
  return make_launch(in_program_folder(tool.program), {operator_name, tool.tool_mode_word});
}

Launch help_launch(const char* word) {
  return make_launch(in_program_folder(programs::helpvan), {word});
}

Launch update_launch() { return make_launch(in_program_folder(programs::updrel), {}); }

bool start_launch(const Launch& launch) {
  return platform::run_command_line(launch.program, launch.words, launch.window);
}

std::optional<CommandLine> check_mavrel_command_line(const std::vector<std::string>& given) {
  std::vector<std::string> words = command_words(given);
  // Three words at least; words after the token are ignored. The size test comes before words[2]
  // is read. Example: a name with a blank, such as "王 明", gives four words, and words[2] is then
  // the rights, so the check fails.
  if (words.size() < 3 || words[2] != manuscript_launch_token) return std::nullopt;
  CommandLine line;
  line.operator_name = words[0];
  line.rights = words[1];
  return line;
}

std::optional<CommandLine> check_tollux_command_line(const std::vector<std::string>& given) {
  std::vector<std::string> words = command_words(given);
  // Exactly two words: the operator, then the token.
  if (words.size() != 2 || words[1] != fee_launch_token) return std::nullopt;
  CommandLine line;
  line.operator_name = words[0];
  return line;
}

std::optional<CommandLine> check_lettrin_command_line(const std::vector<std::string>& given) {
  std::vector<std::string> words = command_words(given);
  // Exactly two words. The mode comes only from the second word; an unknown word rejects the line
  // instead of leaving the default.
  if (words.size() != 2) return std::nullopt;
  CommandLine line;
  if (words[1] == pending_letters_mode_word)
    line.lettrin_mode = LettrinMode::pending_letters;
  else if (words[1] == sent_log_mode_word)
    line.lettrin_mode = LettrinMode::sent_log;
  else
    return std::nullopt;
  line.operator_name = words[0];
  return line;
}

OperatorCheck check_operator(platform::Recordset& recordset, const std::string& operator_name,
                             const std::optional<std::string>& rights) {
  namespace op = schema::t_caozuozhe;
  // With rights given, both the name and the rights must match one row. Both values are passed as
  // bound parameters.
  bool opened = rights ? recordset.open_recordset(op::table, "t_xingming=? and t_quanxian=?",
                                                  {operator_name, *rights})
                       : recordset.open_recordset(op::table, "t_xingming=?", {operator_name});
  if (!opened) return OperatorCheck::failed;
  bool found = recordset.record_count() > 0;
  // With no match, the whole table is opened. The operator counts as accepted only if the table
  // has no rows at all.
  if (!found) {
    // Before the first set-up there is nobody to check against.
    if (!recordset.open_table(op::table)) return OperatorCheck::failed;
    found = recordset.record_count() == 0;
  }
  // Closed only on the paths that reach here; an early failure return leaves the recordset as the
  // failed open left it.
  recordset.close_recordset();
  return found ? OperatorCheck::accepted : OperatorCheck::refused;
}

}  // namespace common
