#pragma once
// A plug-in's pane templates (its settings, details and search panes),
// registered with the window system under the plug-in's module on first
// use. The registration lives in a function-local static of the plug-in's
// library, whose static teardown takes the templates out again, so an
// unloaded plug-in leaves no template behind.

#include "WindowSystem/DialogTemplate.h"
#include "WindowSystem/Window.h"

#include <cstddef>
#include <initializer_list>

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

// A pane's rows laid out top to bottom on the page every plug-in pane is: a
// child dialog of 150 by 160 units in 8-point Tahoma. `place(t, row, y)`
// adds one row's controls at height `y` and moves `y` below them.
template <typename Row, typename Place>
DialogTemplate PluginPane(std::initializer_list<Row> rows, Place place) {
    DialogTemplate t;
    t.style = WS_CHILD | DS_SETFONT | DS_CONTROL;
    t.cx = 150;
    t.cy = 160;
    t.fontFace = u"Tahoma";
    t.pointSize = 8;
    int y = 4;
    for (const Row& row : rows)
        place(t, row, y);
    return t;
}
