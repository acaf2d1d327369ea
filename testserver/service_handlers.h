// Test equipment: the test server's sample answers for the service
// interfaces (job transfer, transfer target, transcoder, voice response).
// Each family builds its handler table, indexed by procedure number; the
// RPC server and the HTTP tunnel's service calls share the tables.
//
// Sample answers (digest = ServiceSampleDigest of the bytes named):
//   Job transfer (selector 3)
//     ExecuteDigitalJobTransfer / StartValidation / SynchronizeUsers
//                       digest(block) + 0 / 1 / 2
//     SendSinkInformation  kind * 1000 + text length
//     DisconnectChannel    channel + 1;  ForceTraceDump 0
//   Transfer target (selector 11; every procedure but RegisterClient answers
//   5 for a token that no registration gave)
//     RegisterClient     0 and token 0x30000 + n for the n-th registration;
//                        a first text "status:N" answers N with token 0x7777
//     GetNewJobNumber    7000 + n;  InitiateDJTTransferSession  job * 10 + 1
//     LogonVoiceUser     0 for "jdoe" / "Secret1", else -263
//     AcceptDJTTransferBlock  digest(bytes) + a + b + c
//     CompleteDJTTransferSession  digest(characters) + a + byte
//     CheckIfDJTJobHasBeenTranscribed  "transcribed A/B" cut to the buffer;
//                        A = 99 fills the whole buffer with 'x' and no NUL
//     LogoffAndShutdownClient  the token is forgotten; 0
//     UserGetFirst / UserGetNext  the users "jdoe" ("Jane Doe") and
//                        "asmith" ("Alan Smith") with Flag = flag, starting at
//                        the login (none or empty: the first); 18 past
//                        the last or for an unknown login
//   Transcoder
//     Testit 0;  RedirectSinkTo 0, or N for "status:N"
//     TranscodeFile      lengths: 10000 * |source| + 100 * |target| + |format|
//     TranscodeFileInPlace  100 * |file| + |format|
//     EncryptFileA / DecryptFileA  every byte + 7 / - 7, answers n; a file
//                        "status:N" answers N and leaves the bytes
//   Voice response (selector 2)
//     ExecuteBareRPCCall, ShutdownApplication, ForceTraceDump,
//     RefreshRemoteVRList  0
//     DisconnectChannel l+1; PromptForSpecialAssign 2l; PromptForDisconnect
//     3l; ExecuteCallAlert 5l
//     ExecuteOutdial     1000 s + 100 a + 10 b + c
//     RemoteUserControl  1000 s + 100 l + |text|
//     UpdateChannelRecord 100 l + i;  SendSinkInformation 1000 s + 10 |text| + l
//     SetChannelBusyState 1000 s + byte;  UseChannel 1000 s + byte + 500
//     ExecuteCallForRemoteDictation  digest(block) + a + b + |text|
//     ExecuteCallOnly    100 a + 10 b + |text|
//     GetJobPosition     l + 1 and 2 l, 0; 87 for l < 0
//     RecoverCustomer    |text|, or N for "status:N"
//     DownloadNewPromptLibrary  1000 |text| + value
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "rpcrt/dcerpc_server.h"
#include "rpc/service_call.h"

std::vector<dcerpc::RpcHandler> MakeDJTHandlers();
std::vector<dcerpc::RpcHandler> MakeDJTTargetHandlers();
std::vector<dcerpc::RpcHandler> MakeTranscoderHandlers();
std::vector<dcerpc::RpcHandler> MakeVRHandlers();

// A service's table and handlers as the test server offers them.
struct ServiceEntry {
    const ZavServiceTable* table;
    std::vector<dcerpc::RpcHandler> handlers;
};
const std::vector<ServiceEntry>& ServiceEntries();

// FNV-1a over the bytes: what the sample answers report of a block.
uint32_t ServiceSampleDigest(const void* data, size_t size);

// Small helpers of the handler files.
namespace service_sample {
// "status:N" asks for the answer N; anything else for `otherwise`.
uint32_t AskedStatus(const char* text, uint32_t otherwise);
uint32_t Length(const void* text);
}  // namespace service_sample
