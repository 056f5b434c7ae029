// The replay reader's promises, checked on hostile files: a file is refused with one line that
// names it, or read into a recording whose frames are in order and in range, whose sizes and
// fingers are ones the game can use; and what the recorder writes of that recording reads back
// the same, with nothing left out. Nothing crashes, hangs or takes memory beyond the file's size.
//
// An input is the file's text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include <unistd.h>

#include "engine/input/InputRecording.h"

namespace {

namespace fs = std::filesystem;
using engine::InputEvent;
using engine::Recording;

constexpr const char* kPath = "fuzz.jsonl";

[[noreturn]] void broken(const std::string& promise) {
    // stderr is closed while fuzzing (the reader's lines); the finding's reason goes to stdout.
    std::printf("broken promise: %s\n", promise.c_str());
    std::fflush(stdout);
    std::abort();
}

const fs::path& writtenFile() {
    // Never destroyed, so that the clean-up at exit still finds it.
    static const fs::path* file = [] {
        const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        auto* f = new fs::path(base / ("bumper-fuzz-replay-" + std::to_string(::getpid()) + ".jsonl"));
        std::atexit([] {
            std::error_code ec;
            fs::remove(*file, ec);
        });
        return f;
    }();
    return *file;
}

bool sizeInRange(glm::vec2 s) { return s.x >= 1.0f && s.y >= 1.0f && s.x <= 16384.0f && s.y <= 16384.0f; }

void checkRead(const Recording& r) {
    if (!sizeInRange(r.header.screenSize)) broken("the screen is a size the game can open");
    std::uint64_t last = 0;
    for (const InputEvent& e : r.events) {
        if (e.frame < last) broken("events come in the order of their frames");
        if (e.frame > engine::recordingFile::kMostFrames) broken("no event lies past a run's last frame");
        if (e.finger < 0) broken("a finger is 0 or more");
        if (e.kind == InputEvent::Kind::Screen && !sizeInRange(e.position)) broken("a screen event's size is usable");
        last = e.frame;
    }
    if (r.endFrame && (*r.endFrame < last || *r.endFrame > engine::recordingFile::kMostFrames))
        broken("the end lies after the last event and within a run");
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// What the recorder writes of a recording is that recording again.
void checkWrittenBack(const Recording& r) {
    std::string error;
    auto writer = engine::RecordingWriter::create(writtenFile().string(), r.header, error);
    if (!writer) broken("the recording can be written: " + error);
    for (const InputEvent& e : r.events) writer->write(e);
    if (r.endFrame) writer->finish(*r.endFrame);
    writer.reset();
    const std::string text = readAll(writtenFile());
    const std::optional<Recording> again = Recording::parse(text, kPath, error);
    if (!again) broken("what the recorder wrote reads back: " + error);
    if (!again->notes.empty()) broken("what the recorder wrote reads back whole: " + again->notes.front());
    if (again->header.seed != r.header.seed || again->header.screenSize != r.header.screenSize ||
        again->header.settings != r.header.settings || again->header.tuning != r.header.tuning ||
        again->header.game != r.header.game || again->header.language != r.header.language)
        broken("the header reads back the same");
    if (again->events != r.events) broken("the events read back the same");
    if (again->endFrame != r.endFrame) broken("the end reads back the same");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const std::optional<Recording> read = Recording::parse(text, kPath, error);
    if (!read) {
        if (error.rfind(std::string(kPath) + ":", 0) != 0) broken("a refusal names the file: " + error);
        return 0;
    }
    if (!error.empty()) broken("a recording that is read has no error line");
    for (const std::string& note : read->notes)
        if (note.rfind(std::string(kPath) + ":", 0) != 0) broken("a note names the file: " + note);
    checkRead(*read);
    checkWrittenBack(*read);
    return 0;
}
