#pragma once
// Helpers shared by the contact-list model's source files; not for other
// code.

#include "ArgPool.h"
#include "CContactListImpl.h"
#include "CEventArg.h"
#include "CYolPair.h"
#include "CYolString.h"
#include "ValueNames.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>

namespace CL {

// The application fills the status list in place while it handles
// FillStatusList, on its own thread. It fills a list of the argument's own;
// the model adopts it once the last delivery lets the argument go, so the
// filling never races a merged-status computation that reads the list.
struct CContactListImpl::StatusListBox {
    std::mutex mutex;
    CYolArray<Protocols::StatusInfo> list;
};

class CContactListImpl::StatusListArg final : public Services::CEventArg_Data<CYolArray<Protocols::StatusInfo>*> {
public:
    explicit StatusListArg(std::shared_ptr<StatusListBox> box)
        : CEventArg_Data(nullptr), box(std::move(box)) {
        data = &staging;
    }

protected:
    ~StatusListArg() override {
        std::lock_guard<std::mutex> guard(box->mutex);
        box->list = std::move(staging);
    }

private:
    std::shared_ptr<StatusListBox> box;
    CYolArray<Protocols::StatusInfo> staging;
};

}  // namespace CL

namespace CL::Detail {

// Value names the model itself reads and writes.
inline const char16_t* const kLoginName = ValueName::SrvLogName;
inline const char16_t* const kAliasName = ValueName::Alias;
inline const char16_t* const kGroupOpenedName = ValueName::GroupOpened;
inline const char16_t* const kGroupIndexName = u"CLCtrl group index";

using StatusPair = CYolPair<unsigned int, Protocols::ContactStatusInfo>;

// A parent's id and a status made for the event alone: the status moves in
// rather than copying its icon lists once more.
inline StatusPair Paired(unsigned int parentId, Protocols::ContactStatusInfo&& status) {
    StatusPair pair;
    pair.first = parentId;
    pair.second = std::move(status);
    return pair;
}

// An event argument carrying a copy of the value (or the value itself,
// moved in); null when it cannot be made, which goes out as a missing
// argument. Its room comes from the pool: it is mostly freed on a listener's
// thread.
template <typename T>
Services::CEventArg* NewArg(T&& value) {
    try {
        return new Services::PooledArg<std::decay_t<T>>(std::forward<T>(value));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Room for the model's own small shared objects from the event-argument
// pool: they are made on the filing thread and let go of on a listener's.
template <typename T>
struct ArgPoolAllocator {
    using value_type = T;
    ArgPoolAllocator() noexcept = default;
    template <typename U>
    ArgPoolAllocator(const ArgPoolAllocator<U>&) noexcept {}
    T* allocate(size_t n) {
        if (n > SIZE_MAX / sizeof(T))
            throw std::bad_alloc();
        return static_cast<T*>(Services::ArgPool::Take(n * sizeof(T)));
    }
    void deallocate(T* block, size_t n) noexcept { Services::ArgPool::Give(block, n * sizeof(T)); }
    template <typename U>
    bool operator==(const ArgPoolAllocator<U>&) const noexcept {
        return true;
    }
    template <typename U>
    bool operator!=(const ArgPoolAllocator<U>&) const noexcept {
        return false;
    }
};

using SharedStatus = std::shared_ptr<const Protocols::ContactStatusInfo>;

// A status moved into a place of its own, for announcements that share it;
// null when there is no room.
inline SharedStatus ShareStatus(Protocols::ContactStatusInfo&& status) {
    try {
        return std::allocate_shared<const Protocols::ContactStatusInfo>(
            ArgPoolAllocator<Protocols::ContactStatusInfo>(), std::move(status));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// A parent's id and a status as a listener reads it (a StatusPair), where
// the status's icon lists are those of a shared status rather than a copy:
// the announcements of a contact and of the meta contact made for it carry
// one status between them. Listeners only read an argument, and each
// argument keeps the shared status alive for as long as it lives.
class SharedStatusArg final : public Services::CEventArg_Data<StatusPair> {
public:
    SharedStatusArg(unsigned int parentId, SharedStatus shared)
        : CEventArg_Data(StatusPair()), shared(std::move(shared)) {
        data.first = parentId;
        data.second.status = this->shared->status;
        data.second.text = this->shared->text;
        Borrow(data.second.icons, this->shared->icons);
        Borrow(data.second.extraIcons, this->shared->extraIcons);
    }

    static void* operator new(size_t size) { return Services::ArgPool::Take(size); }
    static void operator delete(void* block, size_t size) noexcept { Services::ArgPool::Give(block, size); }

protected:
    // The lists are given back before the pair goes, so that only the
    // shared status frees them.
    ~SharedStatusArg() override {
        Return(data.second.icons);
        Return(data.second.extraIcons);
    }

private:
    using IconLists = CYolArray<CYolArray<unsigned int>>;
    static void Borrow(IconLists& to, const IconLists& from) {
        to = IconLists();
        to.buffer = from.buffer;
        to.count = from.count;
        to.capacity = from.capacity;
        to.growStep = from.growStep;
    }
    static void Return(IconLists& lists) {
        lists.buffer = nullptr;
        lists.count = lists.capacity = 0;
    }

    SharedStatus shared;
};

// The argument, or null when it cannot be made (a missing argument).
inline Services::CEventArg* NewSharedStatusArg(unsigned int parentId, const SharedStatus& shared) {
    try {
        return new SharedStatusArg(parentId, shared);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Frees an argument that is not going to be sent.
inline void Drop(Services::CEventArg* arg) {
    if (arg != nullptr)
        arg->AddRef(0);
}

// The value an argument of a known type carries, or null.
template <typename T>
const T* ArgValue(Services::CEventArg* arg) {
    return arg != nullptr ? &static_cast<Services::CEventArg_Data<T>*>(arg)->data : nullptr;
}

// The lowest key of a map, which must not be empty.
template <typename Map>
unsigned int FirstKey(const Map& map) {
    return typename Map::Cursor(map).Key();
}
template <typename V>
unsigned int FirstKey(const CIdList<V>& list) {
    return list.FirstId();
}

}  // namespace CL::Detail
