// Text ids of the administration dialogs (access audit search, review
// access, DJT validation queue, accession numbers, skipped jobs) and their
// look-up: the process's resource chain first (a language pack or the
// program's table may hold them), then the built-in texts of
// resources/quillet_strings_admin.tsv.
#pragma once

#include "platform/cstring.h"

constexpr unsigned IDS_DJT_CONFIRM_CLEAR = 178;
constexpr unsigned IDS_DJT_TITLE_ONE = 209;
constexpr unsigned IDS_DJT_TITLE_MANY = 210;  // "%d jobs ..."
constexpr unsigned IDS_ACCESSION_TITLE = 232;  // "... job %d"
constexpr unsigned IDS_HEAD_JOB_ID = 25230;
constexpr unsigned IDS_HEAD_SITE = 25251;
constexpr unsigned IDS_HEAD_LAST_NAME = 25253;
constexpr unsigned IDS_HEAD_FIRST_NAME = 25254;
constexpr unsigned IDS_HEAD_SOURCE_JOB_ID = 25264;
constexpr unsigned IDS_HEAD_SENDING_SYSTEM = 25265;
constexpr unsigned IDS_HEAD_SCRIPT_USED = 25266;
constexpr unsigned IDS_HEAD_TARGET_JOB_ID = 25267;
constexpr unsigned IDS_HEAD_USER_SITE = 25268;
constexpr unsigned IDS_HEAD_USER_ID = 25269;
constexpr unsigned IDS_HEAD_DATE_REVIEWED = 25270;
constexpr unsigned IDS_HEAD_ORDER = 25499;
constexpr unsigned IDS_HEAD_VISIT_ID = 28322;
constexpr unsigned IDS_HEAD_SEQUENCE = 61454;
constexpr unsigned IDS_HEAD_USER = 61455;
constexpr unsigned IDS_HEAD_JOB = 61456;
constexpr unsigned IDS_HEAD_DATE_TIME = 61457;
constexpr unsigned IDS_HEAD_DESCRIPTION = 61458;
constexpr unsigned IDS_HEAD_DATE_OF_ACCESS = 61479;
constexpr unsigned IDS_HEAD_ACCESS_TYPE = 61480;
constexpr unsigned IDS_HEAD_SYSTEM = 61481;
constexpr unsigned IDS_HEAD_COMPUTER_NAME = 61482;
constexpr unsigned IDS_HEAD_OBJECT = 61484;

// The text of an id; empty when neither the chain nor the built-in table
// holds it.
CString AdminDialogText(unsigned id);

// The text of an id with its one "%d" filled with `value` ("%%" gives
// "%"); a text with another conversion, or without exactly one "%d", is
// returned as it stands, so a changed text never reads a missing argument.
CString AdminDialogTextWithNumber(unsigned id, int value);
