// The one unstable sort of result lists, written out so that every build sorts alike.
//
// Fingerings equal in every key of an order have no defined relative order, yet hosts built
// on other standard libraries (the WebAssembly module on libc++) must list them exactly as
// the native library does. This is the introsort of GNU libstdc++, step for step: median of
// three into the first place, unguarded partitions down to runs of 16, heap sort past twice
// the binary logarithm of the length in depth, then one insertion sort. It therefore leaves
// equal entries where std::sort leaves them with g++, which the recorded lists depend on.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <utility>

namespace Velmora::introsort {

namespace detail {

constexpr std::ptrdiff_t threshold = 16;

template <class T, class Less>
void push_heap(T* first, std::ptrdiff_t hole, std::ptrdiff_t top, T value, Less& less) {
    std::ptrdiff_t parent = (hole - 1) / 2;
    while (hole > top && less(first[parent], value)) {
        first[hole] = std::move(first[parent]);
        hole = parent;
        parent = (hole - 1) / 2;
    }
    first[hole] = std::move(value);
}

template <class T, class Less>
void adjust_heap(T* first, std::ptrdiff_t hole, std::ptrdiff_t len, T value, Less& less) {
    const std::ptrdiff_t top = hole;
    std::ptrdiff_t child = hole;
    while (child < (len - 1) / 2) {
        child = 2 * (child + 1);
        if (less(first[child], first[child - 1])) --child;
        first[hole] = std::move(first[child]);
        hole = child;
    }
    if ((len & 1) == 0 && child == (len - 2) / 2) {
        child = 2 * (child + 1);
        first[hole] = std::move(first[child - 1]);
        hole = child - 1;
    }
    push_heap(first, hole, top, std::move(value), less);
}

template <class T, class Less>
void heap_sort(T* first, T* last, Less& less) {
    const std::ptrdiff_t len = last - first;
    if (len < 2) return;
    for (std::ptrdiff_t parent = (len - 2) / 2;; --parent) {
        T value = std::move(first[parent]);
        adjust_heap(first, parent, len, std::move(value), less);
        if (parent == 0) break;
    }
    while (last - first > 1) {
        --last;
        T value = std::move(*last);
        *last = std::move(*first);
        adjust_heap(first, std::ptrdiff_t{0}, last - first, std::move(value), less);
    }
}

template <class T, class Less>
void move_median_to_first(T* result, T* a, T* b, T* c, Less& less) {
    if (less(*a, *b)) {
        if (less(*b, *c)) {
            std::swap(*result, *b);
        } else if (less(*a, *c)) {
            std::swap(*result, *c);
        } else {
            std::swap(*result, *a);
        }
    } else if (less(*a, *c)) {
        std::swap(*result, *a);
    } else if (less(*b, *c)) {
        std::swap(*result, *c);
    } else {
        std::swap(*result, *b);
    }
}

template <class T, class Less>
T* unguarded_partition(T* first, T* last, T* pivot, Less& less) {
    for (;;) {
        while (less(*first, *pivot)) ++first;
        --last;
        while (less(*pivot, *last)) --last;
        if (!(first < last)) return first;
        std::swap(*first, *last);
        ++first;
    }
}

template <class T, class Less>
void introsort_loop(T* first, T* last, std::ptrdiff_t depth, Less& less) {
    while (last - first > threshold) {
        if (depth == 0) {
            heap_sort(first, last, less);
            return;
        }
        --depth;
        T* const mid = first + (last - first) / 2;
        move_median_to_first(first, first + 1, mid, last - 1, less);
        T* const cut = unguarded_partition(first + 1, last, first, less);
        introsort_loop(cut, last, depth, less);
        last = cut;
    }
}

template <class T, class Less>
void unguarded_linear_insert(T* last, Less& less) {
    T value = std::move(*last);
    T* next = last - 1;
    while (less(value, *next)) {
        *last = std::move(*next);
        last = next;
        --next;
    }
    *last = std::move(value);
}

template <class T, class Less>
void insertion_sort(T* first, T* last, Less& less) {
    if (first == last) return;
    for (T* i = first + 1; i != last; ++i) {
        if (less(*i, *first)) {
            T value = std::move(*i);
            std::move_backward(first, i, i + 1);
            *first = std::move(value);
        } else {
            unguarded_linear_insert(i, less);
        }
    }
}

}  // namespace detail

// Sorts [first, last) by `less`, a strict weak order, leaving equal entries as g++'s
// std::sort does.
template <class T, class Less>
void sort(T* first, T* last, Less less) {
    const std::ptrdiff_t len = last - first;
    if (len < 2) return;
    const auto log2 =
        static_cast<std::ptrdiff_t>(std::bit_width(static_cast<std::size_t>(len))) - 1;
    detail::introsort_loop(first, last, log2 * 2, less);
    if (len > detail::threshold) {
        detail::insertion_sort(first, first + detail::threshold, less);
        for (T* i = first + detail::threshold; i != last; ++i) {
            detail::unguarded_linear_insert(i, less);
        }
    } else {
        detail::insertion_sort(first, last, less);
    }
}

}  // namespace Velmora::introsort
