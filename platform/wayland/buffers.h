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

// How the screen shows in a buffer: `width` × `height` buffer pixels at buffer scale `scale`,
// each screen pixel a `block` × `block` square, the screen's top-left corner at (`left`, `top`)
// and black around it.
struct BufferLayout {
    int width = 0;
    int height = 0;
    int scale = 1;
    int block = 1;
    int left = 0;
    int top = 0;
    bool operator==(const BufferLayout&) const = default;
};

// One shared-memory buffer of the window's picture, in one layout.
struct Buffer {
    wl_buffer* buffer = nullptr;
    std::uint32_t* pixels = nullptr;
    std::size_t bytes = 0;
    BufferLayout layout;
    bool held = false;                  // attached, and not yet released by the compositor
    bool retired = false;               // of another layout: destroyed once released
    std::vector<std::uint64_t> stamps;  // the copy each screen line holds, 0 for none yet

    Buffer() = default;
    ~Buffer();
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
};

class Buffers {
public:
    // Buffers for a screen of `height` lines, from the shm given to use_shm.
    explicit Buffers(int height) : height_(height) {}

    void use_shm(wl_shm* shm) { shm_ = shm; }

    // A buffer of `layout` that the compositor does not hold, made (black) when there is none
    // and fewer than the limit are; null when every one is held or no more can be had.
    Buffer* free_buffer(const BufferLayout& layout);
    // Drops the buffers of any layout but `layout`, the held ones once the compositor releases
    // them: true when there were any.
    bool retire_all_but(const BufferLayout& layout);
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
    std::unique_ptr<Buffer> make_buffer(const BufferLayout& layout);
    void note_failure(const std::string& why);
    void released(wl_buffer* buffer);
    std::vector<std::unique_ptr<Buffer>>::iterator drop(std::vector<std::unique_ptr<Buffer>>::iterator it);

    static const wl_buffer_listener buffer_listener;

    int height_ = 0;
    wl_shm* shm_ = nullptr;
    std::vector<std::unique_ptr<Buffer>> buffers_;
    Buffer* shown_ = nullptr;
    std::string failure_;
    bool failure_noted_ = false;
};
