#include "platform/wayland/buffers.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/program.h"
#include "platform/user_message.h"

namespace {

// Buffers of one size at most: the compositor holds the one shown, and may hold the one before
// until it has shown the next.
constexpr std::size_t BUFFER_LIMIT = 3;

std::string errno_text(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

Buffer::~Buffer() {
    if (buffer != nullptr) wl_buffer_destroy(buffer);
    if (pixels != nullptr) munmap(pixels, bytes);
}

Buffer* Buffers::free_buffer(int scale) {
    std::size_t of_scale = 0;
    for (const auto& buffer : buffers_) {
        if (buffer->scale != scale) continue;
        if (!buffer->held) return buffer.get();
        ++of_scale;
    }
    if (of_scale >= BUFFER_LIMIT) return nullptr;
    auto buffer = make_buffer(scale);
    if (buffer == nullptr) return nullptr;
    buffers_.push_back(std::move(buffer));
    return buffers_.back().get();
}

bool Buffers::retire_all_but(int scale) {
    bool any = false;
    for (auto it = buffers_.begin(); it != buffers_.end();) {
        if ((*it)->scale == scale) {
            ++it;
            continue;
        }
        any = true;
        if ((*it)->held) {
            (*it)->retired = true;
            ++it;
        } else {
            it = drop(it);
        }
    }
    return any;
}

void Buffers::note_committed(Buffer* buffer) {
    buffer->held = true;
    shown_ = buffer;
}

void Buffers::clear() {
    shown_ = nullptr;
    buffers_.clear();
}

std::unique_ptr<Buffer> Buffers::make_buffer(int scale) {
    auto buffer = std::make_unique<Buffer>();
    buffer->width = width_ * scale;
    buffer->height = height_ * scale;
    buffer->scale = scale;
    buffer->bytes = static_cast<std::size_t>(buffer->width) * static_cast<std::size_t>(buffer->height) * 4;
    buffer->stamps.assign(static_cast<std::size_t>(height_), 0);
    const int fd = memfd_create("lightdemo-window", MFD_CLOEXEC);
    if (fd < 0) {
        note_failure(errno_text("memfd_create"));
        return nullptr;
    }
    if (ftruncate(fd, static_cast<off_t>(buffer->bytes)) != 0) {
        note_failure(errno_text("ftruncate"));
        close(fd);
        return nullptr;
    }
    void* pixels = mmap(nullptr, buffer->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        note_failure(errno_text("mmap"));
        close(fd);
        return nullptr;
    }
    buffer->pixels = static_cast<std::uint32_t*>(pixels);
    wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<std::int32_t>(buffer->bytes));
    buffer->buffer = wl_shm_pool_create_buffer(pool, 0, buffer->width, buffer->height, buffer->width * 4, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_buffer_add_listener(buffer->buffer, &buffer_listener, this);
    return buffer;
}

// A buffer the program cannot have leaves the window as it is, and a later present tries again;
// saying so once is enough.
void Buffers::note_failure(const std::string& why) {
    if (failure_noted_) return;
    failure_noted_ = true;
    show_user_message(MessageStream::error, program_title() + ": no buffer for the window: " + why + "\n");
}

void Buffers::released(wl_buffer* released) {
    for (auto it = buffers_.begin(); it != buffers_.end(); ++it) {
        if ((*it)->buffer != released) continue;
        (*it)->held = false;
        if ((*it)->retired) drop(it);
        return;
    }
}

std::vector<std::unique_ptr<Buffer>>::iterator Buffers::drop(std::vector<std::unique_ptr<Buffer>>::iterator it) {
    if (shown_ == it->get()) shown_ = nullptr;
    return buffers_.erase(it);
}

const wl_buffer_listener Buffers::buffer_listener = {
    [](void* data, wl_buffer* buffer) { static_cast<Buffers*>(data)->released(buffer); },
};
