// The library's one lock, shared by every facade entry point.
#include <mutex>

#include "tavrilo/host_contract.h"

namespace Velmora {

namespace {

std::recursive_mutex& library_mutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

}  // namespace

LibraryLock::LibraryLock() {
    library_mutex().lock();
}

LibraryLock::~LibraryLock() {
    library_mutex().unlock();
}

LibraryLock library_lock() {
    return LibraryLock();
}

}  // namespace Velmora
