/*
 * Forwards each skin request to the image store, language source or colour source that is bound at
 * the time of the call. The three bindings are atomic pointers read on every call, so a setter's
 * rebinding is seen by the next call on any thread. A null setter argument binds back to the
 * object given at construction. The service is registered only when a manager is given, and
 * unregistered only when that gave a nonzero key.
 */
#include "CSkinManagerImpl.h"

#include "CServicesManager.h"
#include "YolGuids.h"

namespace Skins {

CSkinManagerImpl::CSkinManagerImpl(Services::CServicesManager* servicesManager, CSkinImageStore& imageStore,
                                   CLanguageSource& languageSource, CSkinColourSource& colourSource)
    : manager(servicesManager),
      ownImages(imageStore),
      ownLanguage(languageSource),
      ownColours(colourSource),
      images(&imageStore),
      colours(&colourSource),
      language(&languageSource) {
    if (manager != nullptr)
        serviceKey = manager->RegisterService(SkinManagerGuid, static_cast<CSkinManager*>(this));
}

CSkinManagerImpl::CSkinManagerImpl(Services::CServicesManager* servicesManager)
    : CSkinManagerImpl(servicesManager, DefaultImages(), DefaultLanguage(), DefaultColours()) {}

CSkinImageStoreModel& CSkinManagerImpl::DefaultImages() {
    // A function-local static, built once on first call even with concurrent callers, and shared
    // by every manager made with the one-argument constructor.
    static CSkinImageStoreModel store;
    return store;
}

CLanguageHolder& CSkinManagerImpl::DefaultLanguage() {
    static CLanguageHolder holder;
    return holder;
}

CSkinColourHolder& CSkinManagerImpl::DefaultColours() {
    static CSkinColourHolder holder;
    return holder;
}

CSkinManagerImpl::~CSkinManagerImpl() {
    // A zero key means nothing was registered, so there is nothing to unregister.
    if (manager != nullptr && serviceKey != 0)
        manager->UnregisterService(serviceKey);
}

// Null falls back to the store from construction, which is the process default only for the
// one-argument constructor.
void CSkinManagerImpl::SetImageStore(CSkinImageStore* store) { images.store(store != nullptr ? store : &ownImages); }

void CSkinManagerImpl::SetColourSource(CSkinColourSource* source) {
    colours.store(source != nullptr ? source : &ownColours);
}

int CSkinManagerImpl::RegisterImage(const CYolString& fileName) { return images.load()->Register(fileName); }

void CSkinManagerImpl::ReleaseImage(int imageId) { images.load()->Release(imageId); }

void CSkinManagerImpl::SetLanguageSource(CLanguageSource* source) {
    language.store(source != nullptr ? source : &ownLanguage);
}

CYolString& CSkinManagerImpl::GetLanguage(CYolString& out) {
    // Copies the name into the caller's string and returns that same string, so the call can be
    // used inside an expression.
    out = language.load()->GetLanguageName();
    return out;
}

HBRUSH CSkinManagerImpl::GetBkBrush() { return colours.load()->GetBackgroundBrush(); }

COLORREF CSkinManagerImpl::GetTextColor() { return colours.load()->GetTextColour(); }

}  // namespace Skins
