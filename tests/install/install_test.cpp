/*
 * Runs the real install step into a temporary prefix and checks the result from outside: file
 * places, menu and MIME data, man pages, and the installed programs themselves. InstalledTree
 * installs once for its whole suite, and its tests read that one tree through At(). Programs and
 * external checkers run through Start(), which by default gives them an environment without the
 * build tree's variables. The staged install at the end makes its own tree with DESTDIR.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QXmlStreamReader>

#include <filesystem>
#include <map>
#include <string>

#include "document/document.h"
#include "kit/kit_file.h"
#include "platform/file_io.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The exit code tells three outcomes apart: -1 if the program did not start, 1000 if it ended
// abnormally, otherwise the program's own code.
struct ProcessRun {
  int exitCode = -1;
  QString out;
  QString err;
};

// The installed programs must find everything by themselves: none of the build tree's hints.
QProcessEnvironment CleanEnvironment() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("KVPRO_DATA_DIR");
  env.remove("LD_LIBRARY_PATH");
  // Lets the Qt programs run on a machine without a display.
  env.insert("QT_QPA_PLATFORM", "offscreen");
  return env;
}

// Runs a program with captured output. The default environment is built anew for each call, so a
// caller that needs extra variables starts from CleanEnvironment(), adds them and passes the
// result.
ProcessRun Start(const QString& program, const QStringList& args, QProcessEnvironment env = CleanEnvironment()) {
  QProcess process;
  process.setProcessEnvironment(env);
  process.start(program, args);
  ProcessRun run;
  // A missing checker or program ends up here; the reason goes into err, which the tests print
  // when the exit code is wrong.
  if (!process.waitForStarted(10000)) {
    run.err = "cannot start " + program;
    return run;
  }
  process.waitForFinished(240000);
  // 1000 lies outside the 0 to 255 that a Unix process can return, so a crash cannot be mistaken
  // for an ordinary failure code.
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : 1000;
  run.out = QString::fromUtf8(process.readAllStandardOutput());
  run.err = QString::fromUtf8(process.readAllStandardError());
  return run;
}

// Calls CMake's install step on the build folder. DESTDIR is either set or removed explicitly,
// because a value inherited from a packaging shell would otherwise move the files away from the
// prefix that the tests look in.
ProcessRun Install(const std::string& prefix, const std::string& destDir = {}) {
  QProcessEnvironment env = CleanEnvironment();
  if (destDir.empty())
    env.remove("DESTDIR");
  else
    env.insert("DESTDIR", QString::fromStdString(destDir));
  return Start(KV_CMAKE_COMMAND, {"--install", KV_BUILD_DIR, "--prefix", QString::fromStdString(prefix)}, env);
}

// Makes two spellings of one path comparable by resolving symbolic links and "..", so
// "p/bin/../lib" equals "p/lib". The weak form accepts a path whose tail does not exist. On an
// error the path comes back unchanged, and the comparison then shows it as it was reported.
std::string Canonical(const std::string& path) {
  std::error_code ec;
  const fs::path p = fs::weakly_canonical(path, ec);
  return ec ? path : p.string();
}

// "key: value" lines of the program's start-up report.
std::map<std::string, std::string> ReportLines(const QString& out) {
  std::map<std::string, std::string> lines;
  for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
    // Splits at the first ": " only, so a value may contain more of them. Lines without the
    // separator, or with nothing before it, are skipped.
    const auto colon = line.indexOf(": ");
    if (colon > 0) lines[line.left(colon).toStdString()] = line.mid(colon + 2).toStdString();
  }
  return lines;
}

// The keys of the [Desktop Entry] group.
std::map<std::string, std::string> DesktopEntry(const std::string& path) {
  std::map<std::string, std::string> keys;
  QFile file(QString::fromStdString(path));
  // A file that cannot be opened gives an empty map, so callers test count() before at(), which
  // would throw on a missing key.
  if (!file.open(QIODevice::ReadOnly)) return keys;
  bool inEntry = false;
  for (const QByteArray& raw : file.readAll().split('\n')) {
    const QString line = QString::fromUtf8(raw).trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    if (line.startsWith('[')) {
      // Each group header switches the flag, so keys of other groups, such as extra actions, do
      // not overwrite those of the main entry.
      inEntry = line == "[Desktop Entry]";
      continue;
    }
    const auto eq = line.indexOf('=');
    // "Exec=kvpro %f" becomes the key "Exec" with the value "kvpro %f". Cutting at the first "="
    // keeps later ones in the value. If a key is repeated, the last one wins.
    if (inEntry && eq > 0) keys[line.left(eq).trimmed().toStdString()] = line.mid(eq + 1).trimmed().toStdString();
  }
  return keys;
}

// Holds one installed tree for the whole suite, since an install per test would be slow. The
// members are static because GoogleTest creates a new fixture object for each test. Tests add
// files of their own under root_, beside the prefix, and one rebuilds the MIME database inside it,
// so a new test should not count on an untouched tree.
class InstalledTree : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new kvtest::TempDir;
    prefix_ = root_->File("prefix");
    const ProcessRun run = Install(prefix_);
    installOutput_ = (run.out + run.err).toStdString();
    // The outcome is only recorded here; SetUp() asserts it, so after a failed install each test
    // stops at once and prints the installer's output.
    installed_ = run.exitCode == 0;
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(installed_) << installOutput_; }

  static std::string At(const std::string& relative) { return prefix_ + "/" + relative; }

  static kvtest::TempDir* root_;
  static std::string prefix_;
  static std::string installOutput_;
  static bool installed_;
};

kvtest::TempDir* InstalledTree::root_ = nullptr;
std::string InstalledTree::prefix_;
std::string InstalledTree::installOutput_;
bool InstalledTree::installed_ = false;

// One row of the table below: a path relative to the prefix and what must hold for the file there.
struct ExpectedFile {
  const char* path;
  bool executable;
  int iconSize;  // the pixel size of an installed icon, 0 for other files
};

TEST_F(InstalledTree, EveryFileLandsInItsStandardPlace) {
  const ExpectedFile files[] = {
      {"bin/kvpro", true, 0},
      {"bin/kvtool", true, 0},
      {"lib/libkvplatform.so", false, 0},
      {"lib/libkvlib2.so", false, 0},
      {"lib/libzkctrl.so", false, 0},
      {"lib/libkvtool_engine.so", false, 0},
      {"share/man/man1/kvpro.1", false, 0},
      {"share/man/man1/kvtool.1", false, 0},
      {"share/bash-completion/completions/kvtool", false, 0},
      {"share/kvpro/kv.std", false, 0},
      {"share/kvpro/help/index.html", false, 0},
      {"share/applications/kvpro.desktop", false, 0},
      {"share/mime/packages/kvpro.xml", false, 0},
      {"share/metainfo/org.kelvorama.kvpro.metainfo.xml", false, 0},
      {"share/icons/hicolor/32x32/apps/kvpro.png", false, 32},
      {"share/icons/hicolor/64x64/apps/kvpro.png", false, 64},
      {"share/icons/hicolor/32x32/mimetypes/application-x-kvpro-project.png", false, 32},
      {"share/icons/hicolor/64x64/mimetypes/application-x-kvpro-project.png", false, 64},
      {"share/icons/hicolor/32x32/mimetypes/application-x-kvpro-drumkit.png", false, 32},
      {"share/icons/hicolor/64x64/mimetypes/application-x-kvpro-drumkit.png", false, 64},
  };
  for (const ExpectedFile& f : files) {
    SCOPED_TRACE(f.path);
    const QFileInfo info(QString::fromStdString(At(f.path)));
    // Asserted, since the checks after it mean nothing for a missing file; the first missing path
    // ends the test, and the trace names it.
    ASSERT_TRUE(info.isFile());
    // Compared in both directions: the programs must have the execute bit, and the libraries and
    // data files must not.
    EXPECT_EQ(info.isExecutable(), f.executable);
    if (f.iconSize) {
      const QImage icon(info.filePath());
      // The decoded size is compared with the folder name's size. An unreadable image has size 0
      // by 0 and fails here as well.
      EXPECT_EQ(icon.size(), QSize(f.iconSize, f.iconSize));
    }
  }
  // The data folder holds the very kit the program is built with.
  EXPECT_EQ(kv::ReadFileBytes(At("share/kvpro/kv.std"), 1000),
            kv::ReadFileBytes(kvtest::SourceDir() + "/resources/kv.std", 1000));
}

TEST_F(InstalledTree, MenuEntryStartsTheInstalledProgramWithItsIcon) {
  const auto entry = DesktopEntry(At("share/applications/kvpro.desktop"));
  // The count() guard turns a missing key into a readable mismatch with "" instead of an exception
  // from at().
  EXPECT_EQ(entry.count("Type") ? entry.at("Type") : "", "Application");
  EXPECT_EQ(entry.count("Name") ? entry.at("Name") : "", "Kelvorama Professional");
  ASSERT_TRUE(entry.count("Exec"));
  // Takes the command up to the first space, so "kvpro %f" gives "kvpro". Without a space, find()
  // returns npos and the whole value is used.
  const std::string program = entry.at("Exec").substr(0, entry.at("Exec").find(' '));
  EXPECT_TRUE(QFileInfo(QString::fromStdString(At("bin/" + program))).isExecutable()) << program;
  ASSERT_TRUE(entry.count("Icon"));
  // The icon is named without folder or extension, as icon themes expect, so the test builds the
  // path under hicolor itself.
  EXPECT_TRUE(fs::is_regular_file(At("share/icons/hicolor/32x32/apps/" + entry.at("Icon") + ".png")));
  // A list value ends with a semicolon, and the main category must be one the menus know.
  ASSERT_TRUE(entry.count("Categories"));
  EXPECT_EQ(entry.at("Categories").back(), ';');
  EXPECT_NE(entry.at("Categories").find("AudioVideo;"), std::string::npos);
}

TEST_F(InstalledTree, ProjectAndKitFilesHaveTheirOwnTypes) {
  QFile file(QString::fromStdString(At("share/mime/packages/kvpro.xml")));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QXmlStreamReader xml(&file);
  std::map<std::string, std::string> typeOfGlob;
  std::string type;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    // Remembers the enclosing type, because a glob element carries only its pattern. This works
    // since the globs are nested inside their mime-type element and are read after its start tag.
    if (xml.name() == u"mime-type") type = xml.attributes().value("type").toString().toStdString();
    if (xml.name() == u"glob") typeOfGlob[xml.attributes().value("pattern").toString().toStdString()] = type;
  }
  // atEnd() is also true after a parse error, so a broken file would otherwise look like one that
  // simply ended early.
  ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  const std::map<std::string, std::string> expected{{"*.kvp", "application/x-kvpro-project"},
                                                    {"*.kbr", "application/x-kvpro-drumkit"}};
  // Whole maps are compared, so an extra pattern fails the test just as a missing one does.
  EXPECT_EQ(typeOfGlob, expected);

  // Installed straight into the prefix, the MIME database of the prefix was rebuilt and knows both.
  if (!QFileInfo::exists("/usr/bin/update-mime-database"))
    GTEST_FAIL() << "no update-mime-database here (make test installs shared-mime-info)";
  QFile globs(QString::fromStdString(At("share/mime/globs2")));
  ASSERT_TRUE(globs.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(globs.readAll());
  // A globs2 line starts with a weight, as in "50:type:*.ext". Searching for the part after it
  // leaves the weight open.
  EXPECT_TRUE(text.contains("application/x-kvpro-project:*.kvp")) << text.toStdString();
  EXPECT_TRUE(text.contains("application/x-kvpro-drumkit:*.kbr")) << text.toStdString();
}

// The desktop's own checkers: the menu entry and the MIME package as the desktop reads them.
TEST_F(InstalledTree, MenuEntryAndMimePackagePassTheDesktopsCheckers) {
  const ProcessRun entry =
      Start("desktop-file-validate", {QString::fromStdString(At("share/applications/kvpro.desktop"))});
  EXPECT_EQ(entry.exitCode, 0) << (entry.out + entry.err).toStdString();
  // The validator can print warnings and still exit with 0, so its output has to be empty too.
  EXPECT_EQ((entry.out + entry.err).trimmed(), "");
  // With --noout the tool parses the file without printing it back, which makes the exit code a
  // test of well-formed XML.
  const ProcessRun xml = Start("xmllint", {"--noout", QString::fromStdString(At("share/mime/packages/kvpro.xml"))});
  EXPECT_EQ(xml.exitCode, 0) << xml.err.toStdString();

  // A double click hands the file to the program; projects are its own, MIDI files it offers to open.
  const auto keys = DesktopEntry(At("share/applications/kvpro.desktop"));
  // %f stands for a single file path, so the desktop passes one file per start.
  EXPECT_EQ(keys.count("Exec") ? keys.at("Exec") : "", "kvpro %f");
  ASSERT_TRUE(keys.count("MimeType"));
  // The semicolon belongs to the search text: it makes the match reach the end of the list item,
  // so a longer type that merely begins with "audio/midi" does not count.
  for (const char* type : {"application/x-kvpro-project;", "audio/midi;"})
    EXPECT_NE(keys.at("MimeType").find(type), std::string::npos) << type;
}

TEST_F(InstalledTree, SessionManagersFindTheProgramInItsMenuEntry) {
  const auto keys = DesktopEntry(At("share/applications/kvpro.desktop"));
  EXPECT_EQ(keys.count("X-NSM-Capable") ? keys.at("X-NSM-Capable") : "", "true");
  // This is the bare program name, without the %f of Exec, since a session manager starts the
  // program without a file argument.
  EXPECT_EQ(keys.count("X-NSM-Exec") ? keys.at("X-NSM-Exec") : "", "kvpro");
  EXPECT_TRUE(QFileInfo(QString::fromStdString(At("bin/kvpro"))).isExecutable());
}

TEST_F(InstalledTree, TheMetainfoPassesAppStreamsCheckAndNamesTheMenuEntry) {
  const std::string metainfo = At("share/metainfo/org.kelvorama.kvpro.metainfo.xml");
  if (!QFileInfo::exists("/usr/bin/appstreamcli"))
    GTEST_FAIL() << "no appstreamcli here (make test installs appstream)";
  // --no-net keeps the check from fetching the links in the file, so it gives the same answer
  // offline.
  const ProcessRun check =
      Start("appstreamcli", {"validate", "--no-net", "--pedantic", QString::fromStdString(metainfo)});
  EXPECT_EQ(check.exitCode, 0) << (check.out + check.err).toStdString();

  QFile file(QString::fromStdString(metainfo));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QXmlStreamReader xml(&file);
  std::map<std::string, std::string> text;  // element name: its text, the first of each
  std::string launchable;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    const std::string name = xml.name().toString().toStdString();
    // The attribute must be read before readElementText() below, which moves the reader on to the
    // element's end tag.
    if (name == "launchable") launchable = xml.attributes().value("type").toString().toStdString();
    // For these elements only their presence matters, so an empty text is stored and the loop goes
    // on into their children.
    if (name == "content_rating" || name == "release" || name == "screenshot") text.emplace(name, "");
    // emplace() leaves an existing entry alone, so a later "name" inside another element cannot
    // replace the first one, which is expected to be the program's.
    if (name == "id" || name == "name" || name == "summary" || name == "category" || name == "launchable")
      text.emplace(name, xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed().toStdString());
  }
  ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  // operator[] adds an empty text for a missing element, which then fails the comparison without
  // throwing.
  EXPECT_EQ(text["id"], "org.kelvorama.kvpro");
  EXPECT_EQ(text["name"], "Kelvorama Professional");
  EXPECT_FALSE(text["summary"].empty());
  EXPECT_EQ(text["category"], "AudioVideo");
  EXPECT_EQ(launchable, "desktop-id");
  EXPECT_EQ(text["launchable"], "kvpro.desktop");
  EXPECT_TRUE(fs::is_regular_file(At("share/applications/" + text["launchable"])));
  // count() is needed here because the stored text is empty even when the element was found.
  for (const char* element : {"content_rating", "release", "screenshot"}) EXPECT_TRUE(text.count(element)) << element;
}

TEST_F(InstalledTree, TheMimeDatabaseOfThePrefixKnowsAProjectByContentAndByName) {
  // Rebuilds the database here, so that this test does not depend on the install step having done
  // it.
  const ProcessRun rebuilt = Start("update-mime-database", {QString::fromStdString(At("share/mime"))});
  ASSERT_EQ(rebuilt.exitCode, 0) << rebuilt.err.toStdString();
  // A project without its extension, and a file with the extension but no project bytes.
  std::vector<std::uint8_t> project(636, 0);
  // Only the two leading letters are set and the other 634 bytes stay zero, so recognition by
  // content has to rest on them and on the zeros.
  project[0] = 'K';
  project[1] = 'V';
  const std::string unnamed = root_->File("saved-without-extension");
  const std::string named = root_->File("named.kvp");
  ASSERT_TRUE(kv::WriteFileAtomically(unnamed, project));
  // Ten letters "x" are no project, so this file can be recognised by its name alone.
  ASSERT_TRUE(kv::WriteFileAtomically(named, std::vector<std::uint8_t>(10, 'x')));
  // A fresh process, so that its MIME database is the prefix's and the system's, read once.
  QProcessEnvironment env = CleanEnvironment();
  env.insert("XDG_DATA_DIRS", QString::fromStdString(At("share")) + ":/usr/share");
  // Points the user's data folder at a path that this test does not create, so that MIME types
  // installed for the user running the tests cannot change the answer.
  env.insert("XDG_DATA_HOME", QString::fromStdString(root_->File("no-home-data")));
  const ProcessRun probe = Start(
      KV_MIME_PROBE, {QString::fromStdString("content:" + unnamed), QString::fromStdString("name:" + named)}, env);
  ASSERT_EQ(probe.exitCode, 0) << probe.err.toStdString();
  // One line per argument, in the order given: the path, the way it was matched and the type. Both
  // ways must lead to the project type.
  EXPECT_EQ(probe.out.toStdString(),
            unnamed + "\tcontent\tapplication/x-kvpro-project\n" + named + "\tname\tapplication/x-kvpro-project\n");
}

TEST_F(InstalledTree, InstalledKvtoolLoadsItsEngineCommandsFromThePrefix) {
  const ProcessRun run = Start(QString::fromStdString(At("bin/kvtool")), {"devices"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  // Only the first line is compared, so whatever devices the machine lists after it do not matter.
  EXPECT_TRUE(run.out.startsWith("out\tBuilt-in Synthesizer\n")) << run.out.toStdString();
}

TEST_F(InstalledTree, ManualPagesCarryTheVersionAndTheCompletionKnowsTheCommands) {
  for (const char* page : {"share/man/man1/kvpro.1", "share/man/man1/kvtool.1"}) {
    SCOPED_TRACE(page);
    QFile file(QString::fromStdString(At(page)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_FALSE(text.contains('@')) << "a placeholder left unfilled";
    EXPECT_TRUE(text.startsWith(".TH ")) << "no title line";
  }
  // Imitates pressing Tab after "kvtool d". COMP_WORDS holds the typed words and COMP_CWORD=1
  // selects "d". The function _kvtool leaves its proposals in COMPREPLY, and echo joins them with
  // spaces. With bash -c, the argument after the script becomes $0, so the completion file arrives
  // as $1.
  const QString script = "source \"$1\"; COMP_WORDS=(kvtool d); COMP_CWORD=1; _kvtool; echo \"${COMPREPLY[*]}\"";
  const ProcessRun run =
      Start("bash", {"-c", script, "bash", QString::fromStdString(At("share/bash-completion/completions/kvtool"))});
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  // An exact match: both commands beginning with "d" are proposed, in this order, and no others.
  EXPECT_EQ(run.out.toStdString(), "devices dump\n");
}

TEST_F(InstalledTree, InstalledKvtoolFindsTheStandardKit) {
  const std::string project = root_->File("empty.kvp");
  // "new" refuses to write a project when the data folder's kit cannot be read.
  const ProcessRun made = Start(QString::fromStdString(At("bin/kvtool")), {"new", QString::fromStdString(project)});
  ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
  const ProcessRun info = Start(QString::fromStdString(At("bin/kvtool")), {"info", QString::fromStdString(project)});
  ASSERT_EQ(info.exitCode, 0) << info.err.toStdString();
  const QJsonObject json = QJsonDocument::fromJson(info.out.toUtf8()).object();
  kv::DrumKit standard;
  // The reference is read from the source folder, not from the prefix, so a wrong kit in the
  // installed data folder shows up as a difference.
  ASSERT_TRUE(kv::ReadKitFile(kvtest::SourceDir() + "/resources/kv.std", standard));
  const QJsonArray kit = json.value("kit").toArray();
  // Ensures that indexes up to 24 exist before the loop uses them.
  ASSERT_GE(kit.size(), 25);
  // The first, the middle and the last of the 25 lines are enough to notice a shifted or truncated
  // table.
  for (int line : {0, 12, 24}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(kit[line].toObject().value("name").toString().toStdString(), standard.Name(line));
    EXPECT_EQ(kit[line].toObject().value("key").toInt(), standard.Key(line));
  }
}

TEST_F(InstalledTree, InstalledEditorFindsItsDataAndLibrariesInThePrefix) {
  QProcessEnvironment env = CleanEnvironment();
  // Requests the start-up report on standard output, which ReportLines() turns into a map.
  env.insert("KVPRO_STARTUP_CHECK", "1");
  const ProcessRun run = Start(QString::fromStdString(At("bin/kvpro")), {}, env);
  EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
  const auto report = ReportLines(run.out);
  // A field absent from the report reads as "(none)", so the failure message shows that it was not
  // reported at all.
  auto field = [&](const char* name) { return report.count(name) ? report.at(name) : std::string("(none)"); };
  EXPECT_EQ(Canonical(field("data folder")), Canonical(At("share/kvpro")));
  for (const char* library : {"libkvplatform.so", "libkvlib2.so", "libzkctrl.so"}) {
    SCOPED_TRACE(library);
    // The path of each loaded library must lie in the prefix; a copy picked up from the build tree
    // or the system would load just as well but fail here.
    EXPECT_EQ(Canonical(field(library)), Canonical(At(std::string("lib/") + library)));
  }
  EXPECT_EQ(field("button library"), "loaded");
  EXPECT_EQ(field("ZkCtrl class"), "registered");
}

TEST(StagedInstall, DestDirPutsTheTreeBelowTheStagingFolder) {
  // Uses a folder of its own, because the tree shared by InstalledTree was installed without
  // DESTDIR.
  kvtest::TempDir stage;
  const ProcessRun run = Install("/usr/local", stage.path());
  ASSERT_EQ(run.exitCode, 0) << (run.out + run.err).toStdString();
  for (const char* path : {"bin/kvpro", "lib/libzkctrl.so", "share/kvpro/kv.std", "share/applications/kvpro.desktop",
                           "share/mime/packages/kvpro.xml", "share/man/man1/kvtool.1"}) {
    SCOPED_TRACE(path);
    // The final path is the staging folder followed by the full prefix, so "/usr/local" appears
    // below the stage and not on the real system.
    EXPECT_TRUE(fs::is_regular_file(stage.path() + "/usr/local/" + path));
  }
  // The desktop caches belong to the package manager then, not to the staging folder.
  EXPECT_FALSE(fs::exists(stage.path() + "/usr/local/share/mime/globs2"));
}

}  // namespace
