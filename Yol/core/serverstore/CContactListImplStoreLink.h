#pragma once
// CL::CServerStoreLink: the contact-list model's view of the server store
// (MServerStoreLink) on the real CServerStore. The core makes one next to
// the two objects and hands it to CContactListImpl::SetServerStore.
//
// While the model's batch is open the link collects the changes itself and
// hands them to the store's batch in one go when it ends: the model makes
// every call with its lock held, so the calls never overlap and need no lock
// of the store's each (a list signed on brings two changes for every
// contact). The document that goes out is the same, in the same order.

#include "CContactListImpl.h"
#include "CServerStore.h"
#include "ServerStoreChanges.h"

#include <utility>

namespace CL {

class CServerStoreLink final : public MServerStoreLink {
public:
    explicit CServerStoreLink(CServerStore& store) : store(store) {}

    bool IsEnabled() override { return store.IsEnabled(); }
    void BeginBatch() override {
        store.BeginBatch();
        collecting = true;
    }
    int EndBatch(unsigned int requester) override {
        collecting = false;
        return store.EndBatch(requester, std::move(collected));
    }
    int GroupAdded(unsigned int requester, const CYolString& groupName, const CYolString& afterGroup) override {
        if (collecting)
            return Collect(Kind::GroupAdded, 0, 0, 0, groupName, afterGroup, kNone);
        return store.GroupAdded(requester, groupName, afterGroup);
    }
    int GroupRenamed(unsigned int requester, const CYolString& oldName, const CYolString& newName) override {
        if (collecting)
            return Collect(Kind::GroupRenamed, 0, 0, 0, oldName, newName, kNone);
        return store.GroupRenamed(requester, oldName, newName);
    }
    int GroupDeleted(unsigned int requester, const CYolString& groupName) override {
        if (collecting)
            return Collect(Kind::GroupDeleted, 0, 0, 0, groupName, kNone, kNone);
        return store.GroupDeleted(requester, groupName);
    }
    int MetaAdded(unsigned int requester, unsigned int metaId, const CYolString& metaGroup,
                  const CYolString& metaName) override {
        if (collecting)
            return Collect(Kind::MetaAdded, metaId, 0, 0, metaGroup, metaName, kNone);
        return store.MetaAdded(requester, metaId, metaGroup, metaName);
    }
    int MetaRenamed(unsigned int requester, unsigned int metaId, const CYolString& newName) override {
        if (collecting)
            return Collect(Kind::MetaRenamed, metaId, 0, 0, newName, kNone, kNone);
        return store.MetaRenamed(requester, metaId, newName);
    }
    int MetaMoved(unsigned int requester, unsigned int metaId, const CYolString& newGroupName) override {
        if (collecting)
            return Collect(Kind::MetaMoved, metaId, 0, 0, newGroupName, kNone, kNone);
        return store.MetaMoved(requester, metaId, newGroupName);
    }
    int MetaDeleted(unsigned int requester, unsigned int metaId) override {
        if (collecting)
            return Collect(Kind::MetaDeleted, metaId, 0, 0, kNone, kNone, kNone);
        return store.MetaDeleted(requester, metaId);
    }
    int SubAdded(unsigned int requester, unsigned int metaId, const CYolString& metaGroup, unsigned int subPosition,
                 const CYolString& subName, const CYolString& protoName) override {
        if (collecting)
            return Collect(Kind::SubAdded, metaId, subPosition, 0, metaGroup, subName, protoName);
        return store.SubAdded(requester, metaId, metaGroup, subPosition, subName, protoName);
    }
    int SubMoved(unsigned int requester, unsigned int metaId, unsigned int subPosition, unsigned int newPosition,
                 const CYolString& subName, const CYolString& protoName) override {
        if (collecting)
            return Collect(Kind::SubMoved, metaId, subPosition, newPosition, subName, protoName, kNone);
        return store.SubMoved(requester, metaId, subPosition, newPosition, subName, protoName);
    }
    int SubDeleted(unsigned int requester, unsigned int metaId, unsigned int subPosition, const CYolString& subName,
                   const CYolString& protoName) override {
        if (collecting)
            return Collect(Kind::SubDeleted, metaId, subPosition, 0, subName, protoName, kNone);
        return store.SubDeleted(requester, metaId, subPosition, subName, protoName);
    }

private:
    using Kind = ServerStoreChanges::Change::Kind;
    // The change as the store records it (see ServerStoreChanges::Change's
    // makers of the same name for the fields' order).
    int Collect(Kind kind, unsigned int metaId, unsigned int position, unsigned int newPosition,
                const CYolString& first, const CYolString& second, const CYolString& third) {
        collected.emplace_back(kind, metaId, position, newPosition, first, second, third);
        return 1;
    }

    inline static const CYolString kNone;
    CServerStore& store;
    bool collecting = false;
    ServerStoreChanges::Changes collected;
};

}  // namespace CL
