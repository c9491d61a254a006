#pragma once
// CL::CInlineArray: a short array of values kept inside its owner, with the
// first N elements in place and only a longer array on the heap. The model
// keeps one in every item (a contact's login and alias, a meta contact's
// sub-contacts): tens of thousands of items each holding one or two values
// would otherwise cost a heap block apiece.
//
// The same reading interface as CYolArray (Count, an index that throws when
// out of range, range-for in order, Add, RemoveAt), and copies to and from
// CYolArray for the code that hands values to other modules. Elements must
// be default-constructible and movable; any change invalidates addresses.
// Not guarded.

#include "CYolArray.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace CL {

template <typename T, int N>
class CInlineArray {
    static_assert(N > 0);

public:
    CInlineArray() = default;
    CInlineArray(const CInlineArray&) = delete;
    CInlineArray& operator=(const CInlineArray&) = delete;
    ~CInlineArray() { Clear(); }

    int Count() const { return count; }

    T& operator[](int index) {
        Check(index);
        return data()[index];
    }
    const T& operator[](int index) const {
        Check(index);
        return data()[index];
    }

    T* begin() { return data(); }
    T* end() { return data() + count; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + count; }

    // `item` may be an element of this array: it is taken before the
    // storage it lives in can be replaced.
    int Add(const T& item) { return Add(T(item)); }
    int Add(T&& item) {
        if (count == capacity) {
            T keep(std::move(item));
            Reserve(capacity * 2);
            new (data() + count) T(std::move(keep));
        } else {
            new (data() + count) T(std::move(item));
        }
        return count++;
    }

    // A new last element made in place from `args`; the element. Unlike
    // Add, the arguments must not refer to elements of a full array.
    template <typename... Args>
    T& Emplace(Args&&... args) {
        if (count == capacity)
            Reserve(capacity * 2);
        // Aggregates (records without a constructor) are made with braces:
        // parenthesised aggregate initialisation is not in every compiler.
        T* made;
        if constexpr (std::is_constructible_v<T, Args&&...>)
            made = new (data() + count) T(std::forward<Args>(args)...);
        else
            made = new (data() + count) T{std::forward<Args>(args)...};
        ++count;
        return *made;
    }

    // `n` new last elements, value-initialised; the first of them.
    T* Extend(int n) {
        if (count + n > capacity)
            Reserve(std::max(count + n, capacity * 2));
        T* first = data() + count;
        for (int i = 0; i < n; ++i)
            new (first + i) T();
        count += n;
        return first;
    }

    // Later elements move down one place.
    void RemoveAt(int index) {
        if (index < 0 || index >= count)
            return;
        T* at = data();
        for (int i = index; i + 1 < count; ++i)
            at[i] = std::move(at[i + 1]);
        at[--count].~T();
    }

    void Reserve(int n) {
        if (n <= capacity)
            return;
        // Allocated before anything moves: a failure leaves the array whole.
        T* fresh = static_cast<T*>(::operator new(sizeof(T) * static_cast<size_t>(n)));
        T* from = data();
        for (int i = 0; i < count; ++i) {
            new (fresh + i) T(std::move(from[i]));
            from[i].~T();
        }
        if (heap != nullptr)
            ::operator delete(heap);
        heap = fresh;
        capacity = n;
    }

    // Empties the array and gives back its heap block, if any.
    void Clear() {
        T* at = data();
        for (int i = 0; i < count; ++i)
            at[i].~T();
        count = 0;
        if (heap != nullptr) {
            ::operator delete(heap);
            heap = nullptr;
        }
        capacity = N;
    }

    // Replaced by a copy of every element of `from`, in order.
    template <typename Source>
    void Assign(const Source& from) {
        Clear();
        Reserve(from.Count());
        for (const T& item : from)
            new (data() + count++) T(item);
    }

    // A CYolArray holding copies of the elements, grown once.
    void CopyTo(CYolArray<T>& out) const {
        out.Clear();
        out.Reserve(count);
        for (const T& item : *this)
            out.Add(item);
    }

private:
    void Check(int index) const {
        if (index < 0 || index >= count)
            throw std::out_of_range("CInlineArray index out of range");
    }
    T* data() { return heap != nullptr ? heap : std::launder(reinterpret_cast<T*>(local)); }
    const T* data() const { return heap != nullptr ? heap : std::launder(reinterpret_cast<const T*>(local)); }

    T* heap = nullptr;
    int count = 0;
    int capacity = N;
    alignas(T) unsigned char local[sizeof(T) * N];
};

}  // namespace CL
