/*
 * Checks the store of the player's settings: typed values read with defaults, saves that replace
 * the file as a whole, and what becomes of files that are damaged, foreign, unreadable or in use
 * by another store. Each test opens a store on a folder of its own, changes keys, saves by save,
 * flush or tick, then opens the file again or reads it directly. Failures are made real, with
 * permissions, file size limits, killed processes and a file where the folder should be. Error
 * lines are captured and counted, since the player's log must not fill up with repeats.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/settings/Settings.h"
#include "support/CaseNames.h"

namespace {

namespace fs = std::filesystem;
using engine::Settings;

// Gives each test an empty folder and a store that is not open yet, so that a test can prepare the
// file first and then call open.
class SettingsTest : public ::testing::Test {
protected:
    SettingsTest() {
        // A parametrised test's name holds a '/', which would leave a folder above this one behind.
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(test.begin(), test.end(), '/', '_');
        // The process id and the test's name keep tests running at the same time apart; what an
        // earlier process of the same id left behind is removed next.
        dir = fs::temp_directory_path() / ("bumper-settings-" + std::to_string(::getpid()) + "-" + test);
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / Settings::kFileName;
    }
    ~SettingsTest() override {
        std::error_code ec;
        // Some tests take away the right to write in the folder, without which its files could not
        // be removed. The calls take an error code because an exception must not leave a
        // destructor.
        fs::permissions(dir, fs::perms::owner_all, ec);
        fs::remove_all(dir, ec);
        // The tests that kill savers may work in a folder of the same name here, which would stay
        // behind when they stop early.
        fs::remove_all(fs::path("/dev/shm") / dir.filename(), ec);
    }
    // A file that is missing or cannot be opened reads as an empty string.
    static std::string read(const fs::path& p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The stream is a temporary, so the file is closed and complete when the statement ends.
    void write(const std::string& text) { std::ofstream(file) << text; }
    // A save as a full disk makes it: no write reaches beyond a few bytes.
    bool saveOnAFullDisk() {
        rlimit before{};
        ::getrlimit(RLIMIT_FSIZE, &before);
        rlimit tiny = before;
        // Only the soft limit is lowered, so that an ordinary process may raise it again
        // afterwards.
        tiny.rlim_cur = 4;
        // Writing beyond the limit sends SIGXFSZ, which would end the process by default. Ignored,
        // it leaves the write to fail with an error the store can handle. Both limit and handler
        // hold for the whole process, so they are put back right after the save.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::setrlimit(RLIMIT_FSIZE, &tiny);
        const bool saved = settings.save();
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldHandler);
        return saved;
    }
    static std::string dataFile(const std::string& name) {
        return read(fs::path(BUMPER_TEST_DATA_DIR) / "settings" / name);
    }
    // Runs a check as a user whom permissions stop (root they do not); whether it held.
    static bool asOrdinaryUser(const std::function<bool()>& check) {
        // Root is let through by file permissions, so as root the check runs in a forked child
        // that gives up its rights. What the child changes in memory, the store included, is lost
        // to the test, and so are failures of expectations inside it; only the returned bool comes
        // back. Changes on disk stay.
        if (::geteuid() != 0) return check();
        const pid_t child = ::fork();
        if (child < 0) return false;
        // The group goes first, since after setuid the process may no longer change it. _exit
        // leaves without running the exit handlers and flushing the buffers copied from the
        // parent.
        if (child == 0) ::_exit(::setgid(65534) == 0 && ::setuid(65534) == 0 && check() ? 0 : 1);
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child ended by a signal counts as a failed check.
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    fs::path dir;
    fs::path file;
    Settings settings;
};

TEST_F(SettingsTest, AbsentKeysReadAsTheirDefaults) {
    settings.open(file);
    EXPECT_EQ(settings.getInt("PLAYER_LEVEL", 1), 1);
    EXPECT_EQ(settings.getString("PlayerName"), "");
    settings.setString("PlayerName", "x");
    EXPECT_EQ(settings.getInt("PlayerName", 7), 7) << "a key of the other type reads as the default";
}

TEST_F(SettingsTest, ValuesRoundTripThroughTheFile) {
    // Characters of several bytes, characters JSON has to escape, and a name of no characters at
    // all.
    const std::string names[] = {"粉色味蕾的悲伤", "emoji 🚗💨", "quote \" back\\slash", "new\nline", ""};
    settings.open(file);
    settings.setInt("PLAYER_LEVEL", 35);
    settings.setInt("negative", -4);
    for (std::size_t i = 0; i < std::size(names); ++i) settings.setString("name" + std::to_string(i), names[i]);
    ASSERT_TRUE(settings.save());

    settings.open(file);
    EXPECT_EQ(settings.getInt("PLAYER_LEVEL"), 35);
    EXPECT_EQ(settings.getInt("negative"), -4);
    for (std::size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(settings.getString("name" + std::to_string(i)), names[i]);
}

TEST_F(SettingsTest, CorruptFileIsKeptAsideWithOneErrorAndDefaultsAreUsed) {
    // Cut off after a comma, as a file written only in part would be.
    write("{ \"PLAYER_LEVEL\": 12, ");
    engine::LogCapture log;
    settings.open(file);
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_NE(log.errors()[0].find(file.string()), std::string::npos) << "the line names the file";
    EXPECT_EQ(settings.getInt("PLAYER_LEVEL", 1), 1);
    EXPECT_FALSE(fs::exists(file));
    // The file is moved with its text unchanged, so nothing the player had is lost.
    EXPECT_EQ(read(file.string() + ".corrupt"), "{ \"PLAYER_LEVEL\": 12, ");

    settings.setInt("PLAYER_LEVEL", 2);
    ASSERT_TRUE(settings.save());
    settings.open(file);
    EXPECT_EQ(settings.getInt("PLAYER_LEVEL"), 2) << "the store works again after a corrupt file";
}

TEST_F(SettingsTest, AFailedSaveLeavesTheOldFileWhole) {
    settings.open(file);
    settings.setInt("PLAYER_LEVEL", 3);
    ASSERT_TRUE(settings.save());
    const std::string before = read(file);

    settings.setInt("PLAYER_LEVEL", 4);
    engine::LogCapture log;
    // The old file can stay whole only because the new text is first written to another file,
    // which this limit stops after 4 bytes.
    EXPECT_FALSE(saveOnAFullDisk());
    EXPECT_EQ(log.errors().size(), 1u);
    EXPECT_EQ(read(file), before);
    EXPECT_TRUE(settings.hasUnsavedChanges()) << "the change is kept for the next attempt";
}

TEST_F(SettingsTest, UnsavedWritesReachTheDiskByThemselves) {
    settings.open(file);
    // With no delay a change is due at the next tick, but setInt itself still must not write.
    settings.setAutosaveDelay(std::chrono::milliseconds(0));
    settings.setInt("PlayerSkin", 5);
    EXPECT_FALSE(fs::exists(file)) << "not written before the store's own tick";
    settings.tick();
    EXPECT_FALSE(settings.hasUnsavedChanges());
    settings.reset();
    settings.open(file);
    EXPECT_EQ(settings.getInt("PlayerSkin"), 5);
}

TEST_F(SettingsTest, RecentWritesWaitForTheDelayButFlushWritesThemAtOnce) {
    settings.open(file);
    // An hour is far longer than the test runs, so the tick has to leave the change alone and only
    // flush can have written it.
    settings.setAutosaveDelay(std::chrono::hours(1));
    settings.setInt("music", 1);
    settings.tick();
    EXPECT_TRUE(settings.hasUnsavedChanges());
    settings.flush();
    EXPECT_FALSE(settings.hasUnsavedChanges());
    settings.open(file);
    EXPECT_EQ(settings.getInt("music"), 1);
}

// A folder named for the settings must be one the game can write in; a missing one is made.
TEST_F(SettingsTest, ADataFolderMustBeAFolderTheGameCanWriteIn) {
    std::ofstream(dir / "a-file") << "x";
    fs::create_directories(dir / "read-only");
    fs::permissions(dir / "read-only", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(Settings::unusableDataDir(""), "no folder named");
    EXPECT_EQ(Settings::unusableDataDir(dir / "a-file"), "not a folder");
    // The part in brackets is the system's own error text: a folder cannot be made below a file.
    EXPECT_EQ(Settings::unusableDataDir(dir / "a-file" / "below"), "cannot be made (Not a directory)");
    EXPECT_EQ(Settings::unusableDataDir(dir), std::nullopt);
    EXPECT_EQ(Settings::unusableDataDir(dir / "new" / "folder"), std::nullopt);
    EXPECT_TRUE(fs::is_directory(dir / "new" / "folder"));
    EXPECT_TRUE(fs::is_empty(dir / "new" / "folder")) << "the check leaves nothing behind";
    EXPECT_TRUE(asOrdinaryUser([&] {
        return Settings::unusableDataDir(dir / "read-only") == "cannot be written in (Permission denied)";
    })) << "a folder that cannot be written is refused";
    // The fixture gives back the rights of the outer folder only.
    fs::permissions(dir / "read-only", fs::perms::owner_all);
}

// What the store cannot mean reads as the default, is told in one line, and goes back to the file
// exactly as it was when other keys are saved.
struct ForeignCase {
    // Becomes part of the test's name, which may hold only letters, digits and underscores.
    const char* name;
    // The value as JSON text, put into the file as it stands.
    const char* text;
};

class ForeignValueTest : public SettingsTest, public ::testing::WithParamInterface<ForeignCase> {};

TEST_P(ForeignValueTest, ReadsAsTheDefaultAndIsKeptAsItWas) {
    const std::string text = GetParam().text;
    write("{\"PLAYER_LEVEL\": " + text + ", \"PlayerName\": \"x\"}");
    engine::LogCapture log;
    settings.open(file);
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_NE(log.errors()[0].find(file.string()), std::string::npos);
    // At most the first 40 characters are looked for; the longest text here is shorter, so each is
    // compared whole.
    EXPECT_NE(log.errors()[0].find("'PLAYER_LEVEL' holds " + text.substr(0, 40)), std::string::npos) << log.errors()[0];
    EXPECT_EQ(settings.getInt("PLAYER_LEVEL", 1), 1);
    EXPECT_EQ(settings.getString("PLAYER_LEVEL", "d"), "d");
    EXPECT_EQ(settings.getString("PlayerName"), "x");

    settings.setString("PlayerName", "y");
    ASSERT_TRUE(settings.save());
    // Compared as text and not as a value: 1.50 must not come back as 1.5, nor may the number of
    // 30 digits be rounded.
    EXPECT_NE(read(file).find("\"PLAYER_LEVEL\": " + text), std::string::npos) << read(file);
    settings.open(file);
    EXPECT_EQ(settings.getString("PlayerName"), "y");

    settings.setInt("PLAYER_LEVEL", 7);
    ASSERT_TRUE(settings.save());
    settings.open(file);
    EXPECT_EQ(settings.getInt("PLAYER_LEVEL"), 7) << "setting the key replaces what it held";
}

// The two 32-bit cases need a range check before the value is narrowed: -2147483649 is one below
// the smallest int, and cut to 32 bits it would turn into 2147483647.
INSTANTIATE_TEST_SUITE_P(
    Values, ForeignValueTest,
    ::testing::Values(ForeignCase{"OneAbove32Bits", "4294967297"}, ForeignCase{"BelowTheSmallestInt", "-2147483649"},
                      ForeignCase{"Beyond64Bits", "123456789012345678901234567890"}, ForeignCase{"AFraction", "1.50"},
                      ForeignCase{"AFlag", "true"}, ForeignCase{"Nothing", "null"},
                      ForeignCase{"AList", "[1, [2, \"three\"], {\"four\": 4.0}]"},
                      ForeignCase{"AnObject", "{\"level\": 3}"}),
    [](const ::testing::TestParamInfo<ForeignCase>& param) { return std::string(param.param.name); });

// The last values on each side that are still good, so they are read without any line in the log,
// not even one below an error.
TEST_F(SettingsTest, TheEndsOfThe32BitRangeAreIntegers) {
    write(R"({"low": -2147483648, "high": 2147483647})");
    engine::LogCapture log;
    settings.open(file);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(settings.getInt("low"), INT_MIN);
    EXPECT_EQ(settings.getInt("high"), INT_MAX);
}

TEST_F(SettingsTest, AFileTooDeepOrTooLargeIsCorrupt) {
    // Lists 100000 deep could exhaust the stack of a parser that calls itself for each level; 200
    // deep below a key is refused too; the last text has 2 << 20 = 2097152 characters in one
    // value. From the second round on a ".corrupt" file is already there, and the new one still
    // has to be moved out of the way.
    for (const std::string& text : {std::string(100000, '[') + std::string(100000, ']'),
                                    "{\"a\": " + std::string(200, '[') + std::string(200, ']') + "}",
                                    "{\"a\": \"" + std::string(2 << 20, 'x') + "\"}"}) {
        write(text);
        engine::LogCapture log;
        settings.open(file);
        EXPECT_EQ(log.errors().size(), 1u);
        EXPECT_FALSE(settings.hasKey("a"));
        EXPECT_TRUE(fs::exists(file.string() + ".corrupt"));
        EXPECT_FALSE(fs::exists(file));
    }
}

TEST_F(SettingsTest, ACorruptFileThatCannotBeKeptAsideIsNotSavedOver) {
    write("{ \"PLAYER_LEVEL\": 12, ");
    // Renaming a file needs the right to write in its folder, so this stops the move aside. Others
    // may still enter and read, because the check can run as another user.
    fs::permissions(dir,
                    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::replace);
    EXPECT_TRUE(asOrdinaryUser([&] {
        engine::LogCapture log;
        settings.open(file);
        settings.setInt("PLAYER_LEVEL", 2);
        const bool told = log.errors().size() == 1 && log.errors()[0].find("cannot be kept aside") != std::string::npos;
        // Having failed to rescue the old file, the store must refuse to save, since a save would
        // destroy the only copy.
        return told && !settings.save() && settings.cannotSave();
    }));
    fs::permissions(dir, fs::perms::owner_all);
    EXPECT_EQ(read(file), "{ \"PLAYER_LEVEL\": 12, ") << "what may still be the player's is where it was";
}

// A file that is there but cannot be read holds the player's choices all the same: it stays where
// it is and nothing is saved over it.
class UnreadableFileTest : public SettingsTest, public ::testing::WithParamInterface<const char*> {
protected:
    // Makes the settings file unreadable in one way; false when this machine cannot.
    bool makeUnreadable(std::string_view how) {
        // A folder cannot be read as a file. Opening a pipe plainly for reading waits until
        // someone writes to it, so a store that did so would hang here instead of reporting an
        // error.
        if (how == "folder") return fs::create_directory(file);
        if (how == "pipe") return ::mkfifo(file.c_str(), 0644) == 0;
        write(R"({"PLAYER_LEVEL": 12})");
        fs::permissions(file, fs::perms::none);
        return true;
    }
    // Anything but a regular file gets a fixed text, as reading the pipe would wait without end.
    static std::string contentOf(const fs::path& p) { return fs::is_regular_file(p) ? read(p) : "<not a file>"; }
};

TEST_P(UnreadableFileTest, IsLeftInPlaceAndNotSavedOver) {
    ASSERT_TRUE(makeUnreadable(GetParam()));
    const std::string before = contentOf(file);
    // Gathers its findings in bools instead of expectations, because it may run in a forked child
    // whose failures the test would not see.
    auto check = [&] {
        int told = 0;
        settings.saveFailed.connect([&] { ++told; });
        engine::LogCapture log;
        settings.open(file);
        settings.setAutosaveDelay(std::chrono::milliseconds(0));
        const bool oneLine = log.errors().size() == 1 && log.errors()[0].find(file.string()) != std::string::npos &&
                             log.errors()[0].find("cannot be read") != std::string::npos;
        const bool defaults = settings.getInt("PLAYER_LEVEL", 1) == 1;
        settings.setInt("PLAYER_LEVEL", 13);
        settings.tick();
        const bool notSaved = !settings.save() && settings.cannotSave();
        settings.flush();
        // The tick, the save and the flush each had a chance to write, yet the listener was called
        // once and the only error line is the one from open.
        return oneLine && defaults && notSaved && told == 1 && log.errors().size() == 1 && fs::exists(file) &&
               !fs::exists(file.string() + ".corrupt");
    };
    if (std::string_view(GetParam()) == "permissions") {
        // The other user may write in the folder and could replace the file there, so if the file
        // survives, it is the store that held back and not the system.
        fs::permissions(dir, fs::perms::all);
        EXPECT_TRUE(asOrdinaryUser(check));
    } else {
        EXPECT_TRUE(check());
    }
    fs::permissions(file, fs::perms::owner_all, fs::perm_options::replace);
    EXPECT_EQ(contentOf(file), before) << "the file is untouched";
}

INSTANTIATE_TEST_SUITE_P(Ways, UnreadableFileTest, ::testing::Values("permissions", "folder", "pipe"), NameOfCase());

// A save that cannot reach the disk is tried again less and less often, told once per kind of
// failure, and shown to the player once.
class FailingSaveTest : public SettingsTest {
protected:
    FailingSaveTest() {
        // The store reads its time from this fixture, so minutes of waiting pass in an instant and
        // the attempts fall at the same moments in every run.
        settings.setClock([this] { return now; });
        settings.setAutosaveDelay(std::chrono::milliseconds(1000));
        settings.saveFailed.connect([this] { ++told; });
    }
    // Frames of 1/60 s for this long, counting the save attempts.
    int runFor(std::chrono::seconds span) {
        // An attempt is seen by the count of failed saves going up during a tick, so a save that
        // succeeds is not counted.
        int attempts = 0;
        for (auto end = now + span; now < end; now += std::chrono::microseconds(16667)) {
            const int before = settings.failedSaves();
            settings.tick();
            if (settings.failedSaves() != before) ++attempts;
        }
        return attempts;
    }

    Settings::Clock::time_point now = Settings::Clock::now();
    int told = 0;
};

TEST_F(FailingSaveTest, BacksOffToOnceAMinuteWithOneLineAndOneNotice) {
    // The data folder is a file.
    const fs::path notAFolder = dir / "data";
    std::ofstream(notAFolder) << "x";
    settings.open(notAFolder / Settings::kFileName);
    settings.setInt("PlayerSkin", 2);
    engine::LogCapture log;
    // Tries fall at about 1, 2, 4 and 8 seconds; the next one is not due within these ten.
    EXPECT_EQ(runFor(std::chrono::seconds(10)), 4) << "after a second, then 1, 2 and 4 seconds later";
    // From the try at 8 seconds on the wait is a minute: 68, 128 and so on to 608 makes ten tries
    // before this span ends at 610 seconds.
    EXPECT_EQ(runFor(std::chrono::minutes(10)), 10) << "then once a minute";
    EXPECT_EQ(log.errors().size(), 1u);
    EXPECT_NE(log.errors()[0].find(notAFolder.string()), std::string::npos) << log.errors()[0];
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(settings.cannotSave());

    settings.setInt("PlayerSkin", 3);
    // In the old rhythm the next try would come at about 668 seconds, so one within two seconds
    // shows that a change shortens the wait again.
    EXPECT_EQ(runFor(std::chrono::seconds(2)), 1) << "a new choice is tried soon";

    // With the file out of the way the store has to make the folder itself before it can save.
    fs::remove(notAFolder);
    settings.setInt("PlayerSkin", 4);
    runFor(std::chrono::seconds(2));
    EXPECT_FALSE(settings.hasUnsavedChanges());
    EXPECT_FALSE(settings.cannotSave());
    EXPECT_EQ(log.errors().size(), 1u);
    settings.open(notAFolder / Settings::kFileName);
    EXPECT_EQ(settings.getInt("PlayerSkin"), 4);
}

// The error line is held back per kind of failure, while the player's notice is held back for all
// kinds together: two kinds give two lines but one notice.
TEST_F(FailingSaveTest, EachKindOfFailureIsToldOnce) {
    settings.open(file);
    settings.setInt("music", 1);
    engine::LogCapture log;
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(saveOnAFullDisk());  // the temporary file cannot be written
    // No save has succeeded so far, so the path is free. A folder there, with something in it,
    // cannot be replaced by renaming a file over it.
    fs::create_directories(file / "inside");                      // the file cannot be replaced
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(settings.save());
    EXPECT_EQ(log.errors().size(), 2u);
    EXPECT_EQ(told, 1);
    // Every failure counts, also those not told: 3 + 3.
    EXPECT_EQ(settings.failedSaves(), 6);
}

// A process killed at any moment of a save leaves the file whole, holding the old choice or the
// new one.
TEST_F(SettingsTest, AKillDuringASaveLeavesTheOldOrTheNewFileWhole) {
    // In memory when the machine has it, so that saves come fast and kills land in all their
    // steps; a kill is no power loss, so the syncs do not matter here.
    const fs::path folder = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") / dir.filename() : dir;
    fs::create_directories(folder);
    const fs::path stored = folder / Settings::kFileName;
    // A few pages, so that a save takes more than one write.
    auto nameFor = [](int counter) { return std::to_string(counter) + std::string(9000, 'n'); };
    settings.open(stored);
    settings.setInt("counter", 0);
    settings.setString("name", nameFor(0));
    ASSERT_TRUE(settings.save());
    // A store holds its folder against others, so without this the savers below could not save.
    settings.reset();

    // The fixed seed gives the same row of delays in each run, though where in a save a kill lands
    // still depends on the machine.
    std::mt19937 random(7);
    int last = 0;
    for (int kill = 0; kill < 100; ++kill) {
        // Carries one byte from the saver once its first save is over, so that the kill cannot
        // come before it.
        int started[2];
        ASSERT_EQ(::pipe(started), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::alarm(30);  // never outlives a test that went away
            Settings s;
            s.open(stored);
            // Goes on from the number on disk and has no end of its own, so the child cannot run
            // on into the rest of the test; the kill stops it.
            for (int counter = s.getInt("counter") + 1;; ++counter) {
                s.setInt("counter", counter);
                s.setString("name", nameFor(counter));
                s.save();
                if (started[1] >= 0) {
                    // Saving now goes on: the kill comes at some moment of the saves after this one.
                    [[maybe_unused]] const ssize_t n = ::write(started[1], "s", 1);
                    ::close(started[1]);
                    started[1] = -1;
                }
            }
        }
        ::close(started[1]);
        char byte = 0;
        // The parent's copy of the writing end is closed above, so if the saver dies early this
        // reads 0 bytes instead of waiting for ever.
        ASSERT_EQ(::read(started[0], &byte, 1), 1) << "the saver saved once";
        ::close(started[0]);
        ::usleep(static_cast<useconds_t>(std::uniform_int_distribution<int>(0, 3000)(random)));
        ::kill(child, SIGKILL);
        // Waiting for the end of the saver makes sure that nothing writes any more while the file
        // is checked, and that the next saver does not meet this one on the folder.
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saver was killed";

        // The last argument turns exceptions off: a broken file gives a value that is no object,
        // which the next line catches.
        const nlohmann::json onDisk = nlohmann::json::parse(read(stored), nullptr, false);
        ASSERT_TRUE(onDisk.is_object()) << "kill " << kill << ": the file is whole";
        ASSERT_TRUE(onDisk["counter"].is_number_integer());
        const int counter = onDisk["counter"].get<int>();
        // The name begins with the counter, so a file mixed from two saves would show as a
        // mismatch.
        ASSERT_EQ(onDisk["name"], nameFor(counter)) << "kill " << kill << ": both keys from one save";
        // With 5 on disk the saver first saves 6 and only then reports, so after the kill the file
        // holds 6 or more. Finding 5 again would mean that a finished save was lost.
        ASSERT_GT(counter, last) << "kill " << kill << ": not older than the save the saver reported";
        last = counter;
        // No saver may have taken the file its predecessor left for a damaged one.
        ASSERT_FALSE(fs::exists(stored.string() + ".corrupt"));
    }
}

}  // namespace

namespace {

// One value the parser refuses costs that key only: the file is kept aside once, as a corrupt one
// is, and the other keys are used and saved again.
struct UnreadableValueCase {
    const char* name;
    // Name of a file in the test data, kept there because its bytes are written to the settings
    // file unchanged.
    const char* file;
    // The one key whose value the parser refuses; the test expects the others to be read.
    const char* lostKey;
};

class UnreadableValueTest : public SettingsTest, public ::testing::WithParamInterface<UnreadableValueCase> {};

TEST_P(UnreadableValueTest, CostsThatKeyOnly) {
    const UnreadableValueCase& c = GetParam();
    const std::string text = dataFile(c.file);
    write(text);
    engine::LogCapture log;
    settings.open(file);
    EXPECT_EQ(log.errors(),
              std::vector<std::string>{file.string() + ": the value of '" + c.lostKey + "' cannot be read; kept as " +
                                       file.string() + ".corrupt, using the other keys"});
    EXPECT_FALSE(settings.hasKey(c.lostKey));
    // The defaults asked for differ from the values 12 and 0 in the file, so a lost key could not
    // pass for one that was read.
    EXPECT_EQ(settings.getInt("PLAYER_LEVEL", 1), 12);
    EXPECT_EQ(settings.getInt("IsShake", 1), 0);
    EXPECT_EQ(settings.hasKey("PlayerName"), std::string_view(c.lostKey) != "PlayerName");
    // The copy holds the whole file, the refused value too, since the next save writes only the
    // keys that could be read.
    EXPECT_EQ(read(file.string() + ".corrupt"), text);

    settings.setInt("music", 1);
    ASSERT_TRUE(settings.save());
    settings.open(file);
    EXPECT_EQ(settings.getInt("PLAYER_LEVEL", 1), 12) << "the next save keeps the other keys";
    EXPECT_EQ(settings.getInt("music"), 1);
}

INSTANTIATE_TEST_SUITE_P(Files, UnreadableValueTest,
                         ::testing::Values(UnreadableValueCase{"a number beyond a double", "number-beyond-double.json",
                                                               "PlayerSkin"},
                                           UnreadableValueCase{"text not utf8", "text-not-utf8.json", "PlayerName"},
                                           UnreadableValueCase{"a nul in a text", "nul-in-text.json", "PlayerName"}),
                         NameOfCase());

TEST_F(SettingsTest, ASecondStoreOnTheFolderReadsItButSavesNothing) {
    write(R"({"PLAYER_LEVEL": 12})");
    settings.open(file);
    {
        // Both stores live in one process, so the hold on the folder has to belong to the store
        // and not to the process.
        Settings second;
        engine::LogCapture log;
        second.open(file);
        EXPECT_EQ(log.errors(),
                  std::vector<std::string>{dir.string() + ": another game is using this folder; this one keeps its "
                                                          "settings in memory"});
        EXPECT_EQ(second.getInt("PLAYER_LEVEL"), 12) << "it plays with the player's choices";
        second.setInt("PLAYER_LEVEL", 13);
        EXPECT_FALSE(second.save());
        // Writing at once is no way round the refusal either.
        second.flush();
        EXPECT_TRUE(second.cannotSave());
    }
    EXPECT_EQ(read(file), R"({"PLAYER_LEVEL": 12})") << "the second saved nothing";
    settings.setInt("PlayerSkin", 2);
    EXPECT_TRUE(settings.save()) << "the first saves as before";

    // The hold ends with reset, not only with the store's destruction: the first store still
    // exists while the next one saves.
    settings.reset();
    Settings next;
    next.open(file);
    next.setInt("PLAYER_LEVEL", 14);
    EXPECT_TRUE(next.save()) << "the folder is free again once the first is done";
}

TEST_F(SettingsTest, TemporaryFilesOfSavesKilledHalfwayAreCleared) {
    // Leftovers are known by the settings file's full name followed by ".tmp", with or without an
    // ending. The notes file has a similar ending but another name, so it must stay.
    std::ofstream(file.string() + ".tmp-a1b2c3") << "{\"half";
    std::ofstream(file.string() + ".tmp") << "{";
    std::ofstream(dir / "notes.tmp-x") << "not ours";
    settings.open(file);
    settings.setInt("PlayerSkin", 2);
    ASSERT_TRUE(settings.save());
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    // The store is still open here, so this also shows that holding the folder puts no further
    // file into it.
    EXPECT_EQ(names, (std::set<std::string>{Settings::kFileName, "notes.tmp-x"}));
}

// Two games on one folder, saving as fast as they can and killed at random moments, while this
// process reads the file: every read finds it whole, and every save a game was told succeeded
// is there or overwritten by a later one.
TEST_F(SettingsTest, TwoGamesOnOneFolderKeepEveryAcknowledgedSave) {
    const fs::path folder = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") / dir.filename() : dir;
    fs::create_directories(folder);
    const fs::path stored = folder / Settings::kFileName;
    auto nameFor = [](int counter) { return std::to_string(counter) + std::string(9000, 'n'); };
    settings.open(stored);
    settings.setInt("counter", 0);
    settings.setString("name", nameFor(0));
    ASSERT_TRUE(settings.save());
    settings.reset();

    auto checkWhole = [&](int round) {
        const nlohmann::json onDisk = nlohmann::json::parse(read(stored), nullptr, false);
        // Returns -1 for a broken file, which is below any acknowledged counter, so the comparison
        // at the end of a round fails as well.
        if (!onDisk.is_object() || !onDisk["counter"].is_number_integer()) {
            ADD_FAILURE() << "round " << round << ": the file is not whole";
            return -1;
        }
        const int counter = onDisk["counter"].get<int>();
        EXPECT_EQ(onDisk["name"], nameFor(counter)) << "round " << round << ": both keys from one save";
        return counter;
    };

    std::mt19937 random(11);
    int acknowledged = 0;
    for (int round = 0; round < 40 && !HasFailure(); ++round) {
        struct Game {
            pid_t pid;
            // The reading end of the pipe on which this game reports the counter of each save that
            // succeeded.
            int acks;
        } games[2];
        for (Game& game : games) {
            int opened[2], acks[2];
            ASSERT_EQ(::pipe(opened), 0);
            ASSERT_EQ(::pipe(acks), 0);
            game.pid = ::fork();
            ASSERT_GE(game.pid, 0);
            if (game.pid == 0) {
                ::alarm(30);  // never outlives a test that went away
                Settings s;
                s.open(stored);
                [[maybe_unused]] ssize_t n = ::write(opened[1], "o", 1);
                for (int counter = s.getInt("counter") + 1;; ++counter) {
                    s.setInt("counter", counter);
                    s.setString("name", nameFor(counter));
                    // Reported only after save returned true. The kill may fall between the save
                    // and the report, so the file can be ahead of the reports but must not be
                    // behind them.
                    if (s.save()) n = ::write(acks[1], &counter, sizeof counter);
                }
            }
            ::close(opened[1]);
            ::close(acks[1]);
            char byte = 0;
            // The game writes this byte after open, so the second game starts only when the first
            // has opened its store on the folder.
            ASSERT_EQ(::read(opened[0], &byte, 1), 1) << "the game opened its store";
            ::close(opened[0]);
            game.acks = acks[0];
        }
        // The games are killed one after the other, so the second lives on for a while after the
        // first is gone, and the file is read all the while.
        for (Game& game : games) {
            const auto until = std::chrono::steady_clock::now() +
                               std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(random));
            while (std::chrono::steady_clock::now() < until) checkWhole(round);
            ::kill(game.pid, SIGKILL);
            int status = 0;
            ::waitpid(game.pid, &status, 0);
            // What a killed game wrote stays in the pipe. Both writing ends are closed by now, the
            // parent's above and the game's by its death, so the loop ends when the pipe is empty.
            for (int counter = 0; ::read(game.acks, &counter, sizeof counter) == sizeof counter;)
                acknowledged = std::max(acknowledged, counter);
            ::close(game.acks);
        }
        // If 41 was the last counter reported, the file may hold 41, or 42 when the kill came
        // before the report, but not 40.
        EXPECT_GE(checkWhole(round), acknowledged) << "round " << round << ": an acknowledged save was lost";
        EXPECT_FALSE(fs::exists(stored.string() + ".corrupt"));
    }
    // Without a single report the comparisons above would have proved nothing.
    EXPECT_GT(acknowledged, 0) << "the games saved";
    fs::remove_all(folder);
}

}  // namespace
