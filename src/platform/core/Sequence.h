#pragma once
// Timed sequences: C++20 coroutines that a component starts and the world resumes.
//
//   Sequence Parking::pick_Drop() {
//       co_await seconds(1);
//       destroy(object());
//   }
//
// Starting one runs it at once up to its first wait. `co_await nextFrame()` resumes on the next
// frame; `co_await seconds(s)` on the first frame whose game time is at or past the target (a wait
// of 0 resumes on the next frame). The frame of a sequence is allocated when it is created;
// resuming it allocates nothing.

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>

namespace engine {

namespace detail {
// Memory from blocks of one size, handed out in address order (Component.cpp): components and the
// frames of their sequences, so that a frame's passes walk them in the order they were made.
void* takeBlock(std::size_t size);
void giveBlock(void* p, std::size_t size) noexcept;
}  // namespace detail

struct SequenceWait {
    double until = 0;          // game time at which a timed wait ends
    std::int64_t frame = 0;    // frame in which the wait began: never resumed in the same frame
};

class Sequence {
public:
    struct promise_type {
        SequenceWait wait;
        std::exception_ptr error;

        static void* operator new(std::size_t size) { return detail::takeBlock(size); }
        static void operator delete(void* p, std::size_t size) noexcept {
            detail::giveBlock(p, size);
        }

        Sequence get_return_object() { return Sequence(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : handle_(h) {}
    Sequence(Sequence&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Sequence& operator=(Sequence&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() { reset(); }

    bool valid() const { return static_cast<bool>(handle_); }
    bool done() const { return !handle_ || handle_.done(); }
    const SequenceWait& wait() const { return handle_.promise().wait; }
    Handle handle() const { return handle_; }
    // Runs the next step of the sequence behind `h`. Rethrows what the step threw; the sequence
    // is then done. Takes the raw handle because starting other sequences in the step may move
    // the Sequence that owns it.
    static void step(Handle h) {
        h.resume();
        if (auto error = std::exchange(h.promise().error, nullptr)) std::rethrow_exception(error);
    }

private:
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

namespace detail {
double currentGameTime();
std::int64_t currentFrame();
}  // namespace detail

// Waits one frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept {
        h.promise().wait = {0.0, detail::currentFrame()};
    }
    void await_resume() const noexcept {}
};

// Waits the given seconds of game time (scaled: stands still at time scale 0).
struct WaitSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept {
        h.promise().wait = {detail::currentGameTime() + seconds, detail::currentFrame()};
    }
    void await_resume() const noexcept {}
};

inline NextFrame nextFrame() { return {}; }
inline WaitSeconds seconds(double s) { return {s}; }

}  // namespace engine
