// Reference-counted shared handle. Several holders keep one heap object alive; the last one
// to let go destroys it. Chord types and guitar chord notes are shared this way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace Velmora {

// Storage of a Counted_pool: the number of its objects still alive, plus one while its maker
// holds it. The last to go frees it.
struct Handle_block {
    std::int32_t open;

    void drop() {
        if (--open == 0) ::operator delete(this);
    }
};

// The count a family of handles shares, and where its object lives: an allocation of its own
// (block null), or a cell of a pool's storage.
struct Handle_count {
    std::int32_t value;
    Handle_block* block;
};

template <class T>
class Counted_pool;

template <class T>
class Counted_handle {
  public:
    // An unset handle: no object, no count.
    Counted_handle() = default;

    // Takes ownership of `new_val` (which may be null: an empty handle still owns a count).
    explicit Counted_handle(T* new_val)
        : object(new_val), ref_count(new Handle_count{1, nullptr}) {}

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
        if (--ref_count->value == 0) {
            if (ref_count->block == nullptr) {
                delete object;
                delete ref_count;
            } else {
                // The cell goes with its pool's storage.
                if (object != nullptr) object->~T();
                ref_count->block->drop();
            }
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
        return ref_count != nullptr ? ref_count->value : 0;
    }

  private:
    friend class Counted_pool<T>;

    // The first handle of an object made in a pool's cell.
    Counted_handle(T* new_val, Handle_count* cell) : object(new_val), ref_count(cell) {}

    void assign(const Counted_handle& other) {
        object = other.object;
        ref_count = other.ref_count;
        if (ref_count != nullptr) ++ref_count->value;
    }

    T* object = nullptr;
    Handle_count* ref_count = nullptr;
};

// Makes objects that are made together and let go together (a search's candidate notes) in
// one allocation, each object with its count, so that sharing them costs no allocation of its
// own. Handles behave as for any object; the storage is freed once the pool is gone and the
// last of its objects is destroyed.
template <class T>
class Counted_pool {
  public:
    explicit Counted_pool(std::size_t capacity_val) : capacity(capacity_val) {
        block = ::new (::operator new(cells_offset + capacity * sizeof(Cell))) Handle_block{1};
        cells = reinterpret_cast<Cell*>(reinterpret_cast<std::byte*>(block) + cells_offset);
    }
    Counted_pool(const Counted_pool&) = delete;
    Counted_pool& operator=(const Counted_pool&) = delete;
    ~Counted_pool() { block->drop(); }

    // Beyond the capacity an object gets allocations of its own.
    template <class... Args>
    Counted_handle<T> make(Args&&... args) {
        if (used == capacity) return Counted_handle<T>(new T(std::forward<Args>(args)...));
        Cell& cell = cells[used];
        T* object = ::new (static_cast<void*>(cell.object)) T(std::forward<Args>(args)...);
        ++used;
        cell.count = {1, block};
        ++block->open;
        return Counted_handle<T>(object, &cell.count);
    }

  private:
    struct Cell {
        Handle_count count;
        alignas(T) std::byte object[sizeof(T)];
    };
    static constexpr std::size_t cells_offset =
        (sizeof(Handle_block) + alignof(Cell) - 1) / alignof(Cell) * alignof(Cell);
    static_assert(alignof(Cell) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

    Handle_block* block;
    Cell* cells;
    std::size_t used = 0;
    std::size_t capacity;
};

}  // namespace Velmora
