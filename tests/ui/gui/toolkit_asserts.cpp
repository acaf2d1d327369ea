// The toolkit's assertions fail the running test instead of opening a
// window that waits for a click (which would hold the test until its time
// runs out).
#include <wx/debug.h>
#include <wx/string.h>

#include <string>

#include <gtest/gtest.h>

namespace {

void FailTheTest(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    ADD_FAILURE_AT(file.utf8_str().data(), line)
        << "toolkit assertion \"" << cond.utf8_str().data() << "\" in " << func.utf8_str().data() << ": "
        << msg.utf8_str().data();
}

class ToolkitAsserts : public ::testing::Environment {
public:
    void SetUp() override { m_previous = wxSetAssertHandler(&FailTheTest); }
    void TearDown() override { wxSetAssertHandler(m_previous); }

private:
    wxAssertHandler_t m_previous = nullptr;
};

[[maybe_unused]] ::testing::Environment* const g_asserts =
    ::testing::AddGlobalTestEnvironment(new ToolkitAsserts);

}  // namespace
