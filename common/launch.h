#pragma once
// How one program starts another: the programs' names, every launch token and mode word, the
// launches themselves and the checks a started program makes of its command line.
//
// A command line is words separated by blanks, nothing quoted: an operator's name with a blank in it
// is two words. Launches are started without a shell, the words passed as separate arguments.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/processes.h"

namespace platform {
class Recordset;
}

namespace common {

// File names of the programs (no ".exe": the programs carry none).
namespace programs {
inline constexpr char hublo[] = "hublo";
inline constexpr char mavrel[] = "mavrel";
inline constexpr char lettrin[] = "lettrin";
inline constexpr char tollux[] = "tollux";
inline constexpr char migrel[] = "migrel";
inline constexpr char updrel[] = "updrel";
// Outside programs started by the system, not part of it.
inline constexpr char almanor[] = "almanor";  // LAN messaging
inline constexpr char guidel[] = "guidel";    // usage guide
inline constexpr char helpvan[] = "helpvan";  // help
inline constexpr char dispona[] = "dispona";
inline constexpr char labelor[] = "labelor";
inline constexpr char exporo[] = "exporo";
inline constexpr char abstrim[] = "abstrim";
inline constexpr char urgelo[] = "urgelo";
inline constexpr char statro[] = "statro";
inline constexpr char revion[] = "revion";
inline constexpr char summara[] = "summara";
inline constexpr char findura[] = "findura";
inline constexpr char layvo[] = "layvo";
inline constexpr char tocana[] = "tocana";
inline constexpr char returo[] = "returo";
}  // namespace programs

// ---- launch tokens and mode words (compared exactly, case included) -----------------------------
inline constexpr char manuscript_launch_token[] = "MsRk";   // hublo -> mavrel, word 3
inline constexpr char fee_launch_token[] = "FeTq";          // hublo -> tollux, word 2
inline constexpr char contact_launch_token[] = "CnLv";      // hublo -> almanor, word 2
inline constexpr char pending_letters_mode_word[] = "PdLtr";  // mavrel -> lettrin, word 2
inline constexpr char sent_log_mode_word[] = "SnLg";          // mavrel -> lettrin, word 2
// The help program's two words.
inline constexpr char help_use_word[] = "use";
inline constexpr char help_how_word[] = "how";

// One launch of a manuscript tool program from mavrel's menu: the operator and the tool's mode word.
struct ToolLaunch {
  const char* menu;            // the menu item's caption
  const char* program;
  const char* tool_mode_word;  // word 2
};
inline constexpr ToolLaunch tool_launches[] = {
    {"稿件处置", programs::dispona, "DsPo"},
    {"打印作者地址", programs::labelor, "LbAdRs"},
    {"作者邮件地址", programs::exporo, "XpMl"},
    {"网页", programs::exporo, "XpWb"},
    {"文章摘要", programs::abstrim, "AbSt"},
    {"催审转审", programs::urgelo, "UrG"},
    {"统计", programs::statro, "Tj"},
    {"稿件送审", programs::revion, "RvSd"},
    {"稿件摘要", programs::summara, "SmRy"},
    {"稿件信息", programs::findura, "FdQr"},
    {"初拟目录", programs::layvo, "LyDr"},
    {"定制目录", programs::layvo, "LyCs"},
    {"期刊目次", programs::tocana, "TcIs"},
    {"审回登记", programs::returo, "RtRg"},
};
// The tool launch of a menu caption; nullptr for a caption that launches no tool.
const ToolLaunch* find_tool_launch(std::string_view menu);

// ---- building and starting launches -------------------------------------------------------------
struct Launch {
  std::string program;             // a bare file name, or a path under the program folder
  std::vector<std::string> words;  // the command line's words after the program
  platform::WindowMode window = platform::WindowMode::Normal;
};

// The words of a command line made of `parts` joined by single blanks: a part holding blanks gives
// several words, an empty part none.
std::vector<std::string> command_words(const std::vector<std::string>& parts);
// A launch of `program` with `parts` as its command line's words.
Launch make_launch(std::string program, const std::vector<std::string>& parts);

enum class LettrinMode { pending_letters, sent_log };

// hublo's launches: bare file names, found in the program folder.
Launch manuscript_launch(const std::string& operator_name, const std::string& rights);
Launch fee_launch(const std::string& operator_name);
Launch contact_launch(const std::string& operator_name);
Launch guide_launch();
// mavrel's launches: the program folder in front of the file name.
Launch lettrin_launch(const std::string& operator_name, LettrinMode mode);
Launch tool_launch(const ToolLaunch& tool, const std::string& operator_name);
Launch help_launch(const char* word);  // help_use_word or help_how_word
Launch update_launch();

// Starts the launch without waiting; false when the program is missing or could not be started.
// The programs' menus drop the result on purpose: a missing program does nothing.
[[nodiscard]] bool start_launch(const Launch& launch);

// ---- checks of the started program -------------------------------------------------------------
struct CommandLine {
  std::string operator_name;                                 // word 1
  std::string rights;                                        // word 2, mavrel only
  LettrinMode lettrin_mode = LettrinMode::pending_letters;  // lettrin only
};
// `words` as command_line_words gives them (each is split at blanks again). Nothing on a wrong
// count of words or a wrong word; the program then ends silently.
std::optional<CommandLine> check_mavrel_command_line(const std::vector<std::string>& words);
std::optional<CommandLine> check_tollux_command_line(const std::vector<std::string>& words);
std::optional<CommandLine> check_lettrin_command_line(const std::vector<std::string>& words);

// Once the operator table holds any row, a program started with a valid launch word also needs the
// operator it names to be one of them (with the named rights, when `rights` is given). Works on an
// open database through `recordset`, replacing its open set.
enum class OperatorCheck {
  accepted,  // the operator exists, or no operator is on file yet
  refused,   // operators are on file and none matches: end silently as for a wrong word
  failed     // the operator table could not be read (database not open): the caller reports it
};
OperatorCheck check_operator(platform::Recordset& recordset, const std::string& operator_name,
                             const std::optional<std::string>& rights = std::nullopt);

}  // namespace common
