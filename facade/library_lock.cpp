// The library's one lock, shared by every facade entry point.
#include "tavrilo/host_contract.h"

namespace Velmora {

std::unique_lock<std::recursive_mutex> library_lock() {
    static std::recursive_mutex mutex;
    return std::unique_lock<std::recursive_mutex>(mutex);
}

}  // namespace Velmora
