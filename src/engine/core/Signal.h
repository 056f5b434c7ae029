#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace engine {

// A list of handlers that can be added and removed. Emitting walks a copy, so a handler may add
// or remove handlers (itself included) while it is being called.
template <class... Args>
class Signal {
public:
    using Handler = std::function<void(Args...)>;
    using Id = int;

    Id connect(Handler handler) {
        const Id id = nextId_++;
        handlers_.push_back({id, std::move(handler)});
        return id;
    }

    void disconnect(Id id) {
        std::erase_if(handlers_, [id](const Entry& e) { return e.id == id; });
    }

    void disconnectAll() { handlers_.clear(); }
    bool empty() const { return handlers_.empty(); }
    std::size_t size() const { return handlers_.size(); }

    void emit(Args... args) const {
        const std::vector<Entry> snapshot = handlers_;
        for (const Entry& e : snapshot)
            if (isConnected(e.id)) e.handler(args...);
    }

private:
    struct Entry {
        Id id;
        Handler handler;
    };

    bool isConnected(Id id) const {
        for (const Entry& e : handlers_)
            if (e.id == id) return true;
        return false;
    }

    std::vector<Entry> handlers_;
    Id nextId_ = 1;
};

}  // namespace engine
