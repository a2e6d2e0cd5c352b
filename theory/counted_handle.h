// Reference-counted shared handle. Several holders keep one heap object alive; the last one
// to let go destroys it. Chord types and guitar chord notes are shared this way.
#pragma once

#include <cstdint>

namespace Velmora {

template <class T>
class Counted_handle {
  public:
    // An unset handle: no object, no count.
    Counted_handle() = default;

    // Takes ownership of `new_val` (which may be null: an empty handle still owns a count).
    explicit Counted_handle(T* new_val) : object(new_val), ref_count(new std::int32_t(1)) {}

    Counted_handle(const Counted_handle& other) { assign(other); }

    // Moving hands the share over; the source is left unset.
    Counted_handle(Counted_handle&& other) noexcept
        : object(other.object), ref_count(other.ref_count) {
        other.object = nullptr;
        other.ref_count = nullptr;
    }

    Counted_handle& operator=(Counted_handle&& other) noexcept {
        if (this != &other) {
            release();
            object = other.object;
            ref_count = other.ref_count;
            other.object = nullptr;
            other.ref_count = nullptr;
        }
        return *this;
    }

    Counted_handle& operator=(const Counted_handle& other) {
        // Same object: self-assignment, one family, or two empty handles.
        if (object == other.object) return *this;
        release();
        assign(other);
        return *this;
    }

    ~Counted_handle() { release(); }

    // Drops this holder's share; destroys the object with the last share. g++ 12 cannot see
    // that a count it watched being freed through one handle is not the one another still
    // holds, and warns of a use after free that does not happen.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif
    void release() {
        if (ref_count == nullptr) return;
        if (--*ref_count == 0) {
            delete object;
            delete ref_count;
        }
        object = nullptr;
        ref_count = nullptr;
    }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

    T* operator->() {
        return object;
    }
    const T* operator->() const {
        return object;
    }
    const T& operator*() const {
        return *object;
    }
    T* get() {
        return object;
    }
    const T* get() const {
        return object;
    }

    // True while an object is held (an empty or unset handle answers false).
    explicit operator bool() const {
        return object != nullptr;
    }

    // Number of handles sharing the object; 0 for an unset handle.
    std::int32_t use_count() const {
        return ref_count != nullptr ? *ref_count : 0;
    }

  private:
    void assign(const Counted_handle& other) {
        object = other.object;
        ref_count = other.ref_count;
        if (ref_count != nullptr) ++*ref_count;
    }

    T* object = nullptr;
    std::int32_t* ref_count = nullptr;
};

}  // namespace Velmora
