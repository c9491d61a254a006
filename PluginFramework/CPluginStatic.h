#pragma once
// A plug-in's process-wide object (its shared tables, a constant string),
// made on first use. Unloading the library destroys its statics; the
// program destroys every account before that, and the object goes too. When
// the process exits instead, accounts may still be alive and their queue
// threads still handling events while exit destroys statics (an account kept
// in a static of a bench or a tool): the object is then left in place for
// them, as the process is ending anyway.

#include "CAccount.h"

#include <utility>

template <typename T>
class CPluginStatic {
public:
    template <typename... Args>
    explicit CPluginStatic(Args&&... args) : object(new T(std::forward<Args>(args)...)) {}
    ~CPluginStatic() {
        if (Protocols::CAccount::LiveCount() == 0)
            delete object;
    }
    CPluginStatic(const CPluginStatic&) = delete;
    CPluginStatic& operator=(const CPluginStatic&) = delete;

    T& operator*() const { return *object; }
    T* operator->() const { return object; }

private:
    T* const object;
};
