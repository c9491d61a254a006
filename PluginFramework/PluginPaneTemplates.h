#pragma once
// A plug-in's pane templates (its settings, details and search panes),
// registered with the window system under the plug-in's module on first
// use. The registration lives in a function-local static of the plug-in's
// library, whose static teardown takes the templates out again, so an
// unloaded plug-in leaves no template behind.

#include "WindowSystem/DialogTemplate.h"

#include <cstddef>

struct PluginPaneTemplate {
    unsigned int id;
    DialogTemplate (*make)();
};

class PluginPaneTemplates {
public:
    template <size_t N>
    explicit PluginPaneTemplates(const PluginPaneTemplate (&templates)[N]) : templates(templates), count(N) {
        Register();
    }
    ~PluginPaneTemplates();
    PluginPaneTemplates(const PluginPaneTemplates&) = delete;
    PluginPaneTemplates& operator=(const PluginPaneTemplates&) = delete;

private:
    void Register();

    const PluginPaneTemplate* templates;
    size_t count;
};
