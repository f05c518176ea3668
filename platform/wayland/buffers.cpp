#include "platform/wayland/buffers.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/program.h"
#include "platform/user_message.h"

namespace {

// Buffers of one size at most: the compositor holds the one shown, and may hold the one before
// until it has shown the next.
constexpr std::size_t BUFFER_LIMIT = 3;

std::string errno_text(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

// A file of its own in XDG_RUNTIME_DIR, gone from the folder at once, where memfd is missing.
int runtime_folder_file(std::string& failure) {
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    if (folder == nullptr || *folder == '\0') {
        failure = "memfd_create is missing and XDG_RUNTIME_DIR is not set";
        return -1;
    }
    std::string name = std::string(folder) + "/lightdemo-shared-XXXXXX";
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        failure = errno_text(("a file in " + std::string(folder)).c_str(), errno);
        return -1;
    }
    unlink(name.c_str());
    return fd;
}

// A file of `bytes` in memory for the compositor to map, as weston makes its own: a sealed
// memfd, so that no one can shrink it under a mapping, or else a file in the runtime folder;
// its pages taken at once (posix_fallocate), so that a full tmpfs or memory cgroup is an error
// here rather than a SIGBUS at the first write. −1 with why in `failure` when it cannot be had.
int anonymous_file(std::size_t bytes, std::string& failure) {
    int fd = memfd_create("lightdemo-window", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd >= 0) {
        fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL);
    } else if (errno == ENOSYS || errno == EINVAL) {
        fd = runtime_folder_file(failure);
        if (fd < 0) return -1;
    } else {
        failure = errno_text("memfd_create", errno);
        return -1;
    }
    int error = 0;
    do {
        error = posix_fallocate(fd, 0, static_cast<off_t>(bytes));
    } while (error == EINTR);
    // A file system that cannot allocate ahead only grows the file.
    if ((error == EINVAL || error == EOPNOTSUPP) && ftruncate(fd, static_cast<off_t>(bytes)) == 0) error = 0;
    if (error != 0) {
        failure = errno_text("posix_fallocate", error);
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

Buffer::~Buffer() {
    if (buffer != nullptr) wl_buffer_destroy(buffer);
    if (pixels != nullptr) munmap(pixels, bytes);
}

Buffer* Buffers::free_buffer(const BufferLayout& layout) {
    std::size_t of_scale = 0;
    for (const auto& buffer : buffers_) {
        if (buffer->layout != layout) continue;
        if (!buffer->held) return buffer.get();
        ++of_scale;
    }
    if (of_scale >= BUFFER_LIMIT) return nullptr;
    auto buffer = make_buffer(layout);
    if (buffer == nullptr) return nullptr;
    buffers_.push_back(std::move(buffer));
    return buffers_.back().get();
}

bool Buffers::retire_all_but(const BufferLayout& layout) {
    bool any = false;
    for (auto it = buffers_.begin(); it != buffers_.end();) {
        if ((*it)->layout == layout) {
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

std::unique_ptr<Buffer> Buffers::make_buffer(const BufferLayout& layout) {
    auto buffer = std::make_unique<Buffer>();
    buffer->layout = layout;
    // A new file's pages are zeros: black where the screen does not cover the buffer.
    buffer->bytes = static_cast<std::size_t>(layout.width) * static_cast<std::size_t>(layout.height) * 4;
    buffer->stamps.assign(static_cast<std::size_t>(height_), 0);
    std::string failure;
    const int fd = anonymous_file(buffer->bytes, failure);
    if (fd < 0) {
        note_failure(failure);
        return nullptr;
    }
    void* pixels = mmap(nullptr, buffer->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        note_failure(errno_text("mmap", errno));
        close(fd);
        return nullptr;
    }
    buffer->pixels = static_cast<std::uint32_t*>(pixels);
    wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<std::int32_t>(buffer->bytes));
    buffer->buffer = wl_shm_pool_create_buffer(pool, 0, layout.width, layout.height, layout.width * 4, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_buffer_add_listener(buffer->buffer, &buffer_listener, this);
    return buffer;
}

// A buffer the program cannot have beside others leaves the window with those, and a later
// present tries again; saying so once is enough. Without any, the window cannot show.
void Buffers::note_failure(const std::string& why) {
    failure_ = "no buffer for the window: " + why;
    if (buffers_.empty() || failure_noted_) return;
    failure_noted_ = true;
    show_user_message(MessageStream::error, program_title() + ": " + failure_ + "\n");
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
