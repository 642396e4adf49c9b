// The table lock of the Gaviota probing code in the Windows library (see
// gaviota_lock.h): a std::mutex whose address stands where the code keeps the
// lock's handle.
#include <mutex>

namespace {

std::mutex& lock_at(void* const* handle) { return *static_cast<std::mutex*>(*handle); }

} // namespace

extern "C" void gaviota_lock_init(void** handle) { *handle = new std::mutex; }

extern "C" void gaviota_lock_destroy(void** handle) {
    delete static_cast<std::mutex*>(*handle);
    *handle = nullptr;
}

extern "C" void gaviota_lock_enter(void** handle) { lock_at(handle).lock(); }

extern "C" void gaviota_lock_leave(void** handle) { lock_at(handle).unlock(); }
