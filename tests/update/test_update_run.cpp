// The update window's run against a web server on 127.0.0.1, in this process (the captions and the
// bar as they were painted) and as the real program (ending the programs it replaces).
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/core/program.h"
#include "platform/core/run_lock.h"
#include "tests/support/file_bytes.h"
#include "tests/support/http_server.h"
#include "tests/support/program_folder.h"
#include "tests/support/scoped_env.h"
#include "tests/support/seams.h"
#include "test_paths.h"
#include "update/update_window.h"
#include "tests/support/window_test_main.h"

namespace {

namespace fs = std::filesystem;
using test_support::HttpServer;
using test_support::ScopedEnv;
using Strings = std::vector<std::string>;

using test_support::ProgramEnded;

const std::string files_path = "/zodo/quenmar/";
const std::string list_path = files_path + "gxlb.txt";
const std::string stub = "#!/bin/sh\nwhile :; do sleep 0.05; done\n";

using test_support::mode_of;
using test_support::names_in;
using test_support::read_bytes;
using test_support::write_bytes;

// What the window painted while it ran: each new caption of the status line and each new position
// of the bar. The test never runs the event loop during the run, so only what the window repainted
// itself at once is seen.
class PaintLog : public QObject {
 public:
  PaintLog(QLabel* status, platform::ProgressBar* bar) : status_(status), bar_(bar) {
    status->installEventFilter(this);
    bar->installEventFilter(this);
  }
  std::vector<QString> captions;
  std::vector<int> positions;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::Paint) return false;
    if (o == status_ && (captions.empty() || captions.back() != status_->text()))
      captions.push_back(status_->text());
    if (o == bar_ && (positions.empty() || positions.back() != bar_->position()))
      positions.push_back(bar_->position());
    return false;
  }

 private:
  QLabel* status_;
  platform::ProgressBar* bar_;
};

struct Outcome {
  int code = -1;
  std::vector<QString> captions;
  std::vector<int> positions;
  QStringList listed;
  bool bar_visible = false;
  bool list_visible = false;
  qint64 ms = 0;
};

class UpdateRun : public test_support::ProgramFolderTest {
 protected:
  test_support::EndProgramThrows ends;

  std::string at(const std::string& name) const { return folder.file(name); }

  // The programs and files an installed folder holds before the update.
  void install(const std::string& version) {
    write_bytes(at("mavrel"), "#!/bin/sh\necho old mavrel\n", 0755);
    write_bytes(at("hublo"), "#!/bin/sh\necho old hublo\n", 0755);
    if (!version.empty()) write_bytes(at("ver.txt"), version);
  }
  void expect_installed_unchanged(const std::string& version) {
    EXPECT_EQ(read_bytes(at("mavrel")), "#!/bin/sh\necho old mavrel\n");
    EXPECT_EQ(read_bytes(at("hublo")), "#!/bin/sh\necho old hublo\n");
    EXPECT_EQ(read_bytes(at("ver.txt")), version);
  }

  void use_server(const HttpServer& server) { server_setting.set(server.address()); }

  // Shows `w` and runs the update at once, to its end.
  static void run_at_once(update::update_window& w) {
    w.on_first_shown = [] {};
    platform::show_window(&w, false);
    try {
      w.run_update();
    } catch (const ProgramEnded&) {
    }
  }

  // Shows the window as the program does and runs the update once it has been shown.
  Outcome run() {
    Outcome out;
    update::update_window w;
    bool shown = false;
    w.on_first_shown = [&shown] { shown = true; };
    platform::show_window(&w, false);
    for (int i = 0; i < 500 && !shown; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(shown);
    PaintLog log(w.status_line_, w.progress_bar_);
    QElapsedTimer clock;
    clock.start();
    try {
      w.run_update();
    } catch (const ProgramEnded& e) {
      out.code = e.code;
    }
    out.ms = clock.elapsed();
    // The screen shows what the window holds when the program ends: everything it changed, it
    // repainted itself.
    const auto image = [](const QPixmap& p) { return p.toImage().convertToFormat(QImage::Format_RGB32); };
    EXPECT_TRUE(image(w.screen()->grabWindow(w.winId())) == image(w.grab()))
        << "the screen does not show the window's last state";
    out.captions = log.captions;
    out.positions = log.positions;
    out.listed = w.file_list_->items();
    out.bar_visible = w.progress_bar_->isVisible();
    out.list_visible = w.file_list_->isVisible();
    return out;
  }

  ScopedEnv server_setting{"OFFICE_UPDATE_SERVER"};
  ScopedEnv ca_setting{"OFFICE_UPDATE_CA_FILE"};
};

// A program of the folder running as a user started it; killed at the end of the test if it is
// still there.
struct RunningStub {
  explicit RunningStub(const std::string& path) {
    process.start(QString::fromStdString(path), {});
    EXPECT_TRUE(process.waitForStarted(5000)) << path;
  }
  ~RunningStub() {
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished(5000);
    }
  }
  bool running() { return !process.waitForFinished(200) && process.state() == QProcess::Running; }
  QProcess process;
};

TEST_F(UpdateRun, NewerFilesReplaceTheInstalledOnesOverHttpAndHttps) {
  const std::string gbk_note = "\xcb\xb5\xc3\xf7.txt";  // 说明.txt
  struct Variant {
    bool tls;
    std::string version;     // "" : no ver.txt
    std::string extra_line;  // a line that is not newer than that version
  };
  const std::vector<Variant> variants = {
      {false, "1\r\n", "1;tollux"},  // the line end of ver.txt takes part in the comparison
      {true, "", ";tollux"},         // without ver.txt only a line without a version is old
  };
  for (const auto& v : variants) {
    SCOPED_TRACE(v.tls ? "https" : "http");
    test_support::TempProgramFolder folder;  // a fresh folder for each variant
    const auto at = [&folder](const std::string& n) { return folder.file(n); };
    HttpServer server({.tls = v.tls});
    ASSERT_TRUE(server.started());
    use_server(server);
    if (v.tls) ca_setting.set(server.certificate());
    write_bytes(at("mavrel"), "#!/bin/sh\necho old mavrel\n", 0755);
    write_bytes(at("hublo"), "#!/bin/sh\necho old hublo\n", 0750);
    write_bytes(at("tollux"), "old tollux", 0755);
    if (!v.version.empty()) write_bytes(at("ver.txt"), v.version);
    write_bytes(at("tmp/hublo"), "left from an earlier run");
    const std::string list =
        "2;mavrel;ver.txt\r\n\r\n2;hublo;mavrel;" + gbk_note + ";\r\n" + v.extra_line + "\r\n";
    server.put(list_path, list);
    server.put(files_path + "mavrel", "#!/bin/sh\necho new mavrel\n");
    server.put(files_path + "hublo", "#!/bin/sh\necho new hublo\n");
    server.put(files_path + "ver.txt", "2");
    server.put(files_path + gbk_note, "\xd0\xc2");
    server.put(files_path + "tollux", "new tollux");

    const Outcome out = run();
    EXPECT_EQ(out.code, 0);
    EXPECT_GE(out.ms, 2000);
    EXPECT_EQ(out.captions,
              (std::vector<QString>{"查找可用更新……", "准备下载……", "正在下载 mavrel",
                                    "正在下载 ver.txt", "正在下载 hublo", "正在下载 说明.txt",
                                    "准备更新……", "准备更新 mavrel", "准备更新 hublo",
                                    "准备更新 说明.txt", "准备更新 ver.txt", "更新完毕！"}));
    EXPECT_EQ(out.positions, (std::vector<int>{0, 1, 2, 3, 4, 1, 2, 3, 4}));
    EXPECT_EQ(out.listed, (QStringList{"mavrel", "ver.txt", "hublo", "说明.txt"}));
    EXPECT_FALSE(out.bar_visible);
    EXPECT_FALSE(out.list_visible);

    EXPECT_EQ(read_bytes(at("mavrel")), "#!/bin/sh\necho new mavrel\n");
    EXPECT_EQ(read_bytes(at("hublo")), "#!/bin/sh\necho new hublo\n");
    EXPECT_EQ(read_bytes(at("ver.txt")), "2");
    EXPECT_EQ(read_bytes(at("说明.txt")), "\xd0\xc2");
    EXPECT_EQ(read_bytes(at("tollux")), "old tollux");
    EXPECT_EQ(mode_of(at("mavrel")), 0755u);
    EXPECT_EQ(mode_of(at("hublo")), 0750u);
    EXPECT_EQ(mode_of(at("说明.txt")) & 0111, 0u);
    EXPECT_EQ(names_in(folder.tmp()), Strings{"gxlb.txt"});
    EXPECT_EQ(read_bytes(at("tmp/gxlb.txt")), list);

    const auto requests = server.requests();
    Strings paths;
    for (const auto& r : requests) {
      paths.push_back(r.path);
      EXPECT_EQ(r.user, "anonymous");
      EXPECT_NE(r.password.find('@'), std::string::npos) << r.password;
      EXPECT_EQ(r.tls, v.tls);
    }
    EXPECT_EQ(paths, (Strings{list_path, files_path + "mavrel", files_path + "ver.txt",
                              files_path + "hublo", files_path + gbk_note}));
  }
}

TEST_F(UpdateRun, NothingNewEndsAtOnceAndChangesNothing) {
  HttpServer server;
  ASSERT_TRUE(server.started());
  use_server(server);
  install("5");
  server.put(files_path + "mavrel", "new");
  for (const std::string list : {"5;mavrel\r\n4;hublo\r\n", ""}) {
    SCOPED_TRACE(list);
    server.put(list_path, list);
    const Outcome out = run();
    EXPECT_EQ(out.code, 0);
    EXPECT_LT(out.ms, 2000);  // no pause before the end
    EXPECT_EQ(out.captions, std::vector<QString>{"查找可用更新……"});
    EXPECT_TRUE(out.positions.empty());
    EXPECT_FALSE(out.bar_visible);
    expect_installed_unchanged("5");
    EXPECT_EQ(read_bytes(at("tmp/gxlb.txt")), list);
  }
  EXPECT_EQ(server.requested_paths(), (Strings{list_path, list_path}));
}

TEST_F(UpdateRun, AFailedTransferReplacesNothingAndEndsNoProgram) {
  using test_support::Body;
  install("1");
  // A listed program that runs from the folder: a failed run must leave it running.
  write_bytes(at("tollux"), stub, 0755);
  RunningStub running(at("tollux"));
  // Cut after its first line, the list would still name ver.txt.
  const std::string list = "2;ver.txt;hublo\r\n2;mavrel;tollux\r\n";
  ASSERT_EQ(list.size() % 2, 0u);
  ASSERT_EQ(list.find("\r\n") + 2, list.size() / 2);
  struct Case {
    const char* what;
    bool serve_list, serve_hublo, old_list;
    std::map<std::string, Body> bodies;
    QString caption;
    Strings requested;
    Strings left_in_tmp;
  };
  const Strings to_hublo = {list_path, files_path + "ver.txt", files_path + "hublo"};
  const std::vector<Case> cases = {
      {"a 404", true, false, false, {}, "下载失败 hublo", to_hublo, {"gxlb.txt"}},
      {"shorter than announced", true, true, false, {{files_path + "hublo", Body::shorter_than_announced}},
       "下载失败 hublo", to_hublo, {"gxlb.txt"}},
      {"a file without a length, cut short", true, true, false, {{files_path + "hublo", Body::cut}},
       "下载失败 hublo", to_hublo, {"gxlb.txt"}},
      {"the list without a length, cut short at a line end", true, true, false, {{list_path, Body::cut}},
       "读取更新列表失败！", {list_path}, {}},
      {"a list that never ends", true, true, false, {{list_path, Body::endless}}, "读取更新列表失败！",
       {list_path}, {}},
      {"no list, an old one in tmp", false, true, true, {}, "读取更新列表失败！", {list_path}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HttpServer server({.bodies = c.bodies});
    ASSERT_TRUE(server.started());
    use_server(server);
    if (c.serve_list) server.put(list_path, list);
    server.put(files_path + "mavrel", "new mavrel");
    server.put(files_path + "tollux", "new tollux");
    server.put(files_path + "ver.txt", "2");
    if (c.serve_hublo) server.put(files_path + "hublo", std::string(1000, 'h'));
    if (c.old_list) write_bytes(at("tmp/gxlb.txt"), "9;mavrel\r\n");

    const Outcome out = run();
    EXPECT_EQ(out.code, 0);
    EXPECT_GE(out.ms, 2000);
    ASSERT_FALSE(out.captions.empty());
    EXPECT_EQ(out.captions.back(), c.caption);
    EXPECT_EQ(server.requested_paths(), c.requested);
    expect_installed_unchanged("1");
    EXPECT_EQ(read_bytes(at("tollux")), stub);
    EXPECT_EQ(names_in(folder.tmp()), c.left_in_tmp);
    EXPECT_TRUE(running.running());
  }
}

// Every new file is written beside its target before any program is ended: one that cannot be
// (a folder where the list names a file) stops the run while everything still runs unchanged.
TEST_F(UpdateRun, AFileThatCannotBeReplacedStopsTheRunBeforeAnyProgramEnds) {
  HttpServer server;
  ASSERT_TRUE(server.started());
  use_server(server);
  write_bytes(at("mavrel"), stub, 0755);
  RunningStub running(at("mavrel"));
  write_bytes(at("ver.txt"), "1");
  fs::create_directory(at("hublo"));  // a folder where the list names a file
  server.put(list_path, "2;ver.txt;mavrel;hublo;tollux");
  for (const char* name : {"ver.txt", "mavrel", "hublo", "tollux"}) server.put(files_path + name, "new");

  const Outcome out = run();
  EXPECT_EQ(out.code, 0);
  EXPECT_GE(out.ms, 2000);
  ASSERT_FALSE(out.captions.empty());
  EXPECT_EQ(out.captions.back(), "更新失败 hublo");
  EXPECT_TRUE(running.running());
  EXPECT_EQ(read_bytes(at("mavrel")), stub);
  EXPECT_EQ(read_bytes(at("ver.txt")), "1");
  EXPECT_TRUE(fs::is_directory(at("hublo")));
  // Nothing new in the folder, nothing left of the copies made for mavrel beside it.
  EXPECT_EQ(names_in(folder.path()), (Strings{"backup", "data", "hublo", "mavrel", "tmp", "ver.txt"}));
  EXPECT_EQ(names_in(folder.tmp()), Strings{"gxlb.txt"});
}

TEST_F(UpdateRun, NamesThatAreNoPlainFileAreSkipped) {
  HttpServer server;
  ASSERT_TRUE(server.started());
  use_server(server);
  QTemporaryDir elsewhere;
  const std::string outside = elsewhere.path().toStdString() + "/abs";
  // A drive of the office's Windows paths lies in a folder of its own, outside the program folder.
  const std::string drive_c = elsewhere.path().toStdString() + "/drive_c";
  fs::create_directory(drive_c);
  ScopedEnv drive("OFFICE_DRIVE_C", drive_c);
  server.put(list_path, "2;../escape;" + outside + ";a\\b;..;c:x;C:; ;ok");
  for (const char* name : {"ok", "escape", "c:x", "C:", " "}) server.put(files_path + name, "#!/bin/sh\n");

  const Outcome out = run();
  EXPECT_EQ(out.captions.back(), "更新完毕！");
  EXPECT_EQ(out.listed, QStringList{"ok"});
  EXPECT_EQ(server.requested_paths(), (Strings{list_path, files_path + "ok"}));
  EXPECT_EQ(read_bytes(at("ok")), "#!/bin/sh\n");
  EXPECT_FALSE(fs::exists(fs::path(folder.path()).parent_path() / "escape"));
  EXPECT_FALSE(fs::exists(outside));
  EXPECT_TRUE(fs::is_empty(drive_c));
  EXPECT_EQ(names_in(folder.path()), (Strings{"backup", "data", "ok", "tmp"}));
  EXPECT_EQ(names_in(folder.tmp()), Strings{"gxlb.txt"});
}

// A name that differs from a running program's only in letter case is another file: it is
// installed beside that program, which goes on running.
TEST_F(UpdateRun, OnlyTheProgramsWhoseOwnFileIsReplacedAreEnded) {
  HttpServer server;
  ASSERT_TRUE(server.started());
  use_server(server);
  install("1");
  write_bytes(at("mavrel"), stub, 0755);
  write_bytes(at("hublo"), stub, 0755);
  RunningStub mavrel(at("mavrel"));
  RunningStub hublo(at("hublo"));
  server.put(list_path, "2;MAVREL;hublo");
  server.put(files_path + "MAVREL", "#!/bin/sh\necho upper\n");
  server.put(files_path + "hublo", "#!/bin/sh\necho new hublo\n");

  const Outcome out = run();
  EXPECT_EQ(out.captions.back(), "更新完毕！");
  EXPECT_TRUE(mavrel.running());
  EXPECT_FALSE(hublo.running());
  EXPECT_EQ(read_bytes(at("mavrel")), stub);
  EXPECT_EQ(read_bytes(at("MAVREL")), "#!/bin/sh\necho upper\n");
  EXPECT_EQ(read_bytes(at("hublo")), "#!/bin/sh\necho new hublo\n");
}

TEST_F(UpdateRun, AnAddressThatCannotServeEndsWithItsCaption) {
  HttpServer server;
  ASSERT_TRUE(server.started());
  server.put(list_path, "2;mavrel");
  server.put(files_path + "mavrel", "new");
  const std::string port = std::to_string(server.port());
  struct Case {
    std::string setting;
    std::vector<QString> captions;
  };
  const std::vector<Case> cases = {
      // HTTPS by default, which the plain server does not speak.
      {"127.0.0.1:" + port, {"查找可用更新……", "读取更新列表失败！"}},
      {"http://127.0.0.1:" + std::to_string(test_support::unused_port()), {"网络连接失败！"}},
      {"", {"查找可用更新……", "读取更新列表失败！"}},
      {"ftp://127.0.0.1:" + port, {"查找可用更新……", "读取更新列表失败！"}},
  };
  install("1");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    server_setting.set(c.setting);
    const Outcome out = run();
    EXPECT_EQ(out.code, 0);
    EXPECT_GE(out.ms, 2000);
    EXPECT_EQ(out.captions, c.captions);
    expect_installed_unchanged("1");
  }
  EXPECT_TRUE(server.requests().empty());
}

// Dark pixels of a rendering: how much of a text was drawn.
int ink(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += qGray(image.pixel(x, y)) < 128;
  return n;
}

// A file name longer than the status line, with no place to break it, still shows whole: the
// caption wraps inside the name rather than being cut at the label's edge.
TEST_F(UpdateRun, ALongFileNameShowsWhole) {
  HttpServer server;
  ASSERT_TRUE(server.started());
  use_server(server);
  install("1");
  const std::string name = "a_program_file_with_a_name_too_long_for_one_line.bin";
  server.put(list_path, "2;" + name);  // never served: the run ends on its caption

  update::update_window w;
  run_at_once(w);
  QLabel* status = w.status_line_;
  ASSERT_EQ(status->text(), QString::fromStdString("下载失败 " + name));
  // The same caption on one line with room to spare draws every glyph: the status line must draw
  // as much (a little anti-aliasing aside).
  QLabel whole(status->text());
  whole.setFont(status->font());
  whole.adjustSize();
  const int expected = ink(whole.grab().toImage());
  const int shown = ink(status->grab().toImage());
  EXPECT_GT(shown, expected * 95 / 100) << "drawn " << shown << " of " << expected;
  EXPECT_LE(status->geometry().bottom(), w.progress_bar_->geometry().top());
}

// Renders the window as a cut download leaves it, for a look by eye when UPDREL_SCREENSHOTS names a
// folder.
TEST_F(UpdateRun, Screenshots) {
  const char* out = std::getenv("UPDREL_SCREENSHOTS");
  if (!out) GTEST_SKIP() << "set UPDREL_SCREENSHOTS to a folder to render the window";
  HttpServer server({.bodies = {{files_path + "hublo", test_support::Body::cut}}});
  ASSERT_TRUE(server.started());
  use_server(server);
  install("1");
  server.put(list_path, "2;mavrel;hublo;ver.txt");
  for (const char* name : {"mavrel", "hublo", "ver.txt"})
    server.put(files_path + name, std::string(1000, 'x'));
  update::update_window w;
  run_at_once(w);
  const QPixmap shot = w.grab();
  EXPECT_TRUE(shot.save(QString(out) + "/updrel_cut_download.png")) << shot.isNull();
}

// The built program, copied into the folder as an installation holds it: it ends the listed
// programs that run from its folder before it replaces their files, and spares the one of the same
// name elsewhere and itself, whose own file it replaces too.
TEST_F(UpdateRun, TheProgramEndsTheProgramsItReplacesButNotItself) {
  HttpServer server;
  ASSERT_TRUE(server.started());
  QTemporaryDir scratch;
  const std::string seen = scratch.path().toStdString() + "/seen";
  const std::string other_folder = scratch.path().toStdString() + "/other";
  fs::create_directory(other_folder);
  // On SIGTERM the stub copies its own file to `seen`, which shows what was installed then.
  const std::string ending_stub = "#!/bin/sh\ntrap 'cat \"$0\" > " + seen +
                                  "; exit 0' TERM\nwhile :; do sleep 0.05; done\n";
  write_bytes(at("mavrel"), ending_stub, 0755);
  write_bytes(other_folder + "/mavrel", stub, 0755);
  fs::copy_file(OFFICE_BINARY_DIR "/update/updrel", at("updrel"));
  write_bytes(at("ver.txt"), "1");
  server.put(list_path, "2;updrel;mavrel;ver.txt\r\n");
  server.put(files_path + "updrel", "#!/bin/sh\necho new updrel\n");
  server.put(files_path + "mavrel", "#!/bin/sh\necho new mavrel\n");
  server.put(files_path + "ver.txt", "2");

  RunningStub in_folder(at("mavrel"));
  RunningStub other(other_folder + "/mavrel");
  QProcess updrel;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("OFFICE_UPDATE_SERVER", QString::fromStdString(server.address()));
  updrel.setProcessEnvironment(env);
  updrel.start(QString::fromStdString(at("updrel")), {});
  ASSERT_TRUE(updrel.waitForFinished(60000));
  EXPECT_EQ(updrel.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(updrel.exitCode(), 0) << updrel.readAllStandardError().toStdString();

  EXPECT_TRUE(in_folder.process.waitForFinished(5000));
  EXPECT_EQ(read_bytes(seen), ending_stub);  // ended before its file was replaced
  EXPECT_TRUE(other.running());
  EXPECT_EQ(read_bytes(at("mavrel")), "#!/bin/sh\necho new mavrel\n");
  EXPECT_EQ(read_bytes(at("updrel")), "#!/bin/sh\necho new updrel\n");
  EXPECT_EQ(mode_of(at("updrel")), mode_of(OFFICE_BINARY_DIR "/update/updrel"));
  EXPECT_EQ(read_bytes(at("ver.txt")), "2");
  EXPECT_EQ(names_in(folder.tmp()), Strings{"gxlb.txt"});
}

// The program as a user starts it, from its folder's files, against `server`; with a crash point
// it dies there as on a power cut. Gives its exit code.
int run_program(const HttpServer& server, const char* crash_point) {
  QProcess updrel;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("OFFICE_UPDATE_SERVER", QString::fromStdString(server.address()));
  if (crash_point) env.insert("OFFICE_CRASH_POINT", crash_point);
  updrel.setProcessEnvironment(env);
  updrel.start(OFFICE_BINARY_DIR "/update/updrel", {});
  EXPECT_TRUE(updrel.waitForFinished(60000));
  return updrel.exitCode();
}

// The program dies after it has put the first file in place (a power cut): ver.txt is still the
// old one, so the next run offers the update again and completes it.
TEST_F(UpdateRun, ARunThatDiesWhileReplacingIsCompletedByTheNext) {
  HttpServer server;
  ASSERT_TRUE(server.started());
  install("1");
  server.put(list_path, "2;mavrel;hublo;ver.txt\r\n");
  server.put(files_path + "mavrel", "#!/bin/sh\necho new mavrel\n");
  server.put(files_path + "hublo", "#!/bin/sh\necho new hublo\n");
  server.put(files_path + "ver.txt", "2");

  EXPECT_EQ(run_program(server, "updrel-file-replaced"), platform::crash_point_exit_code);
  EXPECT_EQ(read_bytes(at("mavrel")), "#!/bin/sh\necho new mavrel\n");
  EXPECT_EQ(read_bytes(at("hublo")), "#!/bin/sh\necho old hublo\n");
  EXPECT_EQ(read_bytes(at("ver.txt")), "1");

  EXPECT_EQ(run_program(server, nullptr), 0);
  EXPECT_EQ(read_bytes(at("mavrel")), "#!/bin/sh\necho new mavrel\n");
  EXPECT_EQ(read_bytes(at("hublo")), "#!/bin/sh\necho new hublo\n");
  EXPECT_EQ(mode_of(at("hublo")), 0755u);
  EXPECT_EQ(read_bytes(at("ver.txt")), "2");
  EXPECT_EQ(names_in(folder.tmp()), Strings{"gxlb.txt"});
  EXPECT_EQ(server.requested_paths(),
            (Strings{list_path, files_path + "mavrel", files_path + "hublo", files_path + "ver.txt",
                     list_path, files_path + "mavrel", files_path + "hublo", files_path + "ver.txt"}));
}

// Wherever a run dies (receiving a body, between downloads, having written the new files beside
// the old ones, after a file or the last one is in place), the next complete run leaves the folder
// updated, tmp\ holding only the list, and no hidden copy anywhere.
TEST_F(UpdateRun, AfterARunKilledAnywhereTheNextLeavesOnlyTheList) {
  HttpServer server;
  ASSERT_TRUE(server.started());
  server.put(list_path, "2;mavrel;hublo;ver.txt\r\n");
  server.put(files_path + "mavrel", "#!/bin/sh\necho new mavrel\n");
  server.put(files_path + "hublo", "#!/bin/sh\necho new hublo\n");
  server.put(files_path + "ver.txt", "2");
  for (const char* point : {"download-body-received", "updrel-file-downloaded", "updrel-file-staged",
                            "updrel-file-replaced", "updrel-last-file-replaced"}) {
    SCOPED_TRACE(point);
    test_support::TempProgramFolder folder;  // a fresh folder for each point
    const auto at = [&folder](const std::string& n) { return folder.file(n); };
    write_bytes(at("mavrel"), "#!/bin/sh\necho old mavrel\n", 0755);
    write_bytes(at("hublo"), "#!/bin/sh\necho old hublo\n", 0755);
    write_bytes(at("ver.txt"), "1");
    // Another program's temporary file and files of its own in tmp\ are not the update's.
    write_bytes(at("tmp/.sghz20260001.txt.77-0-5.part"), "letter being written");
    write_bytes(at("tmp/sghz20260001.txt"), "letter");

    EXPECT_EQ(run_program(server, point), platform::crash_point_exit_code);
    EXPECT_EQ(run_program(server, nullptr), 0);
    EXPECT_EQ(read_bytes(at("mavrel")), "#!/bin/sh\necho new mavrel\n");
    EXPECT_EQ(read_bytes(at("hublo")), "#!/bin/sh\necho new hublo\n");
    EXPECT_EQ(read_bytes(at("ver.txt")), "2");
    EXPECT_EQ(names_in(folder.tmp()),
              (Strings{".sghz20260001.txt.77-0-5.part", "gxlb.txt", "sghz20260001.txt"}));
    EXPECT_EQ(names_in(folder.path()), (Strings{"backup", "data", "hublo", "mavrel", "tmp", "ver.txt"}));
  }
}

// What earlier runs left is cleared only when no other run of the update works on the folder:
// while one does, the files may be its own.
TEST_F(UpdateRun, LeftoversAreClearedOnlyWhenNoOtherRunWorksOnTheFolder) {
  HttpServer server;
  ASSERT_TRUE(server.started());
  use_server(server);
  install("2");
  server.put(list_path, "2;mavrel\r\n");  // nothing newer: the run ends at once
  const Strings leftovers_in_tmp = {".mavrel.12-0-7.updrel", ".update.txt.12-1-9.updrel", "ver.txt"};
  for (const auto& name : leftovers_in_tmp) write_bytes(at("tmp/" + name), "left");
  write_bytes(at(".mavrel.12-2-4.updrel"), "left");
  write_bytes(at(".notes.updrel"), "a file the update did not write");
  {
    platform::RunLock other("tmp\\.updrel.lock");  // another run, on this machine or another
    ASSERT_TRUE(other.alone());
    other.share();
    const Outcome out = run();
    EXPECT_EQ(out.code, 0);
    Strings expected = leftovers_in_tmp;
    expected.insert(expected.begin() + 2, {".updrel.lock", "gxlb.txt"});
    EXPECT_EQ(names_in(folder.tmp()), expected);
    EXPECT_TRUE(fs::exists(at(".mavrel.12-2-4.updrel")));
  }
  const Outcome out = run();
  EXPECT_EQ(out.code, 0);
  EXPECT_EQ(names_in(folder.tmp()), Strings{"gxlb.txt"});
  EXPECT_FALSE(fs::exists(at(".mavrel.12-2-4.updrel")));
  EXPECT_TRUE(fs::exists(at(".notes.updrel")));
  expect_installed_unchanged("2");
}

}  // namespace
