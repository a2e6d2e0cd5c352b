// A stable sort for the few entries of a fingering or a string's candidates, which moves
// entries in place and needs no buffer, where std::stable_sort allocates one.
#pragma once

#include <utility>

namespace Velmora {

template <class T, class Less>
void small_stable_sort(T* first, T* last, Less less) {
    for (T* i = first; i != last; ++i) {
        T value = std::move(*i);
        T* j = i;
        for (; j != first && less(value, *(j - 1)); --j) *j = std::move(*(j - 1));
        *j = std::move(value);
    }
}

}  // namespace Velmora
