#pragma once

#include "ui/ScriptedServices.h"

// Scripted services as ui::Toolkit() for as long as the object lives: the services in use
// before (or none) come back when it goes, also when a failed check leaves a test early.
// Declared as a member of the test object it serves all its tests; held in a std::optional
// and emplaced in init() each test gets fresh services.
class ScriptedToolkit final {
public:
    ScriptedToolkit();
    ~ScriptedToolkit();
    ScriptedToolkit(const ScriptedToolkit&) = delete;
    ScriptedToolkit& operator=(const ScriptedToolkit&) = delete;

    ui::ScriptedServices& services() { return services_; }

private:
    ui::ScriptedServices services_;
    ui::Services* previous_ = nullptr;
};
