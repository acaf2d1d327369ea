// The client connection's constant tables: the endpoints of the server's
// services by client type (row = CLIENT_TYPES value: named pipe, TCP port,
// SPX port) and the display names of the server interfaces by UUID text
// (by record for those described here; the auto-upgrade interface's lives
// in a layer above).
#include "rpc/client_tables.h"

#include "rpc/au_interface_uuid.h"
#include "rpc/djt_interface_identity.h"
#include "rpc/main_interface_identity.h"
#include "rpc/transcoder_interface_identity.h"
#include "rpc/vr_interface_identity.h"

const ClientEndpointRow g_clientEndpoints[] = {
    {"\\pipe\\svcomm", "4022", "4022"},
    {"\\pipe\\aup", "4023", "4023"},
    {"\\pipe\\svvrcomm", "4024", "4024"},
    {"\\pipe\\djtif", "4025", "4025"},
    {"\\pipe\\apiif", "4026", "4026"},
    {"\\pipe\\tevracomm", "4050", "4050"},
    {"\\pipe\\cmdrcomm", "4051", "4051"},
    {"\\pipe\\autoupgrade", "4052", "4052"},
    {"\\pipe\\svrtevraif", "4053", "4053"},
    {"\\pipe\\svcomm", "4022", "4022"},
    {"\\pipe\\tcodercomm", "4054", "4054"},
    {"\\pipe\\svsvrdjtif", "4055", "4055"},
    {"\\pipe\\bridge5to6comm", "4056", "4056"},
    {"\\pipe\\tevrapollercomm", "4057", "4057"},
    {"\\pipe\\zavmediacomm", "4060", "4060"},
};
const std::size_t g_clientEndpoints_count = sizeof(g_clientEndpoints) / sizeof(g_clientEndpoints[0]);
static_assert(sizeof(g_clientEndpoints) / sizeof(g_clientEndpoints[0]) == 15);

const UuidNameRow g_uuidNames[] = {
    {"6abdb500-a9cd-11d0-81a3-00a02456c79d", "Server: Build 4 Auto Upgrade"},
    {nullptr, "Server: Main", &ServerMainRpcInterface},
    {"83618180-4c90-11d1-9bab-00a02456c79d", "Server: Extention API"},
    {"00afda76-69e3-11d3-8c08-006008a96710", "Server: Tevra"},
    {"40760e50-3a26-11d2-8f87-0020afc76479", "Tevra: Main"},
    {kAutoUpgradeRpcInterfaceUuid, "AutoUpgrade: Main"},
    {nullptr, "VR: Main", &VRRpcInterface},
    {nullptr, "DJT: Main", &DJTRpcInterface},
    {"069181b1-155d-11d4-ba95-00105a177247", "DB: Connection"},
    {nullptr, "Transcoder: Main", &TranscoderRpcInterface},
};
const std::size_t g_uuidNames_count = sizeof(g_uuidNames) / sizeof(g_uuidNames[0]);
