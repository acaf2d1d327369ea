// Test equipment: the test server's side of the main interface, answering
// from the client's own procedure table with sample answers, and a probe
// procedure that tells the tests how many requests the server has seen.
//
// Sample answers:
//   RegisterClient    0 and a new token (the n-th registration gets the
//                     run's first token + n - 1; the first token is drawn
//                     at each start); a registration name "status:N"
//                     answers N and the token 0; a name holding
//                     "taken-id" answers -353 (token 0) the first time
//                     it is seen
//   ShutdownClient    0, or N for the name "status:N" (a name shut down
//                     with 0 is no longer known to GetClientStatus); the name
//                     "fail-once:N" fails the first call that carries it
//                     with the fault N and answers 0 from then on
//   ExecuteBareRPCCall  0
//   CheckinWithServer, CheckinWithServerWithActivity  -9 from a token not
//                     handed out by this run, else 0, or the check-in
//                     script's answers (testserver/service_checkin.h)
//   GetUserCountBySiteUniqueIdandClientType  count = the token it was
//                     sent, answers site - clientType
//   UploadMSINFOLog   answers the byte count when the name is not empty, else
//                     -1; the bytes are kept as service_checkin.h says
//   UploadEnvironmentData  1 with a record, 0 without
//   Users             with ZAV_TESTSERVER_DEMO_PASSWORD set, also "demo"
//                     (that password, group 1 "Administrators", every
//                     right); sample users kept in memory: "jdoe" (password
//                     "Secret1", group 7 "Physicians", permission word
//                     0x2D, minimum length 6, mix rule 1, 12 days left,
//                     reconnects), "asmith" ("Typist22", group 9), "bwhite"
//                     (a password that expires today), "guest"
//                     ("Visitor77", group 11, word 0x4: without the right
//                     to run the job-list program) and "rgreen"
//                     ("Clerk1Only", group 13 "Site One Clerks", word 0x1,
//                     dictator-site search mask "1": the jobs of site 1
//                     only);
//                     GetSonvaleSecurityRecord(WithNoLock) fills their
//                     record, VerifyLogonClientUser checks the password (for
//                     a token registered with client type 115 or 116 the
//                     password derived from the burning number 4242,
//                     rpc/burn_password.h) and
//                     marks the user logged on (IsUserLoggedOn then 0, else
//                     1), UpdateUserPassword / UpdateExpiredUserPassword need
//                     the old password (-263) and the minimum length (-264);
//                     an unknown login answers -263; with the rights script
//                     (--rights-script LIST) the fetches of the record are
//                     answered from the list first: 0 the record, N
//                     refused with N (record left zero), "fault:N" the
//                     call fails with fault N, "lost" the call is lost
//                     with its connection, "slow:MS" the record after MS
//                     milliseconds; after the list, the record
//   GetServerTimestamp 2026-03-14 10:15:09.265 (biased: 15:15:09.265),
//                     GetServerTZBias 300, IsServerFeatureEnabled 0 for
//                     features 7 and 49, else 1
//   ReportEvent, AuditLog, RedirectServerSink, FlagClientForLogfileUpload
//                     0, or N for a first text "status:N" (ReportEvent:
//                     text1); AuditLog answers 87 for a kind above 2
//   GetClientStatus   0 and status = 1 for a name registered before, else 1
//   SetTraceDumpMask  mask = the mask in force (first 0x11); a non-zero
//                     set sets the mask sent
//   RetrieveBurningPassword  4242 for a number 0, else 87; AuthenticateBurn
//                     0 for 4242, else 5
//   GetRpcStatsCount  3
//   GetClientList / GetUnlockedClientList  3 / 2 rows "station-a"... up to
//                     the capacity; selector 99 reports 5 rows more than the
//                     capacity
//   GetSQLLoginAndPassword / GetSQLsaLoginAndPassword  "zavuser" /
//                     "zavadmin", "zavdb", 1433
//   GetRpcStats       `rows` rows "Procedure n" with 10 n calls
//   AreServerFeaturesEnabled  1 for features 7 and 49, else 0
//   GetServerUUID / GetServerName  "8d3f2a10-5b7c-4e21-9a0f-3c6d1e2b4a55" /
//                     "ZAV-TEST-SERVER-01"; GetSQLLoginAndPasswordStrings
//                     "zavuser" and "db-password-sample"
//   LoadRemovableDatabase  87 for an empty first text, else the first long
//                     1 and the last 296; UnloadRemovableDatabase the first
//                     long 0
//   SyncUsers         the number of users sent with a first text
//   GetServerVersionData  "Sonvale test server 9.5.1", cut to the buffer
//   RetrieveThreadList / RetrieveSyncObjectList  4 / 3 rows ("worker-1"...,
//                     "lock-1"...) when the capacity holds them, else -41
//                     with the count needed; an in count of 999 reports 5
//                     rows more than the capacity, 998 answers -41 with
//                     0xFFFFFFFF
#pragma once

#include <cstdint>

#include "rpcrt/dcerpc_server.h"
#include "rpcrt/ndr_engine.h"

// The main interface as the test server offers it: the client's table plus
// the probe procedures past its end, kServerProbeOpnum and
// kServerLoadProbeOpnum, generated from testserver/main_probe_interface.idl.
#include "testserver/main_probe_interface_opnums.h"
const NdrInterface& ServerMainTestInterface();

// Registers the main interface with its sample handlers and the probe.
void RegisterMainInterface(dcerpc::RpcServer& server);

// "LIST" of --rights-script: false for an item it does not know.
bool SetRightsScriptSwitch(const char* text);

// The job-list permission word of sample user `login` (the word its rights
// record carries); false for an unknown login.
bool SampleUserDocketry(const char* login, uint32_t* word);

// Whether `token` is one that RegisterClient handed out: only such a client
// has a database channel.
bool IsRegisteredToken(uint32_t token);
