// The bitbase options through the real binary: the warning at start-up and
// after a failed reload, what a reload hands the library (seen through the
// recording stand-in, which prints its load arguments), and the ready folder
// that make builds.
#include "engine_process.h"
#include "temp_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Tests compare this with whole lines as sync() returns them, so an added prefix or trailing blank
// would fail.
const std::string warning = "EgbbProbe not Loaded!";
// Set during static initialisation, which works across source files because engine_egbb_dir() and
// engine_fake_egbb_dir() build their strings in local statics on first call. recording_dir uses
// fake_dir, so it must stay below it.
const std::string egbb_dir = engine_egbb_dir();
const std::string fake_dir = engine_fake_egbb_dir();
const std::string recording_dir = fake_dir + "recording/";

std::string set_path(const std::string& path) {
    return "setoption name Bitbases Path value " + path;
}

std::string set_cache(const std::string& megabytes) {
    return "setoption name Bitbases Cache Size value " + megabytes;
}

// With "./" and 16 * MB this gives "fake egbb load path=./ cache=16777216 options=1".
std::string recorded_load(const std::string& path, long cache_bytes) {
    return "fake egbb load path=" + path + " cache=" + std::to_string(cache_bytes) + " options=1";
}

// The largest use, 1024 * MB = 1073741824, still fits the 32-bit long of Windows.
constexpr long MB = 1 << 20;

// A copy of the engine in a folder of its own that also holds a library that
// does not load (it lacks probe_egbb_5men), there and in a subfolder
// "recording": a relative "Bitbases Path" must find neither. Windows' loader
// looks for a relative name in the program's folder first.
std::string engine_beside_a_library(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    // Leftovers of an aborted run must go first: copy_file fails when its target exists.
    fs::remove_all(folder);
    fs::create_directories(folder / "recording");
    fs::path binary = engine_binary();
    fs::copy_file(binary, folder / binary.filename());
    for (const fs::directory_entry& entry : fs::directory_iterator(fake_dir + "missing_probe")) {
        fs::copy_file(entry.path(), folder / entry.path().filename());
        fs::copy_file(entry.path(), folder / "recording" / entry.path().filename());
    }
    return (folder / binary.filename()).string();
}

} // namespace

TEST(BitbaseProtocol, StartupWithoutTheLibraryWarnsAfterTheBannerAndPlaysOn) {
    engine_process engine;
    std::vector<std::string> lines = engine.sync();
    // ASSERT, not EXPECT: with fewer lines the test must stop before it reads lines[3].
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3], warning);
    engine.send("uci");
    EXPECT_FALSE(engine.read_until("uciok", 10000).empty());
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(10000), 0);
    EXPECT_EQ(engine.error_text(), "");
}

TEST(BitbaseProtocol, SetoptionOfEitherOptionReloadsTheLibrary) {
    // The defaults of folder and binary let a row leave them out; it then runs the engine under
    // test in the test's own folder.
    struct row {
        const char* what;
        std::vector<std::string> commands;
        std::vector<std::string> output; // before the next "readyok"
        std::string folder = "";         // the engine's working folder, if not the test's
        std::string binary = engine_binary();
    };
    const std::string copies = temp_path("egbb-program");
    const std::string moved = engine_beside_a_library(copies);
    // 302 characters with both slashes.
    const std::string long_path = "/" + std::string(300, 'x') + "/";
    const std::string unslashed = egbb_dir.substr(0, egbb_dir.size() - 1);
    // An empty output list means that the commands printed nothing, neither a warning nor a load
    // line. Otherwise the lines are listed in command order: the clamping row expects four loads,
    // 16 MB for the path, then 5 raised to 16, 4096 cut to 1024 and "abc" taken as 16.
    const row rows[] = {
        {"the ready folder", {set_path(egbb_dir)}, {}},
        {"the ready folder, then the cache", {set_path(egbb_dir), set_cache("64")}, {}},
        {"no trailing slash: one is added", {set_path(unslashed)}, {}},
        {"no trailing slash, the folder handed over with it",
         {set_path(recording_dir.substr(0, recording_dir.size() - 1))},
         {recorded_load(recording_dir, 16 * MB)}},
        {"empty: the working folder",
         {set_path("")},
         {recorded_load("./", 16 * MB)},
         recording_dir},
        {"relative: from the working folder",
         {set_path("recording")},
         {recorded_load("recording/", 16 * MB)},
         fake_dir},
        {"relative, but not there", {set_path("recording")}, {warning}, egbb_dir},
        {"empty, with another library beside the program",
         {set_path("")},
         {recorded_load("./", 16 * MB)},
         recording_dir,
         moved},
        {"relative, with another library beside the program",
         {set_path("recording")},
         {recorded_load("recording/", 16 * MB)},
         fake_dir,
         moved},
        {"cache with the default folder", {set_cache("32")}, {warning}},
        {"library without load_egbb_5men", {set_path(fake_dir + "missing_load/")}, {warning}},
        {"library without probe_egbb_5men", {set_path(fake_dir + "missing_probe/")}, {warning}},
        {"path longer than the name buffer", {set_path(long_path)}, {warning}},
        {"no value: not a setoption", {"setoption name Bitbases Path"}, {}},
        {"folder text, cache in bytes, option 1",
         {set_path(recording_dir), set_cache("32")},
         {recorded_load(recording_dir, 16 * MB), recorded_load(recording_dir, 32 * MB)}},
        {"cache clamped to 16..1024 MB",
         {set_path(recording_dir), set_cache("5"), set_cache("4096"), set_cache("abc")},
         {recorded_load(recording_dir, 16 * MB), recorded_load(recording_dir, 16 * MB),
          recorded_load(recording_dir, 1024 * MB), recorded_load(recording_dir, 16 * MB)}},
        {"names in any case",
         {"setoption name BITBASES PATH value " + recording_dir,
          "setoption name bitbases cache size value 64"},
         {recorded_load(recording_dir, 16 * MB), recorded_load(recording_dir, 64 * MB)}},
        {"a failed reload after a good one",
         {set_path(recording_dir), set_path("/nonexistent/")},
         {recorded_load(recording_dir, 16 * MB), warning}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row gets a fresh engine, so no option set by one row reaches the next.
        engine_process engine(r.binary, {}, r.folder);
        // Without this the start-up warning would be counted as output of the row's commands.
        engine.sync(); // start-up lines
        for (const std::string& command : r.commands) engine.send(command);
        // sync() returns just what came before "readyok", so a missing, extra or reordered line
        // fails the row.
        EXPECT_EQ(engine.sync(), r.output);
        engine.send("quit");
        // Comes before error_text(), which is complete only once the engine has ended.
        EXPECT_EQ(engine.wait_exit(10000), 0);
        EXPECT_EQ(engine.error_text(), "");
    }
    // By now the loop has destroyed each engine; Windows would refuse to delete a program that is
    // still running.
    std::filesystem::remove_all(copies);
}
