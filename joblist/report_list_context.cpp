// The report list's process-wide context, its server calls (report locks
// and audit entries) and the copy of the user's rights into it.
#include "joblist/report_list_context.h"

#include "joblist/report_list_app_context.h"

#include "rpc/server_rpc_connection.h"
#include "ui/sonvale_security.h"

#include <atomic>
#include <cstring>

namespace {

// Keeps the process-wide context pointer and wraps the server calls made through a context's
// connection. A context set here wins; the running program's is asked for when none is set.
// Filling a context copies the user's site and group but leaves the option look-up tied to the
// rights record. Lock, unlock and audit work on the context they are given, so they never consult
// this pointer.
std::atomic<ReportListContext*> g_context{nullptr};

constexpr unsigned char kLockAction = 1;
constexpr unsigned char kUnlockAction = 2;
constexpr size_t kLockTextSize = 120;

}  // namespace

ReportListContext* GetReportListContext()
{
    ReportListContext* set = g_context.load();
    return set ? set : QuilletAppReportListContext();
}
void SetReportListContext(ReportListContext* context) { g_context.store(context); }

void FillReportListUser(ReportListContext& context, const SonvaleSecurity& security)
{
    const _SonvaleSitePart part = security.GetSite();
    std::memset(&context.site, 0, sizeof context.site);
    context.site.UniqueId = part.UniqueId;
    std::memcpy(context.site.Id, part.Id, sizeof context.site.Id);
    std::memcpy(context.site.Name, part.Name, sizeof context.site.Name);
    // The copies take the whole width of each field, so text that fills it would arrive
    // unterminated; the last byte is given up for the terminator.
    context.site.Id[sizeof context.site.Id - 1] = '\0';
    context.site.Name[sizeof context.site.Name - 1] = '\0';
    context.site.VisibilityFlag = static_cast<uint8_t>(part.VisibilityFlag);
    context.adminGroupId = security.GetAdminGroupUniqueId();
    // The look-up keeps this address, not a copy: the rights record must live as long as
    // optionAvailable may be called.
    const SonvaleSecurity* rights = &security;
    context.optionAvailable = [rights](int option) { return rights->IsOptionAvailable(option, 0) != 0; };
}

long LockReport(const ReportListContext& context, int32_t reportId, CString* holderText)
{
    char text[kLockTextSize] = {};
    // Without a connection `holderText` is left untouched.
    if (!context.rpc)
        return ZAV_STATUS_NO_BINDING;
    const long status = context.rpc->LockGenericObject(REPORT_LOCK_OBJECT_TYPE, reportId, kLockAction, text,
                                                       static_cast<DWORD>(sizeof text));
    text[sizeof text - 1] = '\0';
    if (holderText)
        *holderText = text;
    return status;
}

void UnlockReport(const ReportListContext& context, int32_t reportId)
{
    if (context.rpc)
        context.rpc->LockGenericObject(REPORT_LOCK_OBJECT_TYPE, reportId, kUnlockAction, nullptr, 0);
}

void AuditReport(const ReportListContext& context, unsigned event, const char* reportName)
{
    if (!context.rpc)
        return;
    context.rpc->AuditLog(context.userName, event, 2, reportName ? reportName : "", "Report", "", "", "", "", 0);
}
