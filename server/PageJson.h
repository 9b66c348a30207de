#pragma once

#include "json/JsonWriter.h"
#include "wizard/WizardDriver.h"

#include <QString>

// The wizard's pages and questions as the server writes them, one JSON object each, written
// where the writer stands.
namespace server {

void WritePage(json::Writer& out, const wizard::WizardPage& page);
void WriteQuestion(json::Writer& out, const wizard::CalibrationQuestion& question);
// "page", "result", "question" or "closed".
QString StateName(wizard::PagesOutcome::State state);

}  // namespace server
