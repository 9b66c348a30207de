#pragma once

#include "wizard/WizardDriver.h"

#include <QString>

// The wizard's pages and questions as the server writes them, one JSON object each.
namespace server {

QString OptionJson(const wizard::PageOption& option);
QString GroupJson(const wizard::PageGroup& group);
QString PageJson(const wizard::WizardPage& page);
QString QuestionJson(const wizard::CalibrationQuestion& question);
// "page", "result", "question" or "closed".
QString StateName(wizard::PagesOutcome::State state);

}  // namespace server
