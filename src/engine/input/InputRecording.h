#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <glm/vec2.hpp>

namespace engine {

class Gestures;
class UiInput;

// One piece of input as the platform hands it to the gesture service or the widgets, stamped
// with the engine's frame count at the moment it came (the frame it is seen in).
struct InputEvent {
    enum class Kind {
        TouchDown,    // Gestures: finger, position
        TouchMove,    // Gestures: finger, position
        TouchUp,      // Gestures: finger, position
        Steer,        // Gestures: the held direction in `position`; zero lets go
        PointerDown,  // UiInput: position
        PointerMove,  // UiInput: position
        PointerUp,    // UiInput: position
        Confirm,      // UiInput: Enter
        Backspace,    // UiInput
        Text,         // UiInput: typed text
        Editing,      // UiInput: the input method's composition
        Screen,       // both: the screen's size in `position` (where the UI is laid out, where a
                      // held direction's swipe starts)
    };

    std::uint64_t frame = 0;
    Kind kind = Kind::Confirm;
    int finger = 0;
    glm::vec2 position{0.0f};
    std::string text;

    bool operator==(const InputEvent&) const = default;
};

// What a recording holds besides its events: enough to start the run again the same way.
struct RecordingHeader {
    using Value = std::variant<int, std::string>;

    std::uint64_t seed = 0;
    glm::vec2 screenSize{1280.0f, 720.0f};
    // The stored choices the run started with (which the recorder chooses).
    std::map<std::string, Value, std::less<>> settings;
    // The run's tuning as NAME=VALUE texts; the app gives them their meaning.
    std::vector<std::string> tuning;
    // The version of the game that recorded it and the language its texts were in (empty in a
    // recording made before they were kept).
    std::string game;
    std::string language;
};

// The file of a recording: JSON lines. The first line is the header,
//     {"bumper-replay": 1, "seed": 7, "screen": [1280, 720], "settings": {"PlayerSkin": 3},
//      "tuning": ["enemyCout=3"], "game": "1.0.0+g5f15321", "language": "en"}
// then one line per event, in the order they came,
//     {"frame": 62, "event": "pointerDown", "position": [640, 96.5]}
//     {"frame": 64, "event": "touchMove", "finger": 0, "position": [700, 120]}
//     {"frame": 300, "event": "steer", "direction": [0.6, -0.8]}
//     {"frame": 301, "event": "text", "text": "abc"}
//     {"frame": 0, "event": "screen", "size": [1280, 720]}
// and last the frame the recording ended before: {"end": 4210}. A file without its end (the run
// crashed) is still whole up to its last event; a last line cut short as it was written is left
// out. Events: touchDown, touchMove, touchUp (finger, position), steer (direction), pointerDown,
// pointerMove, pointerUp (position), confirm, backspace, text, editing (text), screen (size).
namespace recordingFile {
constexpr int kVersion = 1;
// Far beyond any real run: a file is at most this large, a line this long, and a frame number
// no more than a run may have (--frames' limit).
constexpr std::size_t kMostBytes = 64u << 20;
constexpr std::size_t kMostLineBytes = 64u << 10;
constexpr std::uint64_t kMostFrames = 100000000;
}  // namespace recordingFile

// A recording read back from its file.
struct Recording {
    RecordingHeader header;
    std::vector<InputEvent> events;
    std::optional<std::uint64_t> endFrame;
    // What was left out of a file that still plays (a torn last line, keys the reader does not
    // know), one line each, for the log.
    std::vector<std::string> notes;

    // The recording, or nullopt with one line in `error` ("FILE:LINE: what is wrong").
    static std::optional<Recording> load(const std::string& path, std::string& error);
    // The same from the file's text, named `path` in the lines.
    static std::optional<Recording> parse(std::string_view text, const std::string& path, std::string& error);
};

// Writes a recording as it happens, one line per event, so that a run that crashes leaves a file
// that replays up to the crash.
class RecordingWriter {
public:
    // Null, with one line in `error`, when the file cannot be created.
    static std::unique_ptr<RecordingWriter> create(const std::string& path, const RecordingHeader& header,
                                                   std::string& error);
    ~RecordingWriter();
    RecordingWriter(const RecordingWriter&) = delete;
    RecordingWriter& operator=(const RecordingWriter&) = delete;

    void write(const InputEvent& event);
    // Writes the end line and closes the file.
    void finish(std::uint64_t endFrame);

private:
    explicit RecordingWriter(std::FILE* file) : file_(file) {}
    std::FILE* file_;
};

// The one way input reaches the gesture service and the widgets: the window's event loop, the
// headless autopilot and a replay all feed it, so a recording made here holds everything from
// outside that can change a run.
class InputFeed {
public:
    InputFeed(Gestures& gestures, UiInput& ui) : gestures_(gestures), ui_(ui) {}
    InputFeed(const InputFeed&) = delete;
    InputFeed& operator=(const InputFeed&) = delete;

    void touchDown(int finger, glm::vec2 position);
    void touchMove(int finger, glm::vec2 position);
    void touchUp(int finger, glm::vec2 position);
    void steer(glm::vec2 direction);
    void pointerDown(glm::vec2 position);
    void pointerMove(glm::vec2 position);
    void pointerUp(glm::vec2 position);
    void confirm();
    void backspace();
    void textInput(const std::string& text);
    void textEditing(const std::string& composition);
    // The drawable size, fed every frame; it is the window's, so a held feed takes it too.
    void screen(glm::vec2 size);

    // Hands one event on, whether or not the feed is held (a replay's events).
    void apply(const InputEvent& event);

    // Held, the feed drops what it is given and hands on only apply()'s events: a replay or the
    // autopilot plays, and the player's own hands must not change the run.
    void setHeld(bool held) { held_ = held; }
    bool held() const { return held_; }

    // While a writer is set, every event handed on is written to it.
    void setRecorder(RecordingWriter* writer);

private:
    void take(const InputEvent& event);
    void pass(const InputEvent& event);
    void record(const InputEvent& event);

    struct Press {
        glm::vec2 position;
        bool overUi;
    };

    Gestures& gestures_;
    UiInput& ui_;
    // The widgets' answer for the press just handed on, for the touch that comes with it.
    std::optional<Press> press_;
    bool held_ = false;
    RecordingWriter* recorder_ = nullptr;
    // The held direction and the screen are fed every frame; only their changes are written.
    glm::vec2 recordedSteer_{0.0f};
    glm::vec2 recordedScreen_{0.0f};
};

// Plays a recording back: before each frame, the events recorded for that frame go to the feed
// in their order.
class InputReplay {
public:
    InputReplay(std::vector<InputEvent> events, InputFeed& feed) : events_(std::move(events)), feed_(feed) {}

    void feed(std::uint64_t frame);
    bool finished() const { return next_ >= events_.size(); }
    std::uint64_t lastEventFrame() const { return events_.empty() ? 0 : events_.back().frame; }

private:
    std::vector<InputEvent> events_;
    InputFeed& feed_;
    std::size_t next_ = 0;
};

// The event kind's name in the file ("touchDown"), and back.
std::string_view inputEventName(InputEvent::Kind kind);
std::optional<InputEvent::Kind> inputEventKind(std::string_view name);

}  // namespace engine
