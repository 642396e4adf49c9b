#include "platform/file_map.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

platform_map_status platform_map_file(const char* name, platform_mapped_file* file) {
    *file = {nullptr, 0};
    int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? PLATFORM_MAP_MISSING : PLATFORM_MAP_FAILED;
    struct stat info;
    platform_map_status status = PLATFORM_MAP_OK;
    if (fstat(fd, &info) != 0) {
        status = PLATFORM_MAP_FAILED;
    } else if (!S_ISREG(info.st_mode)) {
        status = PLATFORM_MAP_NOT_REGULAR;
    } else if (info.st_size > 0) {
        void* data = mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_SHARED, fd, 0);
        if (data == MAP_FAILED) {
            status = PLATFORM_MAP_FAILED;
        } else {
            file->data = static_cast<const uint8_t*>(data);
            file->size = static_cast<size_t>(info.st_size);
        }
    }
    close(fd);
    return status;
}

void platform_unmap_file(platform_mapped_file* file) {
    if (file->data != nullptr) munmap(const_cast<uint8_t*>(file->data), file->size);
    *file = {nullptr, 0};
}
