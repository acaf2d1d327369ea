// Fuzz target: a report row as the job list's query takes it from the
// database (other users edit it): the row's bytes become the report record,
// whose display list is parsed, whose criteria are checked, and from which
// the first and the second select are built (without a server: every
// look-up fails and counts as a site that sees only itself).  Also the site
// selection text alone.  Nothing may read or write outside the record, and
// a site selection that is read holds only site ids.
// fuzz-link: quillet_objs zavdbclient_objs portico_objs patchwell_objs
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "joblist/job_list_manager.h"
#include "platform/message_box.h"

namespace {

// The validators' refusals, answered and forgotten.
class SilentBoxes : public IMessageBoxPresenter {
public:
    int Show(const MessageBoxCall&) override { return IDOK; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SilentBoxes boxes;
    static const bool installed = (SetMessageBoxPresenter(&boxes), true);
    (void)installed;

    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<int32_t> ids;
    if (ParseSiteSelection(text.c_str(), ids))
        for (int32_t id : ids)
            if (id < 0) __builtin_trap();

    _ReportFixedRecord report;
    std::memset(&report, 0, sizeof report);
    std::memcpy(&report, data, size < sizeof report ? size : sizeof report);
    CJobListManager m;
    m.CopyReport(report);
    m.ParseDisplayList();
    if (m.SetTempResultTable()) {
        m.BuildResultFieldNodes();
        m.BuildResultSelect();
    }
    m.ResetQuery();
    return 0;
}
