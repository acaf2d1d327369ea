// The external job's Create: the refusals and the failed server calls keep
// the dialog open with the values as typed; only a created job closes it.
#include "joblist/external_job.h"

#include "audio/job_record.h"
#include "common/resource_format.h"
#include "common/tmv_error.h"
#include "dbclient/job_record_ops.h"
#include "joblist/job_dialog_texts.h"
#include "joblist/job_edit_decision.h"
#include "joblist/job_operations.h"
#include "platform/message_box.h"
#include "rpc/server_rpc_connection.h"
#include "ui/validators.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

// Builds one job record step by step in the caller's result and sends it to the server as text in
// a single ChangeJobStatus call. Each refused input or failed call returns at once, before that
// final call, so a half-filled record is never sent. The job number and the time-zone bias come
// from the server first, since the record needs the one and its dates need the other. The statuses
// left in the result tell the caller how far the attempt came.
constexpr long kNotConnected = -314;

// The array size is deduced from the field, so the copy cannot run past it. A longer text is cut
// to N - 1 characters and ends with a null.
template <size_t N>
void CopyField(char (&to)[N], const CString& text)
{
    std::snprintf(to, N, "%s", static_cast<const char*>(text));
}

void SiteMissing()
{
    CTMVError::MessageBoxA(JobDialogText(IDS_SITE_MUST_BE_SELECTED), IDS_ERROR_CAPTION, MB_OK | MB_ICONERROR, 0);
}

// What failed, with the server's status in words and its number.
void ShowFailure(unsigned textId, long status)
{
    const CString text = FillResourceText(JobDialogText(textId),
                                          {CTMVError::GetErrorMessage(int(status)), NumberText(status)});
    CTMVError::MessageBoxA(text, IDS_ERROR_CAPTION, MB_OK | MB_ICONERROR, 0);
}

// A date without its seconds, into a field of the packed record.
int ReadDate(const CString& text, IEditControl* edit, long bias, _AudioFixedRecord& record, size_t field)
{
    // The date is built in a local and copied in by byte offset, because a field of a packed
    // record may not be aligned for direct access. On a refused date the record is left as it was.
    _qdTIMESTAMP_STRUCT gmt{};
    if (!ValidateServerDate(text, edit, bias, gmt)) return 0;
    gmt.second = 0;
    std::memcpy(reinterpret_cast<char*>(&record) + field, &gmt, sizeof gmt);
    return 1;
}

}  // namespace

// Both ranges exclude their upper end: 1722 counts as a connection failure, 2000 and 9999 do not.
// The client's own kNotConnected is not among them, since no call was made then.
bool IsConnectionFailure(long status)
{
    // RPC run-time and socket errors, and the client's own "RPC call
    // failed" and "retry" after failed attempts: the call may have run.
    return (status >= 1700 && status < 2000) || (status >= 10000 && status < 12000) || status == -309 ||
           status == -310;
}

void CreateExternalJob(const ExternalJobInput& in, CServerRpcConnection* rpc, const ExternalJobControls& edits,
                       ExternalJobResult& out)
{
    out = ExternalJobResult{};
    if (!in.dictatorSiteSelected) return SiteMissing();
    if (in.signedOff && !in.transSiteSelected) return SiteMissing();

    _AudioFixedRecord& r = out.record;
    // Whatever is not set below is sent as zero. The name r refers to the caller's result, so
    // after a refusal the caller can see a partly filled record there.
    std::memset(&r, 0, sizeof r);
    DWORD number = 0;
    // The number is asked for first, but a failure is reported only after the user id and the six
    // fields have been checked, so typing errors are shown before it.
    out.jobNumberStatus = rpc ? rpc->GetJobNumber(1, &number) : kNotConnected;
    if (out.jobNumberStatus == 0) r.JobId = number;
    r.DictatorSite = in.dictatorSite;

    // The check gets a copy, so the input stays as typed.
    CString id = in.dictatorUserId;
    if (!ValidateJobUserId(id, edits[EJC_DICTATOR_ID])) return;
    CopyField(r.DictatorId, id);

    char* const fields[6] = {r.Field1, r.Field2, r.Field3, r.Field4, r.Field5, r.Field6};
    int8_t* const zeros[6] = {&r.LZField1, &r.LZField2, &r.LZField3, &r.LZField4, &r.LZField5, &r.LZField6};
    // An empty text leaves its field and count zero. The index n picks text, control, field and
    // count together, so the controls from EJC_FIELD1 on must be consecutive. The pointers carry
    // no size, so the copy relies on all six fields being as large as Field1.
    for (int n = 0; n < 6; ++n) {
        if (in.fields[n].IsEmpty()) continue;
        CString text = in.fields[n];
        int8_t count = 0;
        if (!ValidateJobIdField(text, edits[EJC_FIELD1 + n], count)) return;
        std::snprintf(fields[n], sizeof r.Field1, "%s", static_cast<const char*>(text));
        *zeros[n] = count;
    }

    // Without a job number nothing can be created.
    if (out.jobNumberStatus != 0) return ShowFailure(IDS_EXTERNAL_NO_JOB_NUMBER, out.jobNumberStatus);

    LONG bias = 0;
    out.timeZoneStatus = rpc ? rpc->GetServerTZBias(&bias) : kNotConnected;
    // Every date would be hours off: nothing is created.
    if (out.timeZoneStatus != 0) return ShowFailure(IDS_EXTERNAL_NO_TIME_ZONE, out.timeZoneStatus);
    out.bias = bias;

    if (!ReadDate(in.dateCreated, edits[EJC_DATE_CREATED], bias, r, offsetof(_AudioFixedRecord, DateDictCreated))) return;
    r.DateDictTZ = int16_t(bias);
    if (!ReadDate(in.dateClosed, edits[EJC_DATE_CLOSED], bias, r, offsetof(_AudioFixedRecord, DateDictClosed))) return;

    CString length = in.length;
    // Characters are checked first, then the range from 0 to JOB_EDIT_MAX_SECONDS; the number is
    // read only from a text that passed both.
    if (!ValidateKPXStringInList(&length, pszValidSiteSearchCharacters, edits[EJC_LENGTH], 1)) return;
    if (!ValidateInRange(&length, 0, JOB_EDIT_MAX_SECONDS, edits[EJC_LENGTH])) return;
    r.Length = int32_t(ReadLeadingNumber(length));

    CopyField(r.AudioFilePath, EXTERNAL_JOB_AUDIO_PATH);
    r.Flags |= EXTERNAL_JOB_FLAG;
    r.RecordingMethod = EXTERNAL_JOB_RECORDING_METHOD;

    uint16_t code = EXTERNAL_JOB_CODE;
    // A job not signed off keeps its transcriptionist fields zero and the plain code. The other
    // code is set only once the user id and both dates have been accepted.
    if (in.signedOff) {
        r.TranscriptionistSite = in.transSite;
        CString trans = in.transUserId;
        if (!ValidateJobUserId(trans, edits[EJC_TRANS_ID])) return;
        CopyField(r.TranscriptionistId, trans);
        if (!ReadDate(in.dateTransStart, edits[EJC_DATE_TRANS_START], bias, r, offsetof(_AudioFixedRecord, DateTransBegin))) return;
        if (!ReadDate(in.dateTransEnd, edits[EJC_DATE_TRANS_END], bias, r, offsetof(_AudioFixedRecord, DateTransCompleted))) return;
        r.DateTransTZ = int16_t(bias);
        code = EXTERNAL_JOB_SIGNED_OFF_CODE;
    }

    // The record must be complete here, for a field set after the conversion to text would not
    // reach the server.
    PadJob(&r);
    const CAudioFixedRecord object(&r);
    const CString text = object;
    out.code = code;
    // The connection needs no test at this point: a null one has already given kNotConnected as
    // the job number status and returned above.
    out.changeStatus = rpc->ChangeJobStatus(code, JOB_CHANGE_SOURCE, text, "", JOB_CHANGE_TRAILER);
    if (out.changeStatus == 0) {
        out.close = true;
        return;
    }
    // After a lost connection the server may have created the job without the reply arriving.
    // Status 1722 therefore brings the "may exist" text, as a second try could create the job
    // twice.
    out.mayExist = IsConnectionFailure(out.changeStatus);
    ShowFailure(out.mayExist ? IDS_EXTERNAL_MAY_EXIST : IDS_EXTERNAL_NOT_CREATED, out.changeStatus);
}
