/*
 * Registers every pane template in the array under the plug-in's module on construction, and
 * unregisters the same ids on destruction.
 */
#include "PluginPaneTemplates.h"

#include "PluginHelpers.h"

void PluginPaneTemplates::Register() {
    for (size_t i = 0; i < count; ++i)
        RegisterDialogTemplate(Protocols::GetPluginModule(), static_cast<int>(templates[i].id), templates[i].make());
}

PluginPaneTemplates::~PluginPaneTemplates() {
    for (size_t i = 0; i < count; ++i)
        UnregisterDialogTemplate(Protocols::GetPluginModule(), static_cast<int>(templates[i].id));
}
