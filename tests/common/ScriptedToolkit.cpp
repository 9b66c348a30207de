/*
 * Installs the scripted services as the toolkit and restores the one found before, or none when
 * ui::Toolkit() threw.
 */
#include "ScriptedToolkit.h"

#include <stdexcept>

ScriptedToolkit::ScriptedToolkit() {
    try {
        previous_ = &ui::Toolkit();
    } catch (const std::logic_error&) {
        previous_ = nullptr;  // none set yet
    }
    ui::SetToolkit(&services_);
}

ScriptedToolkit::~ScriptedToolkit() {
    ui::SetToolkit(previous_);
}
