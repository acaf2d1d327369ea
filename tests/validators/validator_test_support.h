// Fixture of the validator tests: a recorder of message boxes and an edit
// control without a window.
#pragma once

#include "platform/message_box.h"
#include "ui/edit_control.h"

#include <gtest/gtest.h>

#include <string>

class ValidatorTest : public ::testing::Test {
protected:
    // The one box shown, or "" when none; fails when more were shown.
    std::string OnlyMessage()
    {
        const auto calls = boxes.Calls();
        if (calls.empty())
            return "";
        EXPECT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].caption, "Error");
        EXPECT_EQ(calls[0].style & MB_ICONMASK, MB_ICONERROR);
        return calls[0].text.str();
    }
    bool Focused() const { return edit.WholeTextSelectedAndFocused(); }

    ScopedMessageBoxRecorder boxes;
    MemoryEditControl edit;
};
