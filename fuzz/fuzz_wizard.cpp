// libFuzzer entry point: see harness/FuzzHarness.h.
#include "harness/FuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::RunWizard(data, size);
    return 0;
}
