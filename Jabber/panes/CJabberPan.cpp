/*
 * Gives every XMPP page its shared parts. The constructor first makes sure the plug-in's pane
 * templates exist. When an image name is given, it registers that name with the skin service and
 * adds the returned id to the tab images, and the destructor releases that id. Caption and pane
 * strings come from the plug-in's language table by id.
 */
#include "CJabberPan.h"

#include "CJabberAccount.h"
#include "CSkinManager.h"
#include "JabberPaneTemplates.h"
#include "JabberPlugin.h"
#include "YolGuids.h"

namespace {

// Null when there is no services manager. The result is cast without a check, so whatever is
// registered under SkinManagerGuid is taken to be a skin manager.
Skins::CSkinManager* SkinService(Services::CServicesManager* manager) {
    return manager != nullptr ? static_cast<Skins::CSkinManager*>(manager->GetService(SkinManagerGuid)) : nullptr;
}

}  // namespace

CJabberPan::CJabberPan(CJabberAccount* account, int captionId, unsigned int templateId, const char16_t* image)
    : CAccountSetsPan(account), captionId(captionId), templateId(templateId) {
    EnsureJabberPaneTemplates();
    if (image == nullptr)
        return;
    if (Skins::CSkinManager* skins = SkinService(ServicesManager()))
        imageId = skins->RegisterImage(CYolString(image));
    // imageId stays 0 without a skin service and keeps any non-positive result, so only a positive
    // id is listed here and later released.
    if (imageId > 0)
        images.Add(static_cast<unsigned int>(imageId));
}

CJabberPan::~CJabberPan() {
    if (imageId <= 0)
        return;
    if (Skins::CSkinManager* skins = SkinService(ServicesManager()))
        skins->ReleaseImage(imageId);
}

CYolString CJabberPan::GetCaption() { return JabberPlugin::UiString(captionId); }

// A copy. After SetImages has run, the list holds only the ids given there, not the image
// registered in the constructor.
CYolArray<unsigned int> CJabberPan::GetImages() { return images; }

YolTabDlg::TDlgTemplate CJabberPan::GetDlgTemplate() { return PluginTemplate(templateId); }

CYolString CJabberPan::PaneString(int id) { return JabberPlugin::UiString(id); }
