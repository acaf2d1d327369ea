// The external job dialog's Create, without a window: a job dictated
// outside the system (no audio, only its record) is validated field by
// field, given a new job number and the server's time-zone bias, and
// created with one status change (26, or 36 for a job entered as signed
// off).  A failed server call is shown with what failed and the server's
// status in words, and the dialog stays open with the values as typed; a
// failed time-zone request creates nothing, since every date would be hours
// off.  A status change whose answer was lost (the connection failed) may
// have created the job: the message says so and the caller refreshes its
// job list; Create again asks for a new job number.
#pragma once

#include "common/records.h"
#include "platform/cstring.h"
#include "ui/edit_control.h"

#include <array>
#include <cstdint>

class CServerRpcConnection;

constexpr uint16_t EXTERNAL_JOB_CODE = 26;
constexpr uint16_t EXTERNAL_JOB_SIGNED_OFF_CODE = 36;
constexpr uint32_t EXTERNAL_JOB_FLAG = 0x20000;  // flag code "EXT"
constexpr uint8_t EXTERNAL_JOB_RECORDING_METHOD = 16;
constexpr const char* EXTERNAL_JOB_AUDIO_PATH = "EXTERNAL";

// What the dialog holds after its values were transferred; the dates are
// texts "%m/%d/%Y %H:%M" (server time).
struct ExternalJobInput {
    bool dictatorSiteSelected = false;
    int32_t dictatorSite = 0;
    CString dictatorUserId;
    CString dateCreated;
    CString dateClosed;
    CString length;
    std::array<CString, 6> fields;
    int signedOff = 0;
    bool transSiteSelected = false;
    int32_t transSite = 0;
    CString transUserId;
    CString dateTransStart;
    CString dateTransEnd;
};

enum ExternalJobControl : int {
    EJC_DICTATOR_ID = 0,
    EJC_FIELD1,  // ... EJC_FIELD1 + 5
    EJC_DATE_CREATED = EJC_FIELD1 + 6,
    EJC_DATE_CLOSED,
    EJC_LENGTH,
    EJC_TRANS_ID,
    EJC_DATE_TRANS_START,
    EJC_DATE_TRANS_END,
    EJC_COUNT
};
using ExternalJobControls = std::array<IEditControl*, EJC_COUNT>;

struct ExternalJobResult {
    _AudioFixedRecord record{};
    // False: a refusal was shown and the dialog stays open.
    bool close = false;
    long jobNumberStatus = 0;
    long timeZoneStatus = 0;
    long bias = 0;
    // The status change sent (0 when none was) and its result.
    uint16_t code = 0;
    long changeStatus = 0;
    // The status change's connection failed: the job may exist.
    bool mayExist = false;
};

// Whether a call's status is a failure of the connection rather than the
// server's answer (an RPC or socket error): the call may have run.
bool IsConnectionFailure(long status);

// The steps of Create, in order.
void CreateExternalJob(const ExternalJobInput& input, CServerRpcConnection* rpc, const ExternalJobControls& edits,
                       ExternalJobResult& result);
