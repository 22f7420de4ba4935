// Document windows of the computation tests: the running engine, and
// modal dialogs answered by the test instead of a user.
#pragma once

#include "DocumentWindowFixture.h"
#include "HostEngine.h"
#include "ViewDialogs.h"

namespace app_test {

// Document windows with the running engine whose modal dialogs are
// answered by the test's Respond instead of a user; the engine is
// stopped after each test.
class EngineDialogWindows : public DocumentWindows {
protected:
    void SetUp() override
    {
        DocumentWindows::SetUp();
        SetViewModalHook([this](QDialog& dialog) { return Respond(dialog); });
    }
    void TearDown() override
    {
        SetViewModalHook(nullptr);
        host_test::StopMaple();
        DocumentWindows::TearDown();
    }
    virtual int Respond(QDialog& dialog) = 0;
};

}  // namespace app_test
