#pragma once
// The window's shared-memory buffers: a few of each scale, made when the window needs one, held
// while the compositor shows them, and dropped when their scale is no longer wanted (once the
// compositor lets go of them). Internal to the Wayland side.

#include <wayland-client.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One shared-memory buffer of the window's picture, at one scale.
struct Buffer {
    wl_buffer* buffer = nullptr;
    std::uint32_t* pixels = nullptr;
    std::size_t bytes = 0;
    int width = 0;
    int height = 0;
    int scale = 1;
    bool held = false;                  // attached, and not yet released by the compositor
    bool retired = false;               // of another scale: destroyed once released
    std::vector<std::uint64_t> stamps;  // the copy each screen line holds, 0 for none yet

    Buffer() = default;
    ~Buffer();
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
};

class Buffers {
public:
    // Buffers of `width` × `height` screen pixels times their scale, from the shm given to use_shm.
    Buffers(int width, int height) : width_(width), height_(height) {}

    void use_shm(wl_shm* shm) { shm_ = shm; }

    // A buffer of `scale` that the compositor does not hold, made when there is none and fewer
    // than the limit are; null when every one is held or no more can be had.
    Buffer* free_buffer(int scale);
    // Drops the buffers of any scale but `scale`, the held ones once the compositor releases
    // them: true when there were any.
    bool retire_all_but(int scale);
    // The buffer last committed, marked as held; null before any.
    void note_committed(Buffer* buffer);
    Buffer* shown() const { return shown_; }
    // None at all: the window has nothing to show with.
    bool none() const { return buffers_.empty(); }
    // Why the last buffer asked for could not be had; said as a line of its own where others
    // are left to show with, and left to the window otherwise.
    const std::string& failure() const { return failure_; }
    void clear();

private:
    std::unique_ptr<Buffer> make_buffer(int scale);
    void note_failure(const std::string& why);
    void released(wl_buffer* buffer);
    std::vector<std::unique_ptr<Buffer>>::iterator drop(std::vector<std::unique_ptr<Buffer>>::iterator it);

    static const wl_buffer_listener buffer_listener;

    int width_ = 0;
    int height_ = 0;
    wl_shm* shm_ = nullptr;
    std::vector<std::unique_ptr<Buffer>> buffers_;
    Buffer* shown_ = nullptr;
    std::string failure_;
    bool failure_noted_ = false;
};
