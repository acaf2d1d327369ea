// Not built: a test outside the statement builder's own tests is checked
// as the library is; its bare index is refused, its named column passes.
#include "dbclient/tables.h"

namespace {

long Count(CReportTable& t, unsigned long* n)
{
    t.SetSelectToCount(0, 0, n, nullptr);
    return t.SetSelectToCount(0, ReportCol::UniqueId, n, nullptr);
}

}  // namespace
