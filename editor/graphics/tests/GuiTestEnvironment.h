// The application object the tests that draw text need, made once.
#pragma once

#include <gtest/gtest.h>

#include "platform/gdi/DeviceContext.h"

namespace graphics_test {

class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override { lwp::EnsureGuiApplication(); }
};

inline const auto* const kGui = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

}  // namespace graphics_test
