/*
 * Carries input events to the widgets and the gestures, writes them to a text file as they pass,
 * and reads such a file back to feed it in again. The file holds one JSON object per line: a
 * header, events in frame order, then an end line if the recording was finished. Live and replayed
 * events meet in InputFeed::pass, which records first and dispatches after; while the feed is
 * held, live input other than the screen size is dropped. A bad line fails the load, but unknown
 * keys are merely noted, and a cut-off last line ends the replay before it.
 */
#include "engine/input/InputRecording.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/input/Gestures.h"
#include "engine/run/Engine.h"
#include "engine/widgets/UiInput.h"

namespace engine {

namespace {

using Json = nlohmann::json;
using Kind = InputEvent::Kind;

// Key of the header line that holds the format version; readHeader tells by it that a file is a
// replay.
constexpr const char* kVersionKey = "bumper-replay";
// Upper bound for each side of a screen. Two error texts below spell the number out and must
// change with it.
constexpr float kLargestScreen = 16384.0f;

// One table for both directions, searched by inputEventName and inputEventKind. The names are
// written to the files, so changing one makes existing recordings unreadable. A new kind needs a
// row here and a case in InputFeed::pass.
const std::array<std::pair<Kind, const char*>, 12> kNames = {{
    {Kind::TouchDown, "touchDown"},
    {Kind::TouchMove, "touchMove"},
    {Kind::TouchUp, "touchUp"},
    {Kind::Steer, "steer"},
    {Kind::PointerDown, "pointerDown"},
    {Kind::PointerMove, "pointerMove"},
    {Kind::PointerUp, "pointerUp"},
    {Kind::Confirm, "confirm"},
    {Kind::Backspace, "backspace"},
    {Kind::Text, "text"},
    {Kind::Editing, "editing"},
    {Kind::Screen, "screen"},
}};

bool hasFinger(Kind k) { return k == Kind::TouchDown || k == Kind::TouchMove || k == Kind::TouchUp; }
// Steer and Screen keep their pair in InputEvent::position too, but under other keys in the file,
// so they are not counted here.
bool hasPosition(Kind k) {
    return hasFinger(k) || k == Kind::PointerDown || k == Kind::PointerMove || k == Kind::PointerUp;
}
bool hasText(Kind k) { return k == Kind::Text || k == Kind::Editing; }

// Floats go through double, which holds them exactly; the dump writes the shortest text that
// reads back as the same number, so a replay sees the very positions that were recorded.
Json pair(glm::vec2 v) { return Json::array({static_cast<double>(v.x), static_cast<double>(v.y)}); }

// Gives one line without indentation; a newline inside a text is escaped, so an event cannot
// spread over two lines. Bytes that are not valid UTF-8 are replaced, where the default handler
// would throw.
std::string dumpLine(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n"; }

// The mirror of readEvent: a key added here must be read there and listed in unknownEventKey.
Json eventJson(const InputEvent& e) {
    Json j = Json::object();
    j["frame"] = e.frame;
    j["event"] = std::string(inputEventName(e.kind));
    if (hasFinger(e.kind)) j["finger"] = e.finger;
    if (hasPosition(e.kind)) j["position"] = pair(e.position);
    if (e.kind == Kind::Steer) j["direction"] = pair(e.position);
    if (e.kind == Kind::Screen) j["size"] = pair(e.position);
    if (hasText(e.kind)) j["text"] = e.text;
    return j;
}

bool screenSize(glm::vec2 s) { return s.x >= 1.0f && s.y >= 1.0f && s.x <= kLargestScreen && s.y <= kLargestScreen; }

// The reader's checks: each names what is wrong, so the error line can say it.
std::optional<glm::vec2> readPair(const Json& j, const char* key, std::string& why) {
    const auto it = j.find(key);
    if (it == j.end() || !it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number()) {
        why = std::string("\"") + key + "\" must be two numbers";
        return std::nullopt;
    }
    const glm::vec2 v((*it)[0].get<float>(), (*it)[1].get<float>());
    // Checked on the floats, since a number that is finite in the file may be too large for one.
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) {
        why = std::string("\"") + key + "\" must be finite";
        return std::nullopt;
    }
    return v;
}

// The JSON parser stores a whole number without a minus sign as unsigned, so -1, 3.0 and "3" are
// refused here. A number above 2^64 - 1 becomes floating point in the parser and is refused too.
std::optional<std::uint64_t> readUnsigned(const Json& j, const char* key) {
    const auto it = j.find(key);
    if (it == j.end() || !it->is_number_unsigned()) return std::nullopt;
    return it->get<std::uint64_t>();
}

// Frame numbers are checked before any sum is made of them: none wraps, and no replay runs
// longer than a run may.
std::optional<std::uint64_t> readFrame(const Json& j, const char* key, std::string& why) {
    const std::optional<std::uint64_t> frame = readUnsigned(j, key);
    if (!frame || *frame > recordingFile::kMostFrames) {
        why = std::string("\"") + key + "\" must be a frame number from 0 to " +
              std::to_string(recordingFile::kMostFrames);
        return std::nullopt;
    }
    return frame;
}

bool isInt32(const Json& v) {
    // Unsigned values are compared as unsigned: read as a signed 64-bit number, 2^64 - 1 would
    // come out as -1 and pass.
    if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT32_MAX);
    return v.is_number_integer() && v.get<std::int64_t>() >= INT32_MIN && v.get<std::int64_t>() <= INT32_MAX;
}

// The first key of a line that the reader does not know, or nothing.
std::optional<std::string> unknownKey(const Json& j, std::initializer_list<std::string_view> known) {
    // One key per line is enough, because UnknownKeys names the first of the file and counts the
    // other lines.
    for (const auto& [key, value] : j.items())
        if (std::find(known.begin(), known.end(), key) == known.end()) return key;
    return std::nullopt;
}

// Fills header from the first line, or puts the reason in why. header may be half filled on
// failure; parse then gives up the whole recording. The version, seed and screen are required; a
// missing optional key leaves its field as it was.
bool readHeader(const Json& j, RecordingHeader& header, std::string& why) {
    const auto version = j.find(kVersionKey);
    if (version == j.end()) {
        why = "the first line is not a replay header (no \"bumper-replay\")";
        return false;
    }
    // Compared whole: 4294967297 is no version 1.
    if (!isInt32(*version) || version->get<std::int64_t>() != recordingFile::kVersion) {
        why = "replay version " + version->dump() + " is not " + std::to_string(recordingFile::kVersion);
        return false;
    }
    const std::optional<std::uint64_t> seed = readUnsigned(j, "seed");
    if (!seed) {
        why = "\"seed\" must be a whole number of 0 or more";
        return false;
    }
    header.seed = *seed;
    const std::optional<glm::vec2> screen = readPair(j, "screen", why);
    if (!screen) return false;
    if (!screenSize(*screen)) {
        why = "\"screen\" must be a size from 1 x 1 to 16384 x 16384";
        return false;
    }
    header.screenSize = *screen;
    if (const auto settings = j.find("settings"); settings != j.end()) {
        if (!settings->is_object()) {
            why = "\"settings\" must be an object";
            return false;
        }
        for (const auto& [key, value] : settings->items()) {
            // Two kinds of value are kept, whole numbers of 32 bits and texts; true, 1.5 and
            // 4294967296 fail the header.
            if (isInt32(value)) header.settings[key] = static_cast<int>(value.get<std::int64_t>());
            else if (value.is_string()) header.settings[key] = value.get<std::string>();
            else {
                why = "setting \"" + key + "\" must be a whole number of 32 bits or a text";
                return false;
            }
        }
    }
    if (const auto tuning = j.find("tuning"); tuning != j.end()) {
        if (!tuning->is_array()) {
            why = "\"tuning\" must be a list of texts";
            return false;
        }
        for (const Json& t : *tuning) {
            if (!t.is_string()) {
                why = "\"tuning\" must be a list of texts";
                return false;
            }
            header.tuning.push_back(t.get<std::string>());
        }
    }
    // The two optional texts share one check, through pointers to the fields they fill.
    for (const auto& [key, field] : {std::pair{"game", &header.game}, std::pair{"language", &header.language}}) {
        const auto it = j.find(key);
        if (it == j.end()) continue;
        if (!it->is_string()) {
            why = std::string("\"") + key + "\" must be a text";
            return false;
        }
        *field = it->get<std::string>();
    }
    return true;
}

// Judges one event alone; parse checks that frames do not run backwards, since it knows the event
// before.
std::optional<InputEvent> readEvent(const Json& j, std::string& why) {
    InputEvent e;
    const std::optional<std::uint64_t> frame = readFrame(j, "frame", why);
    if (!frame) return std::nullopt;
    e.frame = *frame;
    const auto name = j.find("event");
    if (name == j.end() || !name->is_string()) {
        why = "an event line needs \"event\"";
        return std::nullopt;
    }
    const std::optional<Kind> kind = inputEventKind(name->get<std::string>());
    if (!kind) {
        why = "unknown event \"" + name->get<std::string>() + "\"";
        return std::nullopt;
    }
    e.kind = *kind;
    // The fields that the kind needs must be present. Others are not looked at here and are
    // reported by unknownEventKey.
    if (hasFinger(e.kind)) {
        const auto finger = j.find("finger");
        // -1 is the gestures' "no finger".
        if (finger == j.end() || !isInt32(*finger) || finger->get<std::int64_t>() < 0) {
            why = "\"finger\" must be a whole number from 0 to 2147483647";
            return std::nullopt;
        }
        e.finger = static_cast<int>(finger->get<std::int64_t>());
    }
    if (hasPosition(e.kind) || e.kind == Kind::Steer || e.kind == Kind::Screen) {
        // The key depends on the kind, the storage does not: a direction and a size go to position
        // as well.
        const char* key = e.kind == Kind::Steer ? "direction" : e.kind == Kind::Screen ? "size" : "position";
        const std::optional<glm::vec2> p = readPair(j, key, why);
        if (!p) return std::nullopt;
        if (e.kind == Kind::Screen && !screenSize(*p)) {
            why = "\"size\" must be a size from 1 x 1 to 16384 x 16384";
            return std::nullopt;
        }
        e.position = *p;
    }
    if (hasText(e.kind)) {
        const auto text = j.find("text");
        if (text == j.end() || !text->is_string()) {
            why = "\"text\" must be a text";
            return std::nullopt;
        }
        e.text = text->get<std::string>();
    }
    return e;
}

// Finger kinds come first because they have a position too; tested the other way round, "finger"
// would be reported as unknown on a touch line.
std::optional<std::string> unknownEventKey(const Json& j, Kind kind) {
    if (hasFinger(kind)) return unknownKey(j, {"frame", "event", "finger", "position"});
    if (hasPosition(kind)) return unknownKey(j, {"frame", "event", "position"});
    if (kind == Kind::Steer) return unknownKey(j, {"frame", "event", "direction"});
    if (kind == Kind::Screen) return unknownKey(j, {"frame", "event", "size"});
    if (hasText(kind)) return unknownKey(j, {"frame", "event", "text"});
    return unknownKey(j, {"frame", "event"});
}

// Keys the reader does not know are left out, told once for the file.
struct UnknownKeys {
    std::string first;
    // Counts lines after the first, not keys, as add gets at most one key for a line.
    int more = 0;

    void add(const std::string& path, int line, const std::optional<std::string>& key) {
        if (!key) return;
        if (first.empty()) first = path + ":" + std::to_string(line) + ": unknown key \"" + *key + "\" left out";
        else ++more;
    }
    void note(std::vector<std::string>& notes) const {
        if (first.empty()) return;
        if (more == 0) notes.push_back(first);
        else notes.push_back(first + " (and in " + std::to_string(more) + (more == 1 ? " more line)" : " more lines)"));
    }
};

}  // namespace

// Gives "?" for a kind that is not in the table, a name which inputEventKind refuses.
std::string_view inputEventName(Kind kind) {
    for (const auto& [k, name] : kNames)
        if (k == kind) return name;
    return "?";
}

std::optional<Kind> inputEventKind(std::string_view name) {
    for (const auto& [k, known] : kNames)
        if (name == known) return k;
    return std::nullopt;
}

// Reads the file into memory and hands it to parse. error must be empty on entry: it is also the
// sign of failure once the file is closed, so text left in it from before would turn a good read
// into nothing.
std::optional<Recording> Recording::load(const std::string& path, std::string& error) {
    // Not blocking: a pipe in place of the file would wait for a writer forever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = path + ": cannot read the replay (" + std::strerror(errno) + ")";
        return std::nullopt;
    }
    std::string text;
    struct stat info {};
    // Asked of the open descriptor and not of the path, so the file that is checked is the one
    // that is read. A directory or a pipe can be opened but is refused here.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = path + ": cannot read the replay (it is not a file)";
    } else if (static_cast<std::uint64_t>(info.st_size) > recordingFile::kMostBytes) {
        error = path + ": the replay is larger than " + std::to_string(recordingFile::kMostBytes >> 20) + " MB";
    } else {
        // The size has passed the limit above, which bounds this allocation.
        text.resize(static_cast<std::size_t>(info.st_size));
        std::size_t got = 0;
        while (got < text.size()) {
            // read may return fewer bytes than asked for, hence the loop. An interruption by a
            // signal is tried again; 0 bytes means the file has ended.
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        // A file that grew or shrank while read is taken as far as it was read.
        text.resize(got);
    }
    ::close(fd);
    if (!error.empty()) return std::nullopt;
    return parse(text, path, error);
}

// Takes the text line by line: the first line that is not blank must be the header, then come
// events, then at most one end. A recording without an end line is accepted and leaves endFrame
// unset. On failure error gets the path, the line number and the reason.
std::optional<Recording> Recording::parse(std::string_view text, const std::string& path, std::string& error) {
    Recording r;
    std::string why;
    bool haveHeader = false;
    UnknownKeys unknown;
    auto fail = [&](int number) {
        error = path + ":" + std::to_string(number) + ": " + why;
        return std::nullopt;
    };
    int number = 0;
    for (std::size_t start = 0; start < text.size();) {
        ++number;
        const std::size_t newline = text.find('\n', start);
        // RecordingWriter ends its lines with a newline, so a last line without one may be broken
        // off. If it still reads well it is used like the others.
        const bool torn = newline == std::string_view::npos;
        std::string_view line = text.substr(start, torn ? std::string_view::npos : newline - start);
        start = torn ? text.size() : newline + 1;
        // Accepts line ends of "\r\n" too. Blank lines are skipped but counted, so the numbers in
        // messages match those of an editor.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        // The last line, without its newline: the run may have ended as it wrote it.
        const auto cutShort = [&] {
            // Without a header there is nothing to replay, so a torn header stays an error. why
            // must be set before the call, since the note quotes it.
            if (!torn || !haveHeader) return false;
            r.notes.push_back(path + ":" + std::to_string(number) + ": the last line is cut short (" + why +
                              "); the replay ends before it");
            return true;
        };
        if (line.size() > recordingFile::kMostLineBytes) {
            why = "a line longer than " + std::to_string(recordingFile::kMostLineBytes >> 10) + " KB";
            if (cutShort()) break;
            return fail(number);
        }
        // The false turns exceptions off: text that is not JSON gives a discarded value.
        const Json j = Json::parse(line, nullptr, false);
        if (j.is_discarded() || !j.is_object()) {
            why = "not a JSON object";
            if (cutShort()) break;
            return fail(number);
        }
        if (!haveHeader) {
            if (!readHeader(j, r.header, why)) return fail(number);
            unknown.add(path, number,
                        unknownKey(j, {kVersionKey, "seed", "screen", "settings", "tuning", "game", "language"}));
            haveHeader = true;
            continue;
        }
        // cutShort is not asked here: after the end line even a torn line fails the file.
        if (r.endFrame) {
            why = "a line after the end";
            return fail(number);
        }
        // This key decides the sort of line: one with both "end" and "event" counts as an end, and
        // "event" is noted as unknown.
        if (j.contains("end")) {
            const std::optional<std::uint64_t> end = readFrame(j, "end", why);
            // The end may fall on the frame of the last event. If end is empty, readFrame has
            // already set why.
            if (end && !r.events.empty() && *end < r.events.back().frame) why = "the end comes before the last event";
            else if (end) {
                r.endFrame = end;
                unknown.add(path, number, unknownKey(j, {"end"}));
                continue;
            }
            if (cutShort()) break;
            return fail(number);
        }
        std::optional<InputEvent> e = readEvent(j, why);
        // Events may share a frame and keep their order in the file. InputReplay::feed relies on
        // this order, since it stops at the first event of a later frame.
        if (e && !r.events.empty() && e->frame < r.events.back().frame) {
            why = "frame " + std::to_string(e->frame) + " comes after frame " + std::to_string(r.events.back().frame);
            e.reset();
        }
        if (!e) {
            if (cutShort()) break;
            return fail(number);
        }
        unknown.add(path, number, unknownEventKey(j, e->kind));
        r.events.push_back(std::move(*e));
    }
    if (!haveHeader) {
        why = "empty, no replay header";
        return fail(1);
    }
    unknown.note(r.notes);
    return r;
}

// Opens the file, emptying one that exists, and writes the header at once, so a run that stops
// early still leaves a file with its seed and settings. Returns null and sets error when the file
// cannot be opened. The writer closes the file later.
std::unique_ptr<RecordingWriter> RecordingWriter::create(const std::string& path, const RecordingHeader& header,
                                                         std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = path + ": cannot write the recording (" + std::strerror(errno) + ")";
        return nullptr;
    }
    Json j = Json::object();
    j[kVersionKey] = recordingFile::kVersion;
    j["seed"] = header.seed;
    j["screen"] = pair(header.screenSize);
    Json settings = Json::object();
    // Each value is written as its own JSON kind, number or text, so readHeader gets the same kind
    // back.
    for (const auto& [key, value] : header.settings)
        std::visit([&, &name = key](const auto& v) { settings[name] = v; }, value);
    j["settings"] = settings;
    // Empty fields are left out; readHeader treats a missing key as nothing to set.
    if (!header.tuning.empty()) j["tuning"] = header.tuning;
    if (!header.game.empty()) j["game"] = header.game;
    if (!header.language.empty()) j["language"] = header.language;
    const std::string text = dumpLine(j);
    std::fputs(text.c_str(), file);
    std::fflush(file);
    return std::unique_ptr<RecordingWriter>(new RecordingWriter(file));
}

// Closes a file on which finish was not called. Such a recording has no end line.
RecordingWriter::~RecordingWriter() {
    if (file_) std::fclose(file_);
}

void RecordingWriter::write(const InputEvent& event) {
    if (!file_) return;
    const std::string text = dumpLine(eventJson(event));
    std::fputs(text.c_str(), file_);
    // A crash right after must not lose the input that led to it.
    std::fflush(file_);
}

// Writes the end line and closes the file. file_ becomes null, so later writes and a second finish
// do nothing and the destructor does not close it again.
void RecordingWriter::finish(std::uint64_t endFrame) {
    if (!file_) return;
    Json j = Json::object();
    j["end"] = endFrame;
    std::fputs(dumpLine(j).c_str(), file_);
    std::fclose(file_);
    file_ = nullptr;
}

// The way in for live input. While the feed is held, an event stops here and is not recorded
// either; replayed events come through apply, which skips this test.
void InputFeed::take(const InputEvent& event) {
    if (held_) return;
    pass(event);
}

void InputFeed::apply(const InputEvent& event) { pass(event); }

void InputFeed::pass(const InputEvent& e) {
    // Comes before the dispatch, so that input which crashes a handler is already in the file.
    record(e);
    // A press is remembered for one event: whatever comes next takes it out, so the answer for an
    // old press cannot serve a later touch at the same place.
    const std::optional<Press> press = std::exchange(press_, std::nullopt);
    switch (e.kind) {
        case Kind::TouchDown:
            // The window and the autopilot hand a press on to the widgets and then as a touch to
            // the gestures: the widgets' hit test answers for both.
            if (press && press->position == e.position) gestures_.touchDown(e.finger, e.position, press->overUi);
            else gestures_.touchDown(e.finger, e.position);
            break;
        case Kind::TouchMove: gestures_.touchMove(e.finger, e.position); break;
        case Kind::TouchUp: gestures_.touchUp(e.finger, e.position); break;
        case Kind::Steer: gestures_.steer(e.position); break;
        // Set after the exchange above, so it lasts until the next event. A pointer down at (100,
        // 200) followed directly by a touch down at exactly (100, 200) uses the widgets' answer; a
        // different position goes to the gestures without one.
        case Kind::PointerDown: press_ = Press{e.position, ui_.pointerDown(e.position)}; break;
        case Kind::PointerMove: ui_.pointerMove(e.position); break;
        case Kind::PointerUp: ui_.pointerUp(e.position); break;
        case Kind::Confirm: ui_.confirm(); break;
        case Kind::Backspace: ui_.backspace(); break;
        case Kind::Text: ui_.textInput(e.text); break;
        case Kind::Editing: ui_.textEditing(e.text); break;
        case Kind::Screen:
            ui_.setScreenSize(e.position);
            // A held direction steers from the middle of the screen: 1280 x 720 gives (640, 360).
            gestures_.steerOrigin = e.position * 0.5f;
            break;
    }
}

// Clearing the remembered values lets a new recording write the direction and size when they are
// next fed, even if an earlier one had them. Zero means no direction held, so a first steer of
// zero is not written. Null stops recording.
void InputFeed::setRecorder(RecordingWriter* writer) {
    recorder_ = writer;
    recordedSteer_ = recordedScreen_ = glm::vec2(0.0f);
}

void InputFeed::record(const InputEvent& e) {
    if (!recorder_) return;
    // The same held direction or screen fed again changes nothing.
    glm::vec2* last = e.kind == Kind::Steer ? &recordedSteer_ : e.kind == Kind::Screen ? &recordedScreen_ : nullptr;
    // Steering (1, 0) fed in three frames and then (0, 0) gives two lines. This thins out the file
    // alone: pass still dispatches the repeated event.
    if (last) {
        if (e.position == *last) return;
        *last = e.position;
    }
    // The frame is set on a copy, whatever the event carried, so a replayed event that is recorded
    // again gets the frame in which it is fed. Without an engine it is 0.
    InputEvent stamped = e;
    stamped.frame = Engine::exists() ? Engine::current().frameCount() : 0;
    recorder_->write(stamped);
}

// The frame of 0 in these events is a placeholder that record replaces.
void InputFeed::touchDown(int finger, glm::vec2 p) { take({0, Kind::TouchDown, finger, p, {}}); }
void InputFeed::touchMove(int finger, glm::vec2 p) { take({0, Kind::TouchMove, finger, p, {}}); }
void InputFeed::touchUp(int finger, glm::vec2 p) { take({0, Kind::TouchUp, finger, p, {}}); }
void InputFeed::steer(glm::vec2 direction) { take({0, Kind::Steer, 0, direction, {}}); }
void InputFeed::pointerDown(glm::vec2 p) { take({0, Kind::PointerDown, 0, p, {}}); }
void InputFeed::pointerMove(glm::vec2 p) { take({0, Kind::PointerMove, 0, p, {}}); }
void InputFeed::pointerUp(glm::vec2 p) { take({0, Kind::PointerUp, 0, p, {}}); }
void InputFeed::confirm() { take({0, Kind::Confirm, 0, {}, {}}); }
void InputFeed::backspace() { take({0, Kind::Backspace, 0, {}, {}}); }
void InputFeed::textInput(const std::string& text) { take({0, Kind::Text, 0, {}, text}); }
void InputFeed::textEditing(const std::string& composition) { take({0, Kind::Editing, 0, {}, composition}); }
// Calls pass and not take, so a new size gets through even while the feed is held.
void InputFeed::screen(glm::vec2 size) { pass({0, Kind::Screen, 0, size, {}}); }

// Feeds the events due by this frame and remembers where it stopped. With events at frames 3, 5, 5
// and 8, a first feed(5) applies three of them, so frames left out are caught up in order. next_
// does not go back, so an event is fed once.
void InputReplay::feed(std::uint64_t frame) {
    while (next_ < events_.size() && events_[next_].frame <= frame) feed_.apply(events_[next_++]);
}

}  // namespace engine
